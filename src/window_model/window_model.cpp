#include "window_model.h"

#include "adopt.h"
#include "company_setting.h"
#include "head_form.h"
#include "quill_error.h"
#include "team_settings.h"
#include "unit_codec.h"
#include "unit_path.h"
#include "unit_writer.h"
#include "window_texts.h"

#include <utility>

namespace window_model {
namespace {

// The texts keep the Qt window's context, "MainWindow", written out in each call for lupdate,
// so that both windows read the same translations.
std::string statusText(StatusKind kind)
{
    switch (kind) {
    case StatusKind::nothingOpened:
        return translate("MainWindow", "Nothing was opened");
    case StatusKind::entryAdded:
        return translate("MainWindow", "Creating your comment!");
    case StatusKind::noEntryAdded:
        return translate("MainWindow", "No entry was added");
    case StatusKind::saved:
        return translate("MainWindow", "Saving your Copyright/ID block comment");
    case StatusKind::nothingWritten:
        return translate("MainWindow", "Nothing was written");
    case StatusKind::changesKept:
        return translate("MainWindow", "The changes were kept; nothing else was done");
    case StatusKind::none:
    case StatusKind::opened:
    case StatusKind::foreignHead:
        break;
    }
    return {};
}

// Puts the value back when the scope is left, unless dismissed.
template <typename Value>
class Restore {
public:
    explicit Restore(Value &value) : value_(value), saved_(value) {}
    ~Restore()
    {
        if (armed_)
            value_ = std::move(saved_);
    }
    void dismiss() { armed_ = false; }

private:
    Value &value_;
    Value saved_;
    bool armed_ = true;
};

// Runs `action` when the scope is left, also by an exception.
template <typename Action>
class Finally {
public:
    explicit Finally(Action action) : action_(std::move(action)) {}
    ~Finally() { action_(); }

private:
    Action action_;
};

}  // namespace

WindowModel::WindowModel(WindowView &view, std::function<std::string()> settingsPath)
    : view_(view), settingsPath_(std::move(settingsPath)), recent_(settingsPath_)
{
}

const std::string &WindowModel::editorText() const
{
    return savedView_ ? savedView_->text() : state_.changeLog.text();
}

void WindowModel::takeEditorText(std::string text)
{
    if (savedView_)
        savedView_->setText(std::move(text));
    else
        state_.changeLog.setText(std::move(text));
}

void WindowModel::startUp()
{
    savedView_.reset();
    state_.changeLog.clear();
    state_.project.clear();
    state_.year.clear();
    state_.company.clear();
    state_.comment.clear();
    state_.entryDate = quill::localToday();
    state_.head.clear();
    view_.runGuarded([this] { quill::loadCompany(state_, settingsPath_()); });
    view_.modelChanged();
}

void WindowModel::open()
{
    if (!settleUnsavedChanges())
        return;
    const std::optional<std::string> chosen = view_.chooseUnitFile(lastChosenUnit_);
    if (!chosen) {
        view_.showInformation(translate("MainWindow", "Open file was cancelled"));
        setStatus(StatusKind::nothingOpened);
        return;
    }
    openUnit(*chosen);
}

void WindowModel::openUnitAsked(const std::string &path)
{
    if (settleUnsavedChanges())
        openUnit(path);
}

void WindowModel::openUnit(const std::string &path)
{
    lastChosenUnit_ = path;
    setStatus(StatusKind::none, {});
    const std::optional<std::string> dateFormatBefore = teamDateFormat_;
    const quill::NewBlockFields newBlock = readTeamSettings(path);
    const bool opened = view_.runGuarded([this, &path, &newBlock] {
        // Fields the unit does not provide keep what the user typed into them.
        view_.takeControls(WindowView::Taking::lenient);
        // Only the fields matter afterwards.
        quill::EditingState before;
        before.project = state_.project;
        before.year = state_.year;
        before.company = state_.company;
        before.comment = state_.comment;
        const auto showAfterwards = [this, &before] {
            view_.adoptEncodingOfReadUnit(before);
            view_.showState();
        };
        const Finally<decltype(showAfterwards)> shown(showAfterwards);
        // A unit that cannot be read leaves the one open before open, fields and all; so does
        // one in a tree whose settings name a code page this system does not know.
        Restore<std::string> keepCodePage(state_.codePageSetting);
        state_.codePageSetting = teamCodePage_.value_or("");
        if (!state_.codePageSetting.empty()
            && !unit_text::isKnownCodePage(state_.codePageSetting))
            throw unit_text::unknownCodePage(state_.codePageSetting);
        // An open only reads: the old content of a save that was stopped goes back only when
        // the user says so (asked before the read, which a unit left part new may fail).
        std::optional<quill::Message> putBack;
        if (const auto stopped = quill::findInterruptedSave(path);
            stopped && stopped->kind == quill::InterruptedSave::Kind::oldBytesWaiting
            && view_.offerPutBack(translatedText(stopped->message)))
            putBack = quill::putBackInterruptedSave(path);
        quill::openUnit(state_, path, newBlock);
        // The editor shows the change log the open read.
        savedView_.reset();
        keepCodePage.dismiss();
        if (putBack)
            state_.notices.insert(state_.notices.begin(), *putBack);
    }, [this] { setStatus(StatusKind::nothingOpened); });
    if (!opened) {
        teamDateFormat_ = dateFormatBefore;
        setStatus(StatusKind::nothingOpened);
        return;
    }
    modified_ = false;
    // A head in another form is said at once: a save would be refused until it has a block.
    Status outcome;
    if (state_.foreignHead)
        outcome = {StatusKind::foreignHead,
                   withNotices(translatedText(quill::foreignHeadStatusOf(*state_.foreignHead)))};
    else
        outcome = {StatusKind::opened,
                   withNotices(withArgument(translate("MainWindow", "Opened %1"),
                                            displayPath(path)))};
    for (auto warning = settingsWarnings_.rbegin(); warning != settingsWarnings_.rend();
         ++warning)
        outcome.text = translatedText(*warning) + ' ' + outcome.text;
    recent_.add(absoluteUnitPath(path));
    setStatus(outcome.kind, outcome.text);
}

void WindowModel::openRecent(const std::string &path)
{
    if (!settleUnsavedChanges())
        return;
    if (!unitExists(path)) {
        view_.showError(withArgument(
            translate("MainWindow", "%1 is no longer there; it was taken off the recent units."),
            displayPath(path)));
        recent_.remove(path);
        setStatus(StatusKind::nothingOpened);
        return;
    }
    openUnit(path);
}

void WindowModel::addComment()
{
    const bool added = runCommand(
        [this] { quill::addChangeLogEntry(state_, entryDateFormat(), &savedView_); },
        StatusKind::noEntryAdded);
    if (!added)
        return;
    modified_ = true;
    setStatus(StatusKind::entryAdded);
}

bool WindowModel::save()
{
    if (!hasUnit())
        return false;
    bool unitSaved = false;
    runCommand([this, &unitSaved] {
        try {
            quill::saveUnitFile(state_, &savedView_);
        } catch (const quill::Refusal &refusal) {
            if (refusal.kind != quill::RefusalKind::foreignHead)
                throw;
            // Nothing was written; the way out is offered at once: a block of the tool's own in
            // front of the unit's header, which stays below it as it is, then the save.
            if (!view_.offerBlockInFront(errorReport(refusal)))
                return;
            quill::adoptOpenUnit(state_);
            quill::saveUnitFile(state_, &savedView_);
        } catch (const quill::QuillError &) {
            // Named with its path: "File not found" alone does not say which file went.
            if (unitExists(state_.unitPath))
                throw;
            throw quill::QuillError(withArgument(
                translate("MainWindow", "%1 is no longer there: it was deleted or moved since it "
                                       "was opened. Nothing was written."),
                displayPath(state_.unitPath)));
        }
        unitSaved = true;
        quill::saveCompany(state_, settingsPath_());
    }, StatusKind::nothingWritten);
    // The unit is saved even when the company cannot be stored afterwards.
    if (!unitSaved) {
        setStatus(StatusKind::nothingWritten);
        return false;
    }
    modified_ = false;
    setStatus(StatusKind::saved, withNotices(statusText(StatusKind::saved)));
    return true;
}

void WindowModel::markModified()
{
    if (modified_)
        return;
    modified_ = true;
    view_.modelChanged();
}

std::string WindowModel::titleTemplate() const
{
    if (!hasUnit())
        return translate("MainWindow", "Pascal Quillmark");
    //: %1 is the file name of the open unit; [*] is where an unsaved change shows as "*".
    return withArgument(translate("MainWindow", "%1[*] - Pascal Quillmark"),
                        fileNameOf(state_.unitPath));
}

std::string WindowModel::title() const
{
    std::string title = titleTemplate();
    constexpr std::string_view placeholder = "[*]";
    if (const auto at = title.find(placeholder); at != std::string::npos)
        title.replace(at, placeholder.size(), modified_ ? "*" : "");
    return title;
}

std::string WindowModel::recentMenuText(std::size_t index, const std::string &path)
{
    std::string text = "&" + std::to_string(index + 1) + ' ';
    for (const char c : displayPath(path)) {
        if (c == '&')
            text += '&';
        text += c;
    }
    return text;
}

AboutTexts WindowModel::aboutTexts(const std::string &version) const
{
    return {translate("MainWindow", "Copyright (c) 2026 Quillmark developers"),
            "quillmark@example.org", translate("MainWindow", "Copyright/ID block comment tool"),
            "Quillmark", withArgument(translate("MainWindow", "Version %1"), version)};
}

bool WindowModel::settleUnsavedChanges()
{
    // Fields typed before any unit was opened are no unit's changes; an open keeps them.
    if (!modified_ || !hasUnit())
        return true;
    switch (view_.askAboutUnsavedChanges(fileNameOf(state_.unitPath))) {
    case WindowView::UnsavedChanges::save:
        return save();
    case WindowView::UnsavedChanges::discard:
        return true;
    case WindowView::UnsavedChanges::cancel:
        break;
    }
    setStatus(StatusKind::changesKept);
    return false;
}

quill::NewBlockFields WindowModel::readTeamSettings(const std::string &path)
{
    quill::NewBlockFields newBlock;
    settingsWarnings_.clear();
    teamDateFormat_.reset();
    teamCodePage_.reset();
    quill::TeamSettings settings;
    const quill::SettingsFile *file = nullptr;
    const bool read = view_.runGuarded([&] { file = settings.forUnit(path); });
    settingsWarnings_ = settings.warnings();
    if (!read || !file)
        return newBlock;
    newBlock.project = file->project;
    newBlock.company = file->company;
    // The team's fields are text, put into the unit in its own encoding.
    static const unit_text::UnitFieldEncoder encoder;
    newBlock.encoder = &encoder;
    teamDateFormat_ = file->dateFormat;
    teamCodePage_ = file->encoding;
    return newBlock;
}

quill::ShortDateFormat WindowModel::entryDateFormat()
{
    if (!teamDateFormat_) {
        quill::ShortDateFormat format = view_.userDateFormat();
        format.pattern = quill::withFourDigitYear(format.pattern);
        return format;
    }
    // The team's pattern as written: "/" is a slash there (the format's own separator), and
    // names come from the user's locale.
    quill::ShortDateFormat format;
    format.pattern = *teamDateFormat_;
    if (quill::showsDayOrMonthNames(format.pattern))
        view_.fillDayAndMonthNames(format);
    return format;
}

bool WindowModel::runCommand(const std::function<void()> &operation, StatusKind failure)
{
    // The status shows this command's outcome, already while its error report is up: never
    // what an earlier command did.
    return view_.runGuarded(
        [this, &operation] {
            view_.takeControls(WindowView::Taking::strict);
            const auto showAfterwards = [this] { view_.showState(); };
            const Finally<decltype(showAfterwards)> shown(showAfterwards);
            operation();
        },
        [this, failure] { setStatus(failure); });
}

void WindowModel::setStatus(StatusKind kind, const std::string &text)
{
    status_ = {kind, text};
    view_.modelChanged();
}

void WindowModel::setStatus(StatusKind kind)
{
    setStatus(kind, statusText(kind));
}

// What the open or save did by itself first (an interrupted save's old content put back) goes
// in front of what the command did.
std::string WindowModel::withNotices(const std::string &text) const
{
    std::string shown;
    for (const quill::Message &notice : state_.notices)
        shown += translatedText(notice) + ' ';
    return shown + text;
}

}  // namespace window_model
