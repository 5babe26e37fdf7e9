#pragma once

#include "refusal_catalogue.h"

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

// A message of the core's catalogue in the user's language: each of its forms translated
// (context "Refusal"), the parts it names (a path, a line, a quoted text) kept as the core gave
// them. Without a translation the form is the core's English.
std::string translatedText(const quill::Message &message);

// A failure or refusal as the error report shows it, in the user's language.
std::string errorReport(const quill::QuillError &error);

// A failure from outside the core (the C++ library's), closed as the report closes a sentence.
std::string otherFailureReport(const char *what);

}  // namespace window_model
