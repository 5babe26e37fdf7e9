#pragma once

#include "changelog_entry.h"
#include "editing_state.h"
#include "recent_units.h"
#include "saved_unit_view.h"
#include "unit_reader.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace window_model {

// How a command went, for the status bar: each window shows the text, a test reads the kind.
enum class StatusKind {
    none,
    opened,
    foreignHead,
    nothingOpened,
    entryAdded,
    noEntryAdded,
    saved,
    nothingWritten,
    changesKept,
};

struct Status {
    StatusKind kind = StatusKind::none;
    std::string text;
};

// What the model asks of the window that shows it: the controls, the dialogs a command waits
// on and the guard that turns a failure into the error report. Texts are UTF-8.
class WindowView {
public:
    virtual ~WindowView() = default;

    // How the controls' text is taken into the state: strictly before a command, which a
    // character the unit cannot hold stops; leniently before an open, which keeps such a text
    // on screen for later.
    enum class Taking { strict, lenient };
    virtual void takeControls(Taking taking) = 0;
    virtual void showState() = 0;
    // The unit just read decided its encoding; `before` holds the fields before the read.
    virtual void adoptEncodingOfReadUnit(const quill::EditingState &before) = 0;
    // The user's short date format, and the user's day and month names for a format, in the
    // unit's encoding.
    virtual quill::ShortDateFormat userDateFormat() = 0;
    virtual void fillDayAndMonthNames(quill::ShortDateFormat &format) = 0;

    // Runs the command; a failure becomes the error report after `beforeReport` ran. True when
    // the command ran to its end.
    virtual bool runGuarded(const std::function<void()> &command,
                            const std::function<void()> &beforeReport = {}) = 0;

    // The window's title, the status, the commands that need an open unit and the recent units
    // changed: the window shows them anew from the model.
    virtual void modelChanged() = 0;

    virtual std::optional<std::string> chooseUnitFile(const std::string &preset) = 0;
    virtual void showInformation(const std::string &text) = 0;
    virtual void showError(const std::string &text) = 0;
    // Shows why a save was refused over a head in another form and asks whether to put a block
    // in front of it and save.
    virtual bool offerBlockInFront(const std::string &refusal) = 0;
    enum class UnsavedChanges { save, discard, cancel };
    virtual UnsavedChanges askAboutUnsavedChanges(const std::string &unitName) = 0;
    // Shows that the unit just opened was being saved when Quillmark stopped and asks whether
    // to put its old content back now.
    virtual bool offerPutBack(const std::string &report) = 0;
};

// The texts of the About box.
struct AboutTexts {
    std::string copyright;
    std::string email;
    std::string comments;
    std::string productName;
    std::string version;
};

// What the window does, apart from how it is drawn: the editing state and the commands on it,
// the unsaved changes, the title, the status and the recent units.
class WindowModel {
public:
    WindowModel(WindowView &view, std::function<std::string()> settingsPath);

    quill::EditingState &state() { return state_; }
    const quill::EditingState &state() const { return state_; }

    // The text the change-log editor shows: the change log, or after a save the whole saved
    // unit, for review (savedUnitView).
    const std::string &editorText() const;
    // Takes the editor's text, as the user left it, into what it shows.
    void takeEditorText(std::string text);
    // The saved unit the editor shows after a save, until the next entry or open; none before.
    const std::optional<quill::SavedUnitView> &savedUnitView() const { return savedView_; }

    // The empty form with the stored company; the window shows it.
    void startUp();

    // "Open Unit": the unsaved changes settled, the file the user picks.
    void open();
    // Opens the unit at `path`, as "Open Unit" does once it is chosen: a unit that cannot be
    // read leaves the one open before, fields and all.
    void openUnit(const std::string &path);
    // Opens `path` once the unsaved changes of the unit open are settled (a drop, a start).
    void openUnitAsked(const std::string &path);
    void openRecent(const std::string &path);
    void addComment();
    bool save();
    // Before the window closes: false when the user keeps the unsaved changes.
    bool mayClose() { return settleUnsavedChanges(); }

    // An edit of a field that makes the block, or of the change log.
    void markModified();
    bool isModified() const { return modified_; }
    bool hasUnit() const { return !state_.unitPath.empty(); }

    // "Pascal Quillmark", or "<file name>[*] - Pascal Quillmark" with an open unit: "[*]" is
    // where an unsaved change shows.
    std::string titleTemplate() const;
    // The title with "[*]" shown as "*" or left out.
    std::string title() const;
    const Status &status() const { return status_; }

    std::vector<std::string> recentUnits() const { return recent_.paths(); }
    // "&1 <path>" to "&8 <path>", a "&" of the path doubled.
    static std::string recentMenuText(std::size_t index, const std::string &path);

    AboutTexts aboutTexts(const std::string &version) const;

private:
    // Asks whether to save unsaved changes before they would be dropped. False when they stay.
    bool settleUnsavedChanges();
    quill::NewBlockFields readTeamSettings(const std::string &path);
    // Takes the controls into the state, runs the operation and shows the state again, also when
    // it stops half way. True when the operation ran to its end.
    bool runCommand(const std::function<void()> &operation, StatusKind failure);
    void setStatus(StatusKind kind, const std::string &text);
    void setStatus(StatusKind kind);
    std::string withNotices(const std::string &text) const;
    quill::ShortDateFormat entryDateFormat();

    WindowView &view_;
    std::function<std::string()> settingsPath_;
    quill::EditingState state_;
    // The whole saved unit the editor shows after a save (saved_unit_view.h).
    std::optional<quill::SavedUnitView> savedView_;
    RecentUnits recent_;
    bool modified_ = false;
    Status status_;
    std::string lastChosenUnit_;
    // From the team's settings file of the open unit's tree, when it sets them.
    std::optional<std::string> teamDateFormat_;
    std::optional<std::string> teamCodePage_;
    std::vector<quill::Message> settingsWarnings_;
};

}  // namespace window_model
