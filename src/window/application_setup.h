#pragma once

#include <QFont>
#include <QIcon>
#include <QUrl>

// The quill-and-page icon of the program, for the application and its windows.
QIcon applicationIcon();

// The desktop's own font at a form's pixel size. Narrowed a step, so that the labels keep to
// the room the forms give them beside their edits with the wider fonts of today's desktops.
QFont formFont(int pixelSize);

// Titles the application "Quillmark" (the caption of its message boxes) and gives it its icon.
void setUpApplication();

// The user's manual, README.md: installed in share/doc/quillmark beside the program's prefix,
// or, for a program run from its build, the source tree's. Empty when there is none.
QUrl userManualUrl();

class QLocale;

// Speaks the locale's language where a translation exists: Qt's own texts (the file dialog,
// the buttons of message boxes) and the program's. Before any window is made.
void installTranslations(const QLocale &locale);

// The window model's texts and the core's refusals go through Qt's translators, as the
// window's own texts do.
void translateModelTextsWithQt();
