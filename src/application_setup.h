#pragma once

#include <QIcon>

// The quill-and-page icon of the program, for the application and its windows.
QIcon applicationIcon();

// Titles the application "Quillmark" (the caption of its message boxes) and gives it its icon.
void setUpApplication();
