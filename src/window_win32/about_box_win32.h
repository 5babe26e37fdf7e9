#pragma once

#include "window_model.h"

#include <optional>

#include <windows.h>

namespace window_win32 {

// The About box: the program's icon, its name, version, copyright, description and contact
// address, and OK. It opens centred on the screen the first time, and afterwards where it was
// left.
class AboutBox {
public:
    explicit AboutBox(HINSTANCE instance) : instance(instance) {}

    // Shows the box modally over `owner` until OK, Enter or its close box ends it.
    void show(HWND owner, const window_model::AboutTexts &texts);

private:
    static INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void createControls(HWND dialog);
    void close(HWND dialog);

    HINSTANCE instance;
    const window_model::AboutTexts *shown = nullptr;
    std::optional<POINT> leftAt;
    HFONT font = nullptr;
    HICON icon = nullptr;
};

}  // namespace window_win32
