/*
 * Turns source texts and core messages into the user's language through one translator shared by
 * the whole process. Both error reports become messages first and then take the same way through
 * translatedText.
 */
#include "window_texts.h"

#include <vector>

namespace window_model {
namespace {

Translator &installedTranslator()
{
    static Translator translator;
    return translator;
}

}  // namespace

void setTranslator(Translator translator)
{
    installedTranslator() = std::move(translator);
}

std::string translate(const char *context, const char *source)
{
    const Translator &translator = installedTranslator();
    return translator ? translator(context, source) : std::string(source);
}

std::string withArgument(std::string text, std::string_view argument)
{
    constexpr std::string_view placeholder = "%1";
    // Only the first "%1" is replaced, and a "%1" inside the argument stays as it is.
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), argument);
    return text;
}

std::string translatedText(const quill::Message &message)
{
    // Without a form the text is final, which ends the recursion over the parts.
    if (!message.form)
        return message.text;
    std::vector<std::string> parts;
    for (const quill::Message &part : message.parts)
        parts.push_back(translatedText(part));
    return quill::filledIn(translate("Refusal", message.form), parts);
}

std::string errorReport(const quill::QuillError &error)
{
    return translatedText(quill::reportOf(error));
}

std::string otherFailureReport(const char *what)
{
    return translatedText(quill::reportOfOther(what));
}

}  // namespace window_model
