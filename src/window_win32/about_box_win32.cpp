/*
 * Runs a modal About box from an empty dialog template and creates its controls in code, scaled to
 * the window's DPI. The object travels as the dialog's parameter to WM_INITDIALOG, which stores it
 * in the window's user data for the messages that follow. The texts are borrowed only while the
 * modal call runs, and the font and icon last from the creation of the controls until WM_DESTROY.
 * Closing records the box's corner, where the next showing places it.
 */
#include "about_box_win32.h"

#include "message_font.h"
#include "resource_ids.h"
#include "unit_text.h"
#include "window_texts.h"

#include <algorithm>
#include <string>

namespace window_win32 {
namespace {

// The box's client area and its contents at 96 dots per inch, in pixels.
constexpr int clientWidth = 312;
constexpr int clientHeight = 213;
// A RECT holds edges, not sizes: the panel is 297 by 161 and ends at 305 and 169, above the OK
// button at 180.
constexpr RECT panel{8, 8, 8 + 297, 8 + 161};
constexpr int iconPixels = 32;
constexpr int fontPixels = 11;
constexpr int commentsWidth = 180;
constexpr DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

std::wstring wide(const std::string &utf8)
{
    // wchar_t has 16 bits on Windows, so the UTF-16 units are copied one to one and surrogate
    // pairs stay whole.
    const std::u16string text = unit_text::utf16Of(utf8);
    return std::wstring(text.begin(), text.end());
}

// A dialog template without controls: the box makes its own in pixels, as the main window does.
struct alignas(4) EmptyDialogTemplate {
    DLGTEMPLATE dialog;
    // These words must follow the header directly; zeros stand for no menu, the standard dialog
    // class and an empty title. The template has to start on a DWORD boundary, hence the alignas.
    WORD menu = 0, windowClass = 0, title = 0;
};

}  // namespace

void AboutBox::show(HWND owner, const window_model::AboutTexts &texts)
{
    EmptyDialogTemplate box{};
    box.dialog.style = boxStyle;
    // Set before the modal call, because createControls reads the texts during WM_INITDIALOG.
    shown = &texts;
    DialogBoxIndirectParamW(instance, &box.dialog, owner, &AboutBox::dialogProcedure,
                            reinterpret_cast<LPARAM>(this));
    shown = nullptr;
}

INT_PTR CALLBACK AboutBox::dialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto *self = reinterpret_cast<AboutBox *>(lParam);
        self->createControls(dialog);
        // OK, the only control that takes the focus, holds it.
        SetFocus(GetDlgItem(dialog, IDOK));
        // TRUE would let the system set the focus itself.
        return FALSE;
    }
    auto *self = reinterpret_cast<AboutBox *>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages can arrive before WM_INITDIALOG, while no object is stored yet.
    if (!self)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Escape arrives as Cancel; only OK and Enter close the box.
        if (LOWORD(wParam) == IDOK)
            self->close(dialog);
        return TRUE;
    case WM_CLOSE:
        self->close(dialog);
        return TRUE;
    case WM_DESTROY:
        // Both are made anew at each showing. The icon is loaded without LR_SHARED, so it belongs
        // to the box and has to be destroyed here.
        DeleteObject(self->font);
        DestroyIcon(self->icon);
        self->font = nullptr;
        self->icon = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

void AboutBox::close(HWND dialog)
{
    RECT frame;
    // Read before EndDialog, while the window is still there to ask.
    GetWindowRect(dialog, &frame);
    leftAt = POINT{frame.left, frame.top};
    EndDialog(dialog, IDOK);
}

void AboutBox::createControls(HWND dialog)
{
    const UINT dpi = GetDpiForWindow(dialog);
    const auto scaled = [dpi](int pixels) {
        // MulDiv rounds to the nearest: at 144 dpi, 312 pixels become 468 and 11 become 17.
        return MulDiv(pixels, int(dpi), USER_DEFAULT_SCREEN_DPI);
    };
    SetWindowTextW(dialog, wide(window_model::translate("AboutDialog", "About")).c_str());

    RECT outer{0, 0, scaled(clientWidth), scaled(clientHeight)};
    // The constants give the client area; this adds caption and frame, which moves left and top
    // below zero, so the size is taken as a difference of edges.
    AdjustWindowRectExForDpi(&outer, boxStyle, FALSE, WS_EX_DLGMODALFRAME, dpi);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    POINT place;
    if (leftAt) {
        place = *leftAt;
    } else {
        RECT screen;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
        // The work area need not start at 0, as with a taskbar on the left, so its own corner is
        // added to half the space left over.
        place = {screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2};
    }
    SetWindowPos(dialog, nullptr, place.x, place.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    font = createMessageFont(dpi, fontPixels);
    icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUILLMARK), IMAGE_ICON,
                                         scaled(iconPixels), scaled(iconPixels), 0));

    const auto make = [&](const wchar_t *kind, const std::wstring &caption, DWORD style, int id,
                          int x, int y, int w, int h) {
        const HWND control = CreateWindowExW(
            0, kind, caption.c_str(), WS_CHILD | WS_VISIBLE | style, scaled(x), scaled(y),
            scaled(w), scaled(h), dialog, reinterpret_cast<HMENU>(INT_PTR(id)), instance,
            nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
        return control;
    };
    // The panel's bevel: lowered outside, raised inside.
    make(L"STATIC", L"", SS_ETCHEDFRAME, IDC_ABOUT_PANEL, panel.left, panel.top,
         panel.right - panel.left, panel.bottom - panel.top);
    const HWND picture = make(L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, IDC_ABOUT_ICON,
                              panel.left + 8, panel.top + 8, iconPixels, iconPixels);
    SendMessageW(picture, STM_SETICON, WPARAM(icon), 0);

    // Labels fit their text; the description keeps its width and wraps.
    HDC context = GetDC(dialog);
    // DrawTextW measures with the selected font, which must be the one the labels are shown in.
    const HGDIOBJ before = SelectObject(context, font);
    const auto label = [&](const std::string &text, int id, int x, int y, int wrapWidth) {
        const std::wstring caption = wide(text);
        // DT_CALCRECT draws nothing and only adjusts this rectangle. A single line takes its width
        // and height from it, a wrapped text only its height.
        RECT extent{0, 0, scaled(wrapWidth ? wrapWidth : 1000), 0};
        DrawTextW(context, caption.c_str(), int(caption.size()), &extent,
                  DT_CALCRECT | DT_NOPREFIX | (wrapWidth ? DT_WORDBREAK : DT_SINGLELINE));
        const HWND control = CreateWindowExW(
            0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
            scaled(panel.left + x), scaled(panel.top + y),
            wrapWidth ? scaled(wrapWidth) : int(extent.right), int(extent.bottom), dialog,
            reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
        // Where the label ends, in unscaled pixels of the panel.
        return y + MulDiv(int(extent.bottom), USER_DEFAULT_SCREEN_DPI, int(dpi));
    };
    label(shown->productName, IDC_ABOUT_PRODUCT, 88, 16, 0);
    label(shown->version, IDC_ABOUT_VERSION, 88, 40, 0);
    label(shown->copyright, IDC_ABOUT_COPYRIGHT, 8, 80, 0);
    const int commentsBottom =
        label(shown->comments, IDC_ABOUT_COMMENTS, 8, 104, commentsWidth);
    // A description wrapped onto a second line pushes the address below it.
    label(shown->email, IDC_ABOUT_EMAIL, 8, std::max(128, commentsBottom), 0);
    // A font still selected into a device context could not be deleted properly at WM_DESTROY.
    SelectObject(context, before);
    ReleaseDC(dialog, context);

    // Placed in the client area, not relative to the panel. With IDOK as its id, a click and Enter
    // arrive as the same WM_COMMAND.
    make(L"BUTTON", wide(window_model::translate("AboutDialog", "OK")),
         WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 111, 180, 75, 25);
}

}  // namespace window_win32
