#include "main_window_win32.h"
#include "translation_table.h"
#include "unit_codec.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <utility>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_BAR_CLASSES
                                                       | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    window_win32::installTranslations();

    window_win32::MainWindow form(instance);
    ShowWindow(form.handle(), show);
    UpdateWindow(form.handle());

    // A unit named on the command line opens as "Open Unit" opens one, over the window shown.
    int count = 0;
    if (LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1) {
            const std::wstring path = arguments[1];
            form.openUnit(unit_text::utf8Of(std::u16string(path.begin(), path.end())));
        }
        LocalFree(arguments);
    }

    MSG message;
    // An Alt shortcut taken as an accelerator is not seen by the window's default handling,
    // which would take the Alt key's release alone as a move into the menu bar.
    bool altShortcutTaken = false;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.preTranslate(message))
            continue;
        if (TranslateAcceleratorW(form.handle(), form.accelerators(), &message)) {
            altShortcutTaken = message.message == WM_SYSKEYDOWN;
            continue;
        }
        const bool altReleased = (message.message == WM_SYSKEYUP || message.message == WM_KEYUP)
                                 && message.wParam == VK_MENU;
        if (altReleased && std::exchange(altShortcutTaken, false))
            continue;
        // Tab moves between the controls, as in a dialog.
        if (IsDialogMessageW(form.handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}
