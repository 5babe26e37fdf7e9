#pragma once

#include <functional>
#include <string>
#include <string_view>

// The window model's texts in the user's language. The English source texts stand in the model's
// code; each window puts in how it translates them: the Qt window through its translator, the
// Win32 window from the table built out of the same .ts files.
namespace window_model {

// Turns an English text of `context` ("MainWindow", "AboutDialog") into the user's language,
// UTF-8 in and out.
using Translator = std::function<std::string(const char *context, const char *source)>;

// Without a translator the texts stay English.
void setTranslator(Translator translator);

// The text in the user's language; the name is the one Qt's lupdate looks for.
std::string translate(const char *context, const char *source);

// `text` with its "%1" replaced by `argument`.
std::string withArgument(std::string text, std::string_view argument);

// The error text as reported: a full stop is added unless the text is empty or already ends in
// a character up to "." (blank, punctuation), so "List index out of bounds (4)" keeps its form.
std::string errorReportText(std::string errorText);

}  // namespace window_model
