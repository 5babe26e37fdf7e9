#pragma once

#include <QString>

namespace quill {
class QuillError;
struct Message;
}  // namespace quill

// A message of the core's catalogue in the user's language: each of its forms translated (Qt
// Linguist, context "Refusal"), the parts it names (a path, a line, a quoted text) kept as the
// core gave them. Without a translation the form is the core's English.
QString translatedText(const quill::Message &message);

// A failure or refusal as the error report shows it, in the user's language.
QString errorReport(const quill::QuillError &error);

// A failure from outside the core (the C++ library's), closed as the report closes a sentence.
QString otherFailureReport(const char *what);
