#pragma once

#include <string>

namespace window_win32 {

// One finished translation of the window's .ts files, UTF-8.
struct Translation {
    const char *context;
    const char *source;
    const char *translation;
};

// The German texts, made from quillmark_de.ts at build time; ends in a row of null pointers.
extern const Translation germanTexts[];

// Puts in the model's translator for the user's language of the interface: German where the
// user's language is German, English otherwise.
void installTranslations();

}  // namespace window_win32
