/*
 * Turns the table of German texts into a map keyed by context and source, and hands the window
 * model a translator that looks texts up there; for other languages it installs nothing.
 */
#include "translation_table.h"

#include "window_texts.h"

#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include <windows.h>

namespace window_win32 {

void installTranslations()
{
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_GERMAN)
        return;
    auto texts = std::make_shared<std::map<std::pair<std::string_view, std::string_view>,
                                           const char *>>();
    // The keys are views into the table's own strings, so those must outlive the translator.
    for (const Translation *row = germanTexts; row->context; ++row)
        texts->emplace(std::pair<std::string_view, std::string_view>(row->context, row->source),
                       row->translation);
    window_model::setTranslator([texts](const char *context, const char *source) {
        const auto found = texts->find({context, source});
        // A text without a row comes back as its source.
        return std::string(found == texts->end() ? source : found->second);
    });
}

}  // namespace window_win32
