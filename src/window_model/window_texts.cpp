#include "window_texts.h"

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
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), argument);
    return text;
}

std::string errorReportText(std::string errorText)
{
    if (!errorText.empty() && static_cast<unsigned char>(errorText.back()) > '.')
        errorText += '.';
    return errorText;
}

}  // namespace window_model
