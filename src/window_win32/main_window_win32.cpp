/*
 * Runs the main form on plain Win32 controls and serves as the view that the window model calls
 * back. Window messages enter at windowProcedure(), go on to handle() and command(), and there
 * become calls on the model. The model answers through the overrides: takeControls() carries the
 * controls' text into the shared editing state as encoded bytes, and showState() decodes that
 * state back into the controls. Both directions use the member codec, which
 * adoptEncodingOfReadUnit() replaces when a unit has another encoding. Menu, controls,
 * accelerators, fonts and layout are built in that order, since the later steps read what the
 * earlier ones made.
 */
#include "main_window_win32.h"

#include "company_setting.h"
#include "dialog_texts.h"
#include "message_font.h"
#include "quill_error.h"
#include "resource_ids.h"
#include "unit_path.h"
#include "unit_text.h"
#include "window_texts.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <utility>

namespace window_win32 {
namespace {

constexpr wchar_t windowClassName[] = L"QuillmarkMainWindow";
// Private message whose lParam carries a std::string made with new. The sender gives up ownership
// when it posts, and the handler deletes the string.
constexpr UINT openDroppedUnit = WM_APP + 1;
// The client area the form was laid out for, at 96 dots per inch.
constexpr int designedWidth = 701;
constexpr int designedHeight = 578;
// These lengths are pixels at 96 dots per inch, and layOut() passes them through scaled() before
// use: a margin of 8 becomes 12 at 144.
constexpr int margin = 8;
constexpr int rowHeight = 23;
constexpr int minimumLabelWidth = 120;
constexpr int buttonWidth = 100;
constexpr int titleFontPixels = 24;
constexpr int formFontPixels = 12;
constexpr int memoFontPixels = 13;

// On Windows wchar_t is a 16-bit UTF-16 unit, so the units copy over one for one and a surrogate
// pair stays two units.
std::wstring wide(const std::string &utf8)
{
    const std::u16string text = unit_text::utf16Of(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string utf8(const std::wstring &text)
{
    return unit_text::utf8Of(std::u16string(text.begin(), text.end()));
}

// Looks the English source up in the "MainWindow" context. The '&' marks stay in the result, and
// createAccelerators() relies on them.
std::wstring text(const char *source)
{
    return wide(window_model::translate("MainWindow", source));
}

std::u16string controlText(HWND control)
{
    // The reported length may be larger than the text really is, so the string is cut afterwards
    // to the count actually copied. The extra character is room for the terminating null.
    const int length = GetWindowTextLengthW(control);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(control, text.data(), length + 1)));
    return std::u16string(text.begin(), text.end());
}

// Takes the date alone; the weekday and the time of day in the SYSTEMTIME are dropped.
std::chrono::year_month_day calendarDate(const SYSTEMTIME &time)
{
    return std::chrono::year_month_day{std::chrono::year{time.wYear},
                                       std::chrono::month{time.wMonth},
                                       std::chrono::day{time.wDay}};
}

SYSTEMTIME systemTime(std::chrono::year_month_day date)
{
    // Zeroed first, so the weekday and time fields that are not set below hold no stray values.
    SYSTEMTIME time{};
    time.wYear = WORD(int(date.year()));
    time.wMonth = WORD(unsigned(date.month()));
    time.wDay = WORD(unsigned(date.day()));
    return time;
}

const std::wstring caption = L"Quillmark";

}  // namespace

// The model is made before the window, because windowProcedure() hands messages to handle() only
// once a model exists, and CreateWindowExW already sends some. The controls come later still, so
// messages arriving in between must cope with null control handles.
MainWindow::MainWindow(HINSTANCE instance) : instance(instance), aboutBox(instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_QUILLMARK));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // Win32 takes a system colour number plus one in place of a brush handle, so that colour 0 is
    // not mistaken for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = windowClassName;
    RegisterClassExW(&windowClass);

    model = std::make_unique<window_model::WindowModel>(
        static_cast<window_model::WindowView &>(*this),
        [] { return quill::companySettingsPath(); });
    state = &model->state();

    // The size given here is provisional, as the window's dots per inch can be asked for only once
    // it exists. Passing this as the last argument lets windowProcedure() find the object.
    window = CreateWindowExW(WS_EX_ACCEPTFILES, windowClassName, L"", WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, designedWidth, designedHeight,
                             nullptr, nullptr, instance, this);
    dpi = GetDpiForWindow(window);
    // Grows the scaled client size by frame, caption and menu bar; the TRUE counts a menu that is
    // attached only afterwards. At 144 dots per inch 701 by 578 becomes a client area of 1052 by
    // 867.
    RECT outer{0, 0, scaled(designedWidth), scaled(designedHeight)};
    AdjustWindowRectExForDpi(&outer, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_ACCEPTFILES, dpi);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    createMenu();
    createControls();
    // Needs the controls in place, since the Alt shortcuts are read from their captions. In the
    // same way applyFonts() must come before layOut(), which measures the captions in the form
    // font.
    createAccelerators();
    applyFonts();
    layOut();

    model->startUp();
    // The company field is filled first, through a codec built from the encoding of the state's
    // own texts; showState() then goes over all fields with the member codec.
    showText(fields[2], unit_text::UnitCodec(window_model::encodingOfShownTexts(*state)));
    showState();
    SetFocus(fields[0].edit);
}

// Frees the accelerator table and fonts made by this class. The menus are not listed because
// Windows destroys a menu attached to a window along with that window.
MainWindow::~MainWindow()
{
    DestroyAcceleratorTable(acceleratorTable);
    for (HFONT font : {formFont, titleFont, memoFont})
        DeleteObject(font);
}

// Links the window handle to its object. The pointer given to CreateWindowExW arrives with
// WM_NCCREATE and is kept in the window's user data, where later messages find it.
LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Stored here already, because messages handled before CreateWindowExW returns use the
        // member.
        static_cast<MainWindow *>(create->lpCreateParams)->window = window;
    }
    auto *self = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no object yet and get the default handling.
    if (!self || !self->model)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The low word is the menu, accelerator or control id; the high word is the control's
        // notification code, such as EN_CHANGE.
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SIZE:
        layOut();
        return 0;
    case WM_DPICHANGED: {
        // Set before the resize below: SetWindowPos sends WM_SIZE while it runs, and the layOut()
        // that follows from it scales by this value.
        dpi = HIWORD(wParam);
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // A layout run during the resize still measured captions in the old font, so the form is
        // laid out again once the new fonts are made.
        applyFonts();
        layOut();
        return 0;
    }
    case WM_INITMENUPOPUP:
        // Filled each time it is about to open, so the list follows the model without being
        // refreshed elsewhere.
        if (reinterpret_cast<HMENU>(wParam) == recentMenu)
            fillRecentMenu();
        return 0;
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        // Room for 2080 characters. Only index 0 is asked for, so of several files dropped
        // together just the first is opened.
        std::wstring path(MAX_PATH * 8, L'\0');
        path.resize(DragQueryFileW(drop, 0, path.data(), UINT(path.size())));
        DragFinish(drop);
        // Opened once the drop has ended: the file manager is not kept waiting on an error box.
        if (!path.empty())
            PostMessageW(window, openDroppedUnit, 0,
                         reinterpret_cast<LPARAM>(new std::string(utf8(path))));
        return 0;
    }
    case openDroppedUnit: {
        // Takes over the string allocated by the drop handler, so it is freed even if opening
        // throws.
        const std::unique_ptr<std::string> path(reinterpret_cast<std::string *>(lParam));
        model->openUnitAsked(*path);
        return 0;
    }
    case WM_CLOSE:
        // A refusal leaves the window standing, because WM_CLOSE destroys nothing unless
        // DestroyWindow is called.
        if (model->mayClose())
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Makes GetMessageW return 0, which ends the message loop.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool MainWindow::preTranslate(MSG &message)
{
    // Enter in the comment line adds the entry, as the button beside it does.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN
        && message.hwnd == fields[3].edit) {
        // With the button disabled nothing is added, but true is still returned, so the key does
        // not go on to the dialog manager.
        if (IsWindowEnabled(addButton))
            model->addComment();
        return true;
    }
    return false;
}

// One entry point for menu items, buttons, accelerators and edit notifications. A button and the
// menu item or shortcut for the same action share an id, so each action is written once.
void MainWindow::command(int id, int notification)
{
    switch (id) {
    case IDC_OPEN:
        model->open();
        return;
    case IDC_SAVE:
        if (model->hasUnit())
            model->save();
        return;
    case IDC_ADD_COMMENT:
        // Asked again here because the Alt shortcut can arrive while the button is disabled: Add
        // Comment has no menu item whose grey state would hold the accelerator back.
        if (model->hasUnit())
            model->addComment();
        return;
    case IDC_EXIT:
        // Goes through WM_CLOSE rather than destroying the window, so Exit asks mayClose() just as
        // the close box does.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return;
    case IDC_ABOUT:
        showAbout();
        return;
    case IDC_MANUAL:
        showManual();
        return;
    case IDC_FOCUS_PROJECT:
    case IDC_FOCUS_YEAR:
    case IDC_FOCUS_COMPANY:
    case IDC_FOCUS_COMMENT:
        // The distance from IDC_FOCUS_PROJECT is the index into fields, so these four ids must
        // stay consecutive and in the order of the fields.
        SetFocus(fields[std::size_t(id - IDC_FOCUS_PROJECT)].edit);
        // Selects the whole text, so typing replaces it.
        SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
        return;
    case IDC_FOCUS_DATE:
        SetFocus(datePicker);
        return;
    default:
        break;
    }
    // IDC_RECENT_FIRST + 2 opens recentShown[2]. The bound is the list as last put in the menu;
    // another control or command id placed within this range would be taken for a recent unit.
    if (id >= IDC_RECENT_FIRST && std::size_t(id - IDC_RECENT_FIRST) < recentShown.size()) {
        model->openRecent(recentShown[std::size_t(id - IDC_RECENT_FIRST)]);
        return;
    }
    // Edits of the fields that make the block, and of the change log, are the unit's unsaved
    // changes; the comment line and the date are not, until an entry is added.
    if (notification == EN_CHANGE && !showing) {
        const HWND edited = GetDlgItem(window, id);
        if (edited == memo || edited == fields[0].edit || edited == fields[1].edit
            || edited == fields[2].edit)
            model->markModified();
    }
}

// The text after a tab in a caption is only shown, set apart as the shortcut; the key itself works
// through the accelerator table. Open Recent must remain the second item of the File menu, as
// modelChanged() reaches it by position 1.
void MainWindow::createMenu()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    fileMenu = file;
    recentMenu = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, IDC_OPEN, (text("&Open Unit") + L"\tCtrl+O").c_str());
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recentMenu),
                text("Open &Recent").c_str());
    AppendMenuW(file, MF_STRING, IDC_SAVE, (text("&Save Unit") + L"\tCtrl+S").c_str());
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, IDC_EXIT, (text("E&xit") + L"\tCtrl+Q").c_str());
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, IDC_MANUAL, (text("User's &Manual") + L"\tF1").c_str());
    AppendMenuW(help, MF_STRING, IDC_ABOUT, text("&About").c_str());
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), text("&File").c_str());
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), text("&Help").c_str());
    SetMenu(window, bar);
}

void MainWindow::createAccelerators()
{
    // The shortcuts of the resource (Ctrl+O, Ctrl+S, Ctrl+Q), and Alt with the letter each
    // caption marks in the user's language, as the Qt window's translated captions do.
    const HACCEL shortcuts = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    // Called without a buffer, CopyAcceleratorTableW returns the number of entries, which sizes
    // the vector for the second call.
    std::vector<ACCEL> table(std::size_t(CopyAcceleratorTableW(shortcuts, nullptr, 0)));
    CopyAcceleratorTableW(shortcuts, table.data(), int(table.size()));
    DestroyAcceleratorTable(shortcuts);
    const std::pair<HWND, WORD> marked[] = {
        {openButton, IDC_OPEN},          {saveButton, IDC_SAVE},
        {labels[0], IDC_FOCUS_PROJECT},  {labels[1], IDC_FOCUS_YEAR},
        {labels[2], IDC_FOCUS_COMPANY},  {labels[3], IDC_FOCUS_COMMENT},
        {labels[4], IDC_FOCUS_DATE},     {addButton, IDC_ADD_COMMENT},
    };
    for (const auto &[control, id] : marked) {
        const std::u16string caption = controlText(control);
        const auto mark = caption.find(u'&');
        // A caption with no mark, or with the mark as its last character, gets no Alt shortcut.
        if (mark == std::u16string::npos || mark + 1 >= caption.size())
            continue;
        // For "Da&te:" the mark is at 2 and the letter is 't', giving Alt+T. The low byte of the
        // result is the virtual key and the high byte the shift state, which is dropped; -1 means
        // the keyboard layout has no key for the letter.
        const SHORT key = VkKeyScanW(wchar_t(caption[mark + 1]));
        if (key != -1)
            table.push_back({FALT | FVIRTKEY, WORD(LOBYTE(key)), id});
    }
    acceleratorTable = CreateAcceleratorTableW(table.data(), int(table.size()));
}

// Creates the controls without position or size, which layOut() gives them. The order of creation
// is also the order in which Tab visits them, so moving a line here changes the keyboard path
// through the form.
void MainWindow::createControls()
{
    const auto make = [this](const wchar_t *kind, const std::wstring &caption, DWORD style,
                             int id = 0, DWORD extended = 0) {
        // For a child window the menu argument carries the control's id.
        return CreateWindowExW(extended, kind, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                               0, 0, 0, window, reinterpret_cast<HMENU>(INT_PTR(id)), instance,
                               nullptr);
    };
    constexpr DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL;
    title = make(L"STATIC", text("Pascal Quillmark"), SS_LEFT);
    openButton = make(L"BUTTON", text("&Open Unit"), WS_TABSTOP | BS_PUSHBUTTON, IDC_OPEN);
    saveButton = make(L"BUTTON", text("&Save Unit"), WS_TABSTOP | BS_PUSHBUTTON, IDC_SAVE);
    const char *captions[] = {"&Project Name:", "&Year:", "&Company:",
                              "Change &Log Comment line:", "Da&te:"};
    for (std::size_t index = 0; index < labels.size(); ++index) {
        labels[index] = make(L"STATIC", text(captions[index]), SS_LEFT);
        // There are five labels but four edit fields; the last label belongs to the date picker.
        // Captions, window_model::editedFields and the ids 300 to 303 must keep the same order,
        // since the index alone ties them together.
        if (index < fields.size())
            fields[index] = {make(L"EDIT", L"", editStyle, 300 + int(index), WS_EX_CLIENTEDGE),
                             window_model::editedFields[index],
                             {}};
    }
    addButton =
        make(L"BUTTON", text("A&dd Comment"), WS_TABSTOP | BS_PUSHBUTTON, IDC_ADD_COMMENT);
    datePicker = make(DATETIMEPICK_CLASSW, L"", WS_TABSTOP | DTS_SHORTDATECENTURYFORMAT, 310);
    memo = make(L"EDIT", L"",
                WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL
                    | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                311, WS_EX_CLIENTEDGE);
    // A unit of tens of megabytes shows whole after its save: the editor's limit is raised from
    // its default of 32 K characters to the most it takes.
    SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
    statusBar = make(STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP);
}

int MainWindow::scaled(int pixels) const
{
    // Rounds to the nearest pixel instead of cutting off: 23 at 120 dots per inch is 28.75 and
    // gives 29.
    return MulDiv(pixels, int(dpi), USER_DEFAULT_SCREEN_DPI);
}

// Runs at start, when the font handles are still null, and again after each change of dots per
// inch.
void MainWindow::applyFonts()
{
    for (HFONT font : {formFont, titleFont, memoFont})
        DeleteObject(font);
    formFont = createMessageFont(dpi, formFontPixels);
    titleFont = createMessageFont(dpi, titleFontPixels);
    // Columns of a change log line up, as in the IDE the unit comes from.
    LOGFONTW fixed{};
    // A negative height asks for the height of the characters themselves; a positive one would
    // include the leading within the cell.
    fixed.lfHeight = -scaled(memoFontPixels);
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(fixed.lfFaceName, L"Consolas");
    memoFont = CreateFontIndirectW(&fixed);
    EnumChildWindows(
        window,
        [](HWND child, LPARAM font) {
            SendMessageW(child, WM_SETFONT, WPARAM(font), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(formFont));
    // These two must follow the enumeration above, which gives the form font to every child, title
    // and memo included.
    SendMessageW(title, WM_SETFONT, WPARAM(titleFont), TRUE);
    SendMessageW(memo, WM_SETFONT, WPARAM(memoFont), TRUE);
}

void MainWindow::layOut()
{
    // The status bar is the last control made, so a null handle means the form is not complete.
    // The constructor's own resize can send WM_SIZE at that stage.
    if (!statusBar)
        return;
    RECT client;
    GetClientRect(window, &client);
    // A status bar works out its own place and height from its parent when it gets WM_SIZE, so the
    // zero arguments do. It must be done before its height is read below.
    SendMessageW(statusBar, WM_SIZE, 0, 0);
    RECT status;
    GetWindowRect(statusBar, &status);
    const int width = client.right;
    const int bottom = client.bottom - (status.bottom - status.top);
    const int gap = scaled(margin), row = scaled(rowHeight), button = scaled(buttonWidth);
    // The labels' column is as wide as the widest caption in the user's language.
    int label = scaled(minimumLabelWidth);
    HDC context = GetDC(window);
    // The device context starts with a default font; the form font is selected so that the widths
    // match what the labels draw. The former object is put back before the context is released.
    const HGDIOBJ before = SelectObject(context, formFont);
    for (HWND caption : labels) {
        const std::u16string shown = controlText(caption);
        SIZE extent{};
        GetTextExtentPoint32W(context, reinterpret_cast<const wchar_t *>(shown.c_str()),
                              int(shown.size()), &extent);
        // The '&' marks are measured along with the letters, so the column comes out slightly
        // wider than the captions need.
        label = std::max(label, int(extent.cx) + gap);
    }
    SelectObject(context, before);
    ReleaseDC(window, context);
    const auto place = [](HWND control, int x, int y, int w, int h) {
        // In a very small window the sums below can go negative; such a control shrinks to nothing
        // instead.
        MoveWindow(control, x, y, std::max(w, 0), std::max(h, 0), TRUE);
    };
    // With a client width of 701 at 96 dots per inch, the title runs from 8 to 477, Open Unit from
    // 485 to 585 and Save Unit from 593 to 693, which leaves the margin of 8 at the right.
    place(title, gap, gap, width - 2 * (button + gap) - 2 * gap, scaled(titleFontPixels + 10));
    place(openButton, width - 2 * (button + gap), gap, button, row + 4);
    place(saveButton, width - (button + gap), gap, button, row + 4);
    int y = gap + scaled(titleFontPixels + 10) + gap;
    const int fieldX = gap + label;
    const int fieldWidth = width - fieldX - gap;
    const int labelShift = scaled(4);
    // Project; year and company on one row; the comment line with its button; the date.
    place(labels[0], gap, y + labelShift, label, row);
    place(fields[0].edit, fieldX, y, fieldWidth, row);
    y += row + gap;
    const int yearWidth = scaled(60);
    place(labels[1], gap, y + labelShift, label, row);
    place(fields[1].edit, fieldX, y, yearWidth, row);
    place(labels[2], fieldX + yearWidth + gap, y + labelShift, scaled(70), row);
    // With the narrowest label column at 96 dots per inch, fieldX is 128, the company label starts
    // at 196 and its field at 274, leaving 419 of 701 for the field.
    const int companyX = fieldX + yearWidth + 2 * gap + scaled(70);
    place(fields[2].edit, companyX, y, width - companyX - gap, row);
    y += row + gap;
    place(labels[3], gap, y + labelShift, label, row);
    place(fields[3].edit, fieldX, y, fieldWidth - button - gap, row);
    place(addButton, width - gap - button, y - 2, button, row + 4);
    y += row + gap;
    place(labels[4], gap, y + labelShift, label, row);
    place(datePicker, fieldX, y, scaled(140), row);
    y += row + gap;
    // The memo takes whatever height is left. At 96 dots per inch the rows start at 50, 81, 112
    // and 143, and the memo at 174.
    place(memo, gap, y, width - 2 * gap, bottom - y - gap);
}

void MainWindow::fillRecentMenu()
{
    // Deleting the first item moves the others up, so position 0 is right until the menu is empty.
    while (GetMenuItemCount(recentMenu) > 0)
        DeleteMenu(recentMenu, 0, MF_BYPOSITION);
    // Kept as a copy so that the index command() gets from a menu id refers to the list the user
    // saw, even if the model's list has changed since.
    recentShown = model->recentUnits();
    for (std::size_t index = 0; index < recentShown.size(); ++index)
        AppendMenuW(recentMenu, MF_STRING, IDC_RECENT_FIRST + UINT(index),
                    wide(window_model::WindowModel::recentMenuText(index, recentShown[index]))
                        .c_str());
}

void MainWindow::showAbout()
{
    aboutBox.show(window, model->aboutTexts(QUILLMARK_VERSION));
}

void MainWindow::showManual()
{
    // The user's manual is README.md, which the zip puts beside the program.
    std::wstring program(32768, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())));
    // Keeps the folder with its trailing separator: C:\Tools\x.exe gives C:\Tools\README.md. If no
    // separator is found, npos + 1 wraps to 0 and the bare file name remains.
    const std::wstring manual =
        program.substr(0, program.find_last_of(L"\\/") + 1) + L"README.md";
    if (GetFileAttributesW(manual.c_str()) == INVALID_FILE_ATTRIBUTES) {
        showError(window_model::translate("MainWindow",
                                          "The user's manual (README.md) was not found beside "
                                          "the program or in its documentation folder."));
        return;
    }
    // Windows has no program for Markdown unless one was installed; Notepad then shows it as the
    // plain text it is.
    DWORD viewerLength = 0;
    // Only the existence of a program is asked, so no buffer is passed; the call then answers
    // S_FALSE with the needed length, which SUCCEEDED accepts. The flag keeps Windows from falling
    // back on its entry for unknown file types, which would look like an installed viewer.
    const bool viewerInstalled =
        SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, L".md",
                                    L"open", nullptr, &viewerLength));
    // Notepad gets the path as a command-line argument, where the quotes hold a path with spaces
    // together. Opened by association, the path is the file itself and goes unquoted.
    const std::wstring quoted = L"\"" + manual + L"\"";
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    // Windows shows no error box of its own, since showError() reports the failure below.
    open.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    open.hwnd = window;
    open.lpVerb = L"open";
    open.lpFile = viewerInstalled ? manual.c_str() : L"notepad.exe";
    open.lpParameters = viewerInstalled ? nullptr : quoted.c_str();
    open.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&open))
        return;
    // Read at once, before another call can replace the error code.
    const DWORD failure = GetLastError();
    wchar_t *reason = nullptr;
    // Some system messages contain a %1 for the file concerned. The argument-array flag makes
    // FormatMessageW read this array in place of a va_list.
    const DWORD_PTR named[] = {reinterpret_cast<DWORD_PTR>(manual.c_str())};
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                       | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                   nullptr, failure, 0, reinterpret_cast<LPWSTR>(&reason), 0,
                   reinterpret_cast<va_list *>(const_cast<DWORD_PTR *>(named)));
    // If no message could be formatted, reason is still null: the report then holds just the path,
    // and LocalFree accepts the null.
    const std::wstring report = manual + L"\n\n" + (reason ? reason : L"");
    LocalFree(reason);
    showError(utf8(report));
}

// Brings the user's edits into the model's state. takeShownText() gets the control's present text,
// the record of what was shown and a way to encode; the state is written only when it returns
// true, from the bytes then in the record.
void MainWindow::takeControls(Taking taking)
{
    for (FieldView &view : fields) {
        const auto encode = [&](const std::u16string &now) {
            return codec.encode(now, view.field.line);
        };
        if (window_model::takeShownText(controlText(view.edit), view.shown, taking, encode))
            state->*view.field.text = view.shown.bytes;
    }
    const auto encodeMemo = [&](const std::u16string &now) { return codec.encode(now); };
    if (window_model::takeShownText(controlText(memo), memoShown, taking, encodeMemo))
        model->takeEditorText(memoShown.bytes);
    SYSTEMTIME date{};
    // The state's date is replaced only when the picker reports a valid one; otherwise the earlier
    // date stays.
    if (SendMessageW(datePicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date))
        == GDT_VALID)
        state->entryDate = calendarDate(date);
}

// The reverse of takeControls(): puts the state's bytes, decoded, into the controls.
void MainWindow::showState()
{
    for (FieldView &view : fields)
        showText(view, codec);
    window_model::showShownText(model->editorText(), memoShown,
                                [this](const std::string &bytes) {
                                    setControlText(memo, codec.decode(bytes));
                                    // Hands back the text as read from the control, not as sent,
                                    // so the record has the same form that takeControls() will
                                    // read later.
                                    return controlText(memo);
                                });
    SYSTEMTIME date = systemTime(state->entryDate);
    SendMessageW(datePicker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
}

// The codec is a parameter because the constructor shows the company field with one other than the
// member.
void MainWindow::showText(FieldView &view, const unit_text::UnitCodec &textCodec)
{
    window_model::showShownText(state->*view.field.text, view.shown,
                                [&](const std::string &bytes) {
                                    setControlText(view.edit, textCodec.decode(bytes));
                                    return controlText(view.edit);
                                });
}

void MainWindow::setControlText(HWND control, const std::u16string &text)
{
    // An edit control can send EN_CHANGE while SetWindowTextW is still running. With the flag up,
    // command() does not mark the unit as modified for text the program itself put there.
    showing = true;
    SetWindowTextW(control, reinterpret_cast<const wchar_t *>(text.c_str()));
    showing = false;
}

void MainWindow::adoptEncodingOfReadUnit(const quill::EditingState &before)
{
    const quill::UnitEncoding unitEncoding = window_model::encodingOfShownTexts(*state);
    // With the encoding unchanged, the codec and the records of shown text still hold, so nothing
    // is touched.
    if (unitEncoding == codec.encoding())
        return;
    codec = unit_text::UnitCodec(unitEncoding);
    window_model::keepTextsTheReadLeftAlone(fields, *state, before);
    // The recorded bytes belong to the text as shown under the former codec, so they are dropped
    // along with it.
    memoShown.bytes.clear();
}

quill::ShortDateFormat MainWindow::userDateFormat()
{
    // The system's format is converted for the unit's encoding, under the line rule of the comment
    // field, editedFields[3].
    return unit_text::formatIn(unit_text::systemShortDateFormat(), codec,
                               window_model::editedFields[3].line);
}

// Works on a separate object and copies the four name lists alone, so the caller's other format
// settings are kept.
void MainWindow::fillDayAndMonthNames(quill::ShortDateFormat &format)
{
    quill::ShortDateFormat names;
    unit_text::fillSystemDayAndMonthNames(names);
    names = unit_text::formatIn(names, codec, window_model::editedFields[3].line);
    format.shortDayNames = names.shortDayNames;
    format.longDayNames = names.longDayNames;
    format.shortMonthNames = names.shortMonthNames;
    format.longMonthNames = names.longMonthNames;
}

// Runs a command and turns whatever it throws into an error box and a false result.
bool MainWindow::runGuarded(const std::function<void()> &command,
                            const std::function<void()> &beforeReport)
{
    std::string failure;
    try {
        command();
        return true;
    } catch (const quill::QuillError &error) {
        failure = window_model::errorReport(error);
    } catch (const std::exception &error) {
        failure = window_model::otherFailureReport(error.what());
    } catch (...) {
        failure = window_model::translate("CommandGuard", "Unknown error.");
    }
    // Runs before the box opens, because a message box handles window messages while it waits. It
    // stands outside the try block, so an exception thrown here goes on to the caller.
    if (beforeReport)
        beforeReport();
    showError(failure);
    return false;
}

void MainWindow::modelChanged()
{
    SetWindowTextW(window, wide(model->title()).c_str());
    // The temporary string lives to the end of the statement, which is long enough: the status bar
    // keeps its own copy of the text.
    SendMessageW(statusBar, SB_SETTEXTW, 0,
                 reinterpret_cast<LPARAM>(wide(model->status().text).c_str()));
    // Save Unit and Add Comment act on an open unit only; before one is open they are off.
    const bool unitOpen = model->hasUnit();
    EnableWindow(saveButton, unitOpen);
    EnableWindow(addButton, unitOpen);
    EnableMenuItem(GetMenu(window), IDC_SAVE, MF_BYCOMMAND | (unitOpen ? MF_ENABLED : MF_GRAYED));
    // A submenu item has no command id here, so Open Recent is addressed by its position, 1, in
    // the File menu.
    EnableMenuItem(fileMenu, 1, MF_BYPOSITION
                   | (model->recentUnits().empty() ? MF_GRAYED : MF_ENABLED));
}

std::optional<std::string> MainWindow::chooseUnitFile(const std::string &preset)
{
    // "Name (*.pas *.pp)" as the pair of texts the dialog takes: "Name (*.pas *.pp)", "*.pas;*.pp".
    std::wstring filters;
    for (const std::string &filter : window_model::unitFileFilters()) {
        std::string patterns = filter.substr(filter.rfind('(') + 1);
        // Each filter must have its closing parenthesis: without one find() gives npos and erase()
        // throws out_of_range.
        patterns.erase(patterns.find(')'));
        std::replace(patterns.begin(), patterns.end(), ' ', ';');
        if (patterns == "*")
            patterns = "*.*";
        // The dialog reads texts each ended by a null, and an empty text ends the list. The
        // string's own terminator after the last pair supplies that end.
        filters += wide(filter) + L'\0' + wide(patterns) + L'\0';
    }
    std::wstring file(32768, L'\0');
    const std::wstring presetPath = wide(window_model::displayPath(preset));
    // At most 32767 characters are copied, so at least one null remains to end the preset path.
    std::copy_n(presetPath.begin(), std::min(presetPath.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Cancelling and a failure of the dialog look the same to the caller: no file chosen.
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    // The buffer still has its full length, so it is cut at the first null.
    file.resize(wcslen(file.c_str()));
    return utf8(file);
}

void MainWindow::showInformation(const std::string &text)
{
    MessageBoxW(window, wide(text).c_str(), caption.c_str(), MB_OK);
}

void MainWindow::showError(const std::string &text)
{
    MessageBoxW(window, wide(text).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

bool MainWindow::offerBlockInFront(const std::string &refusal)
{
    // Writing in front of someone else's header is never the answer a stray Enter gives.
    const std::wstring question =
        wide(refusal + "\n\n" + window_model::blockInFrontQuestion());
    return MessageBoxW(window, question.c_str(), caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
           == IDYES;
}

MainWindow::UnsavedChanges MainWindow::askAboutUnsavedChanges(const std::string &unitName)
{
    const std::wstring question = wide(window_model::unsavedChangesQuestion(unitName));
    // The buttons of the Qt window's question, in Qt's words for them.
    const std::wstring save = wide(window_model::translate("QPlatformTheme", "Save"));
    const std::wstring discard = wide(window_model::translate("QPlatformTheme", "Discard"));
    const std::wstring cancel = wide(window_model::translate("QPlatformTheme", "Cancel"));
    // The standard Yes, No and Cancel ids are reused so that the task dialog and the plain box
    // below share one switch. The structure holds bare pointers, so the three strings must outlive
    // the call.
    const TASKDIALOG_BUTTON buttons[] = {
        {IDYES, save.c_str()}, {IDNO, discard.c_str()}, {IDCANCEL, cancel.c_str()}};
    TASKDIALOGCONFIG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.hwndParent = window;
    dialog.hInstance = instance;
    // Escape and the close box cancel, as Cancel does.
    dialog.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    dialog.pszWindowTitle = caption.c_str();
    dialog.pszMainIcon = TD_WARNING_ICON;
    dialog.pszContent = question.c_str();
    dialog.cButtons = UINT(std::size(buttons));
    dialog.pButtons = buttons;
    dialog.nDefaultButton = IDYES;
    int pressed = IDCANCEL;
    // Without common controls 6 (a program whose manifest was lost) there is no task dialog;
    // the plain box asks the same with Yes, No and Cancel.
    if (FAILED(TaskDialogIndirect(&dialog, &pressed, nullptr, nullptr)))
        pressed = MessageBoxW(window, question.c_str(), caption.c_str(),
                              MB_YESNOCANCEL | MB_ICONWARNING);
    // Anything but a clear Yes or No counts as Cancel, including the 0 that MessageBoxW returns
    // when it fails, so no changes are discarded without an answer.
    switch (pressed) {
    case IDYES:
        return UnsavedChanges::save;
    case IDNO:
        return UnsavedChanges::discard;
    default:
        return UnsavedChanges::cancel;
    }
}

bool MainWindow::offerPutBack(const std::string &report)
{
    const std::wstring question = wide(report + "\n\n" + window_model::putBackQuestion());
    // Yes is the default here, unlike in offerBlockInFront(), so Enter agrees to the offer.
    return MessageBoxW(window, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION)
           == IDYES;
}

}  // namespace window_win32
