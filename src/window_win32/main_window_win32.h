#pragma once

#include "about_box_win32.h"
#include "shown_text.h"
#include "unit_codec.h"
#include "window_model.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace window_win32 {

// The main window on Win32's own controls: wires them to the window model, which runs the
// commands, as the Qt window does.
class MainWindow final : private window_model::WindowView {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;

    HWND handle() const { return window; }
    HACCEL accelerators() const { return acceleratorTable; }
    // Handles the keys the window takes before the dialog manager: Enter in the comment line.
    bool preTranslate(MSG &message);

    // Opens the unit at `path` (UTF-8), as a drop or the command line does.
    void openUnit(const std::string &path) { model->openUnitAsked(path); }

private:
    using ShownText = window_model::ShownText<std::u16string>;
    struct FieldView {
        HWND edit;
        window_model::EditedField field;
        ShownText shown;
    };

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void createMenu();
    void createAccelerators();
    void applyFonts();
    void layOut();
    int scaled(int pixels) const;
    void command(int id, int notification);
    void fillRecentMenu();
    void showAbout();
    void showManual();

    // The window model's view.
    void takeControls(Taking taking) override;
    void showState() override;
    void adoptEncodingOfReadUnit(const quill::EditingState &before) override;
    quill::ShortDateFormat userDateFormat() override;
    void fillDayAndMonthNames(quill::ShortDateFormat &format) override;
    bool runGuarded(const std::function<void()> &command,
                    const std::function<void()> &beforeReport) override;
    void modelChanged() override;
    std::optional<std::string> chooseUnitFile(const std::string &preset) override;
    void showInformation(const std::string &text) override;
    void showError(const std::string &text) override;
    bool offerBlockInFront(const std::string &refusal) override;
    UnsavedChanges askAboutUnsavedChanges(const std::string &unitName) override;
    bool offerPutBack(const std::string &report) override;

    void showText(FieldView &view, const unit_text::UnitCodec &textCodec);
    void setControlText(HWND control, const std::u16string &text);

    HINSTANCE instance;
    HWND window = nullptr;
    HACCEL acceleratorTable = nullptr;
    HMENU fileMenu = nullptr;
    HMENU recentMenu = nullptr;
    HFONT formFont = nullptr;
    HFONT titleFont = nullptr;
    HFONT memoFont = nullptr;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;

    HWND title = nullptr, openButton = nullptr, saveButton = nullptr, addButton = nullptr;
    std::array<HWND, 5> labels{};
    HWND datePicker = nullptr, memo = nullptr, statusBar = nullptr;
    std::array<FieldView, 4> fields{};
    ShownText memoShown;
    // Set while the window itself puts text into a control: no edit of the user's.
    bool showing = false;
    std::vector<std::string> recentShown;

    AboutBox aboutBox;
    std::unique_ptr<window_model::WindowModel> model;
    quill::EditingState *state = nullptr;
    unit_text::UnitCodec codec{quill::UnitEncoding{}};
};

}  // namespace window_win32
