#include "main_window.h"

#include "unit_codec.h"

#include "about_dialog.h"
#include "adopt.h"
#include "application_setup.h"
#include "changelog_entry.h"
#include "change_log_editor.h"
#include "command_guard.h"
#include "company_setting.h"
#include "locale_date_format.h"
#include "quill_error.h"
#include "recent_units.h"
#include "refusal_text.h"
#include "head_form.h"
#include "block_format.h"
#include "team_settings.h"
#include "ui_main_window.h"
#include "unit_reader.h"
#include "unit_writer.h"
#include "user_dialogs.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSizePolicy>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <limits>

namespace {

// The client area the form was laid out for, below the menu and above the status bar.
constexpr QSize designedClientArea{701, 578};
constexpr QPoint designedPosition{418, 172};
// The window's outer size as designed, frame and title bar included.
constexpr QSize designedFrameSize{717, 656};
// The change-log editor keeps at least this many lines on screen when the window shrinks.
constexpr int memoMinimumLines = 4;
// Room left of and right of a button's caption, as the designed buttons leave it.
constexpr int buttonCaptionPadding = 2;
constexpr int statusBarHeight = 19;
constexpr int formFontPixels = 11;
constexpr int titleFontPixels = 24;
constexpr QSize programIconSize{32, 32};
// The company field shows this many characters of an ordinary name whole.
constexpr int companyCharacters = 40;
// A line edit's frame and the room its style keeps inside it, both sides together.
constexpr int lineEditPadding = 12;
// How many lines of a saved unit's view are searched for its unit line, to set its body apart.
constexpr int savedBlockSearchLimit = 100'000;

// The first local file among what is dragged, or nothing: a unit dropped from a file manager.
std::optional<QString> droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return std::nullopt;
}

QDate toQDate(std::chrono::year_month_day date)
{
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}

std::chrono::year_month_day toCalendarDate(QDate date)
{
    return std::chrono::year_month_day{std::chrono::year{date.year()},
                                       std::chrono::month{unsigned(date.month())},
                                       std::chrono::day{unsigned(date.day())}};
}

}  // namespace

MainWindow::MainWindow(UserDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), dialogs(dialogs)
{
    ui->setupUi(this);
    fields = {{
        {ui->edtProj, &quill::EditingState::project, {}, quill::projectLineNumber},
        {ui->edtYear, &quill::EditingState::year, {}, quill::copyrightLineNumber},
        {ui->edtComp, &quill::EditingState::company, {}, quill::copyrightLineNumber},
        // A new entry goes below the change log's first line.
        {ui->edtComm, &quill::EditingState::comment, {}, quill::copyrightLineNumber + 2},
    }};
    recentUnits = std::make_unique<RecentUnits>([] { return quill::companySettingsPath(); });
    memoEditor = new ChangeLogEditor(ui->Memo1, codec, this);
    setFont(formFont(formFontPixels));
    ui->Label1->setFont(formFont(titleFontPixels));
    // A button keeps its designed width unless its caption needs more (a translation); the
    // style's own minimum would widen every button a little.
    for (QPushButton *button : {ui->btnOpen, ui->btnSave, ui->btnAddComm}) {
        const QString caption = QString(button->text()).remove(u'&');
        // The style's margin and frame around the caption ("Unit speichern" needs them all).
        const QStyle *style = button->style();
        const int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                           + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int captionWidth = button->fontMetrics().horizontalAdvance(caption) + chrome
                                 + 2 * buttonCaptionPadding;
        button->setFixedWidth(std::max(button->minimumWidth(), captionWidth));
    }
    // Columns of a change log line up, as in the IDE the unit comes from.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(formFontPixels + 1);
    ui->Memo1->setFont(fixed);
    // The change log shrinks with the window down to a few lines, whatever the font.
    ui->Memo1->setMinimumHeight(ui->Memo1->fontMetrics().lineSpacing() * memoMinimumLines
                                + 2 * ui->Memo1->frameWidth());
    for (QLineEdit *edit : {ui->edtProj, ui->edtYear, ui->edtComp, ui->edtComm})
        edit->setMaxLength(std::numeric_limits<int>::max());
    // A company of 40 characters shows whole; a longer one scrolls in its field.
    const QMargins margins = ui->edtComp->textMargins();
    ui->edtComp->setFixedWidth(std::max(
        ui->edtComp->minimumWidth(),
        ui->edtComp->fontMetrics().horizontalAdvance(QString(companyCharacters, u'n'))
            + margins.left() + margins.right() + lineEditPadding));
    ui->Memo1->setPlaceholderText(tr("Open a Pascal unit (Ctrl+O) or drop one here"));

    statusPanel = new QLabel(ui->StatusBar1);
    statusPanel->setObjectName(QStringLiteral("statusPanel"));
    // A long status is cut at the window's edge: the window never widens itself for it.
    statusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPanel->setMinimumWidth(0);
    ui->StatusBar1->addWidget(statusPanel, 1);
    ui->StatusBar1->setFixedHeight(statusBarHeight);

    applyLocale();
    placeOnScreen();

    connectHandlers();
    setAcceptDrops(true);
    for (QWidget *target : std::initializer_list<QWidget *>{ui->edtProj, ui->edtYear, ui->edtComp,
                                                            ui->edtComm, ui->Memo1->viewport()})
        watchDrops(target);
    startUp();
    fillRecentMenu();
    ui->edtProj->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::setLocaleSource(std::function<QLocale()> source)
{
    localeSource = std::move(source);
    applyLocale();
}

void MainWindow::connectHandlers()
{
    connect(ui->btnOpen, &QPushButton::clicked, this, &MainWindow::open);
    connect(ui->btnAddComm, &QPushButton::clicked, this, &MainWindow::addComment);
    connect(ui->btnSave, &QPushButton::clicked, this, &MainWindow::save);
    connect(ui->actionOpen, &QAction::triggered, this, &MainWindow::open);
    connect(ui->actionSave, &QAction::triggered, this, &MainWindow::save);
    connect(ui->Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ui->About1, &QAction::triggered, this, &MainWindow::about);
    connect(ui->actionManual, &QAction::triggered, this, &MainWindow::showManual);
    // Enter in the comment line adds the entry, as the button beside it does.
    connect(ui->edtComm, &QLineEdit::returnPressed, this, [this] {
        if (ui->btnAddComm->isEnabled())
            addComment();
    });
    connect(ui->menuRecent, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);

    ui->actionOpen->setShortcut(QKeySequence::Open);
    ui->actionSave->setShortcut(QKeySequence::Save);
    // Not every desktop's key bindings name one for quitting; Ctrl+Q is the common one.
    ui->Exit1->setShortcut(QKeySequence::keyBindings(QKeySequence::Quit)
                               .value(0, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    ui->actionManual->setShortcut(QKeySequence::HelpContents);

    // Edits of the fields that make the block, and of the change log, are the unit's unsaved
    // changes; the comment line and the date are not, until an entry is added.
    for (QLineEdit *field : {ui->edtProj, ui->edtYear, ui->edtComp})
        connect(field, &QLineEdit::textEdited, this, &MainWindow::markModified);
    connect(memoEditor, &ChangeLogEditor::edited, this, &MainWindow::markModified);
    // A window manager closes the window on Alt+F4 itself; without one, the window does.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated,
            this, &QWidget::close);
}

void MainWindow::startUp()
{
    state.changeLog.clear();
    state.project.clear();
    state.year.clear();
    state.company.clear();
    state.comment.clear();
    state.entryDate = quill::localToday();
    state.head.clear();
    runGuarded(dialogs, this, [this] { quill::loadCompany(state, quill::companySettingsPath()); });

    // The stored company was written in the encoding of the unit last saved; no unit is open
    // yet to say which, so its own bytes decide: UTF-8 when they are, windows-1252 otherwise.
    showText(fieldOf(&quill::EditingState::company),
             UnitTextCodec(quill::encodingOfUnitBytes(state.company, {})));
    showState();
    updateTitle();
    updateCommands();
}

void MainWindow::updateCommands()
{
    const bool unitOpen = !state.unitPath.empty();
    for (QPushButton *button : {ui->btnSave, ui->btnAddComm})
        button->setEnabled(unitOpen);
    ui->actionSave->setEnabled(unitOpen);
}

bool MainWindow::settleUnsavedChanges()
{
    // Fields typed before any unit was opened are no unit's changes; an open keeps them.
    if (!isWindowModified() || state.unitPath.empty())
        return true;
    const QString unit = QFileInfo(QFile::decodeName(QByteArray::fromStdString(state.unitPath)))
                             .fileName();
    switch (dialogs.askAboutUnsavedChanges(this, unit)) {
    case UserDialogs::UnsavedChanges::save:
        return save();
    case UserDialogs::UnsavedChanges::discard:
        return true;
    case UserDialogs::UnsavedChanges::cancel:
        break;
    }
    showStatus(tr("The changes were kept; nothing else was done"));
    return false;
}

void MainWindow::openUnitAsked(const QString &path)
{
    if (settleUnsavedChanges())
        openUnit(path);
}

void MainWindow::finishClosing()
{
    memoEditor->stopFilling();
    state.head.clear();
    emit formClosed();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    finishClosing();
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        applyLocale();
    QMainWindow::changeEvent(event);
}

void MainWindow::applyLocale()
{
    const QLocale locale = localeSource();
    QDateEdit *picker = ui->DateTimePicker1;
    picker->setLocale(locale);
    // A change log keeps for decades: the year shows with its century.
    picker->setDisplayFormat(QString::fromStdString(
        quill::withFourDigitYear(locale.dateFormat(QLocale::ShortFormat).toStdString())));
    // A long short format (month names) widens the picker into the free room on its right;
    // the form shows it at once, not only from the event loop.
    layOutNow();
}

void MainWindow::layOutNow()
{
    layout()->activate();
    ui->centralwidget->layout()->activate();
}

void MainWindow::placeOnScreen()
{
    const QSize designedSize(designedClientArea.width(), ui->MainMenu1->sizeHint().height()
                                                             + designedClientArea.height()
                                                             + statusBarHeight);
    // The frame is known only once the window is shown; the design's own frame stands in.
    const QSize frame = designedFrameSize - designedSize;
    const QScreen *screen = this->screen();
    if (!screen) {
        move(designedPosition);
        resize(designedSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize size =
        designedSize.boundedTo(available.size() - frame).expandedTo(minimumSizeHint());
    const QSize outer = size + frame;
    const int x = std::max(available.left(),
                           std::min(designedPosition.x(), available.right() + 1 - outer.width()));
    const int y = std::max(available.top(), std::min(designedPosition.y(),
                                                     available.bottom() + 1 - outer.height()));
    resize(size);
    move(x, y);
    layOutNow();
}

void MainWindow::open()
{
    if (!settleUnsavedChanges())
        return;
    const std::optional<QString> chosen = dialogs.chooseUnitFile(this, lastChosenUnit);
    if (!chosen) {
        dialogs.showInformation(this, tr("Open file was cancelled"));
        showStatus(tr("Nothing was opened"));
        return;
    }
    openUnit(*chosen);
}

void MainWindow::openUnit(const QString &path)
{
    lastChosenUnit = path;
    showStatus(QString());
    const std::optional<std::string> dateFormatBefore = teamDateFormat;
    const quill::NewBlockFields newBlock = readTeamSettings(path);
    const bool opened = runGuarded(dialogs, this, [this, &path, &newBlock] {
        // Fields the unit does not provide keep what the user typed into them.
        takeWidgets(Taking::Lenient);
        // Only the fields matter afterwards; the editor may hold a whole saved unit.
        quill::EditingState before;
        for (const FieldView &field : fields)
            before.*field.text = state.*field.text;
        auto showAfterwards = qScopeGuard([this, &before] {
            adoptEncodingOfReadUnit(before);
            showState();
        });
        // A unit that cannot be read leaves the one open before open, fields and all; so does
        // one in a tree whose settings name a code page this system does not know.
        const std::string unit = QFile::encodeName(path).toStdString();
        const std::string codePageBefore = state.codePageSetting;
        auto keepCodePage = qScopeGuard([&] { state.codePageSetting = codePageBefore; });
        state.codePageSetting = teamCodePage.value_or("");
        if (!state.codePageSetting.empty() && !unit_text::isKnownCodePage(state.codePageSetting))
            throw unit_text::unknownCodePage(state.codePageSetting);
        // An open only reads: the old content of a save that was stopped goes back only when
        // the user says so (asked before the read, which a unit left part new may fail).
        std::optional<std::string> putBack;
        if (const auto stopped = quill::findInterruptedSave(unit);
            stopped && stopped->kind == quill::InterruptedSave::Kind::oldBytesWaiting
            && dialogs.offerPutBack(this, QString::fromStdString(stopped->text)))
            putBack = quill::putBackInterruptedSave(unit);
        quill::openUnit(state, unit, newBlock);
        keepCodePage.dismiss();
        if (putBack)
            state.notices.insert(state.notices.begin(), *putBack);
    }, [this] { showStatus(tr("Nothing was opened")); });
    if (!opened) {
        teamDateFormat = dateFormatBefore;
        showStatus(tr("Nothing was opened"));
        return;
    }
    setWindowModified(false);
    updateTitle();
    updateCommands();
    // A head in another form is said at once: a save would be refused until it has a block.
    if (state.foreignHead)
        showStatus(withNotices(translatedText(quill::foreignHeadStatusOf(*state.foreignHead))));
    else
        showStatus(withNotices(tr("Opened %1").arg(QDir::toNativeSeparators(path))));
    if (!settingsWarnings.isEmpty())
        showStatus(settingsWarnings.join(u' ') + u' ' + statusPanel->text());
    recentUnits->add(QFileInfo(path).absoluteFilePath());
    fillRecentMenu();
}

void MainWindow::openRecent(const QString &path)
{
    if (!settleUnsavedChanges())
        return;
    if (!QFileInfo::exists(path)) {
        dialogs.showError(this, tr("%1 is no longer there; it was taken off the recent units.")
                                    .arg(QDir::toNativeSeparators(path)));
        recentUnits->remove(path);
        fillRecentMenu();
        showStatus(tr("Nothing was opened"));
        return;
    }
    openUnit(path);
}

void MainWindow::fillRecentMenu()
{
    QMenu *menu = ui->menuRecent;
    menu->clear();
    const QStringList paths = recentUnits->paths();
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const QString &path = paths[index];
        // "&1" to "&8" reach the units from the keyboard; a "&" of the name stays visible.
        const QString text = QStringLiteral("&%1 %2").arg(index + 1).arg(
            QDir::toNativeSeparators(path).replace(u'&', QStringLiteral("&&")));
        connect(menu->addAction(text), &QAction::triggered, this,
                [this, path] { openRecent(path); });
    }
    menu->setEnabled(!paths.isEmpty());
}

void MainWindow::markModified()
{
    setWindowModified(true);
}

void MainWindow::updateTitle()
{
    const QString unit = QFile::decodeName(QByteArray::fromStdString(state.unitPath));
    if (unit.isEmpty()) {
        setWindowTitle(tr("Pascal Quillmark"));
        return;
    }
    //: %1 is the file name of the open unit; [*] is where an unsaved change shows as "*".
    setWindowTitle(tr("%1[*] - Pascal Quillmark").arg(QFileInfo(unit).fileName()));
}

void MainWindow::showStatus(const QString &text)
{
    statusPanel->setText(text);
}

// What the open or save did by itself first (an interrupted save's old content put back) goes
// in front of what the command did.
QString MainWindow::withNotices(const QString &text) const
{
    QString shown;
    for (const std::string &notice : state.notices)
        shown += QString::fromStdString(notice) + u' ';
    return shown + text;
}

void MainWindow::watchDrops(QWidget *target)
{
    target->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!droppedFile(drop->mimeData()))
            break;
        // A file is not inserted as its URL: the window takes it, as it does anywhere else.
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else
            drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const std::optional<QString> file = droppedFile(event->mimeData());
    if (!file)
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: the file manager is not kept waiting on an error box.
    QMetaObject::invokeMethod(this, [this, path = *file] { openUnitAsked(path); },
                              Qt::QueuedConnection);
}

void MainWindow::addComment()
{
    const bool added =
        runCommand([this] { quill::addChangeLogEntry(state, entryDateFormat()); },
                   tr("No entry was added"));
    if (!added)
        return;
    showStatus(tr("Creating your comment!"));
    setWindowModified(true);
}

bool MainWindow::save()
{
    if (state.unitPath.empty())
        return false;
    bool unitSaved = false;
    runCommand([this, &unitSaved] {
        try {
            quill::saveUnitFile(state);
        } catch (const quill::Refusal &refusal) {
            if (refusal.kind != quill::RefusalKind::foreignHead)
                throw;
            // Nothing was written; the way out is offered at once: a block of the tool's own in
            // front of the unit's header, which stays below it as it is, then the save.
            if (!dialogs.offerBlockInFront(this, errorReport(refusal)))
                return;
            quill::adoptOpenUnit(state);
            quill::saveUnitFile(state);
        } catch (const quill::QuillError &) {
            // Named with its path: "File not found" alone does not say which file went.
            const QString unit = QFile::decodeName(QByteArray::fromStdString(state.unitPath));
            if (QFileInfo::exists(unit))
                throw;
            throw quill::QuillError(tr("%1 is no longer there: it was deleted or moved since it "
                                       "was opened. Nothing was written.")
                                        .arg(QDir::toNativeSeparators(unit))
                                        .toStdString());
        }
        unitSaved = true;
        quill::saveCompany(state, quill::companySettingsPath());
    }, tr("Nothing was written"));
    // The unit is saved even when the company cannot be stored afterwards.
    if (!unitSaved) {
        showStatus(tr("Nothing was written"));
        return false;
    }
    showStatus(withNotices(tr("Saving your Copyright/ID block comment")));
    setWindowModified(false);
    return true;
}

void MainWindow::about()
{
    if (!AboutBox)
        return;
    AboutBox->Copyright->setText(tr("Copyright (c) 2026 Quillmark developers"));
    AboutBox->Email->setText(QStringLiteral("quillmark@example.org"));
    AboutBox->Comments->setText(tr("Copyright/ID block comment tool"));
    AboutBox->ProductName->setText(QStringLiteral("Quillmark"));
    AboutBox->Version->setText(tr("Version %1").arg(QCoreApplication::applicationVersion()));
    AboutBox->ProgramIcon->setPixmap(QGuiApplication::windowIcon().pixmap(programIconSize));
    AboutBox->exec();
}

void MainWindow::showManual()
{
    const QUrl manual = userManualUrl();
    if (manual.isEmpty() || !dialogs.showManual(this, manual))
        dialogs.showError(this, tr("The user's manual (README.md) was not found beside the "
                                   "program or in its documentation folder."));
}

bool MainWindow::runCommand(const std::function<void()> &operation, const QString &failureStatus)
{
    // The status shows this command's outcome, already while its error report is up: never
    // what an earlier command did.
    return runGuarded(
        dialogs, this,
        [this, &operation] {
            takeWidgets(Taking::Strict);
            auto showAfterwards = qScopeGuard([this] { showState(); });
            operation();
        },
        [this, &failureStatus] { showStatus(failureStatus); });
}

quill::NewBlockFields MainWindow::readTeamSettings(const QString &path)
{
    quill::NewBlockFields newBlock;
    settingsWarnings.clear();
    teamDateFormat.reset();
    teamCodePage.reset();
    quill::TeamSettings settings;
    const quill::SettingsFile *file = nullptr;
    const bool read = runGuarded(dialogs, this, [&] {
        file = settings.forUnit(QFile::encodeName(path).toStdString());
    });
    for (const std::string &warning : settings.warnings())
        settingsWarnings.append(QString::fromStdString(warning));
    if (!read || !file)
        return newBlock;
    newBlock.project = file->project;
    newBlock.company = file->company;
    // The team's fields are text, put into the unit in its own encoding.
    static const unit_text::UnitFieldEncoder encoder;
    newBlock.encoder = &encoder;
    teamDateFormat = file->dateFormat;
    teamCodePage = file->encoding;
    return newBlock;
}

quill::ShortDateFormat MainWindow::entryDateFormat() const
{
    if (!teamDateFormat) {
        quill::ShortDateFormat format = shortDateFormatFor(localeSource(), codec);
        format.pattern = quill::withFourDigitYear(format.pattern);
        return format;
    }
    // The team's pattern as written: "/" is a slash there (the format's own separator), and
    // names come from the locale.
    quill::ShortDateFormat format;
    format.pattern = *teamDateFormat;
    if (quill::showsDayOrMonthNames(format.pattern))
        fillDayAndMonthNames(format, localeSource(), codec);
    return format;
}

void MainWindow::takeWidgets(Taking taking)
{
    for (FieldView &field : fields) {
        if (takeText(field.edit->text(), field.shown, taking, field.line))
            state.*field.text = field.shown.bytes;
    }
    if (memoEditor->takeEdits(taking == Taking::Strict))
        state.changeLog.setText(memoEditor->bytes());
    state.entryDate = toCalendarDate(ui->DateTimePicker1->date());
}

bool MainWindow::takeText(const QString &now, ShownText &shown, Taking taking, long line)
{
    if (shown.text && now == *shown.text)
        return false;
    try {
        shown.bytes = codec.encode(now, line);
    } catch (const quill::QuillError &) {
        if (taking == Taking::Strict)
            throw;
        shown.text.reset();
        return false;
    }
    shown.text = now;
    return true;
}

void MainWindow::showState()
{
    for (FieldView &field : fields)
        showText(field, codec);
    if (state.changeLog.text() != memoEditor->bytes())
        memoEditor->show(state.changeLog.text());
    ui->DateTimePicker1->setDate(toQDate(state.entryDate));
    setSavedBodyApart();
}

void MainWindow::setSavedBodyApart()
{
    // After a save the editor shows the whole unit, but only the block is saved from it: the
    // body, from the unit line on, is shown on the form's face colour, for review.
    QList<QTextEdit::ExtraSelection> apart;
    if (state.showsSavedUnit) {
        // The test looks at ASCII letters and "//" alone, which UTF-8 keeps as they are. A
        // block longer than a change log is likely to be is not searched to its end.
        QTextBlock block = ui->Memo1->document()->begin();
        for (int searched = 0; block.isValid() && searched < savedBlockSearchLimit;
             block = block.next(), ++searched) {
            if (!quill::isUnitLine(block.text().toUtf8().toStdString()))
                continue;
            QTextEdit::ExtraSelection body;
            body.cursor = QTextCursor(block);
            body.cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            body.format.setBackground(palette().color(QPalette::Window));
            body.format.setForeground(palette().color(QPalette::PlaceholderText));
            body.format.setProperty(QTextFormat::FullWidthSelection, true);
            apart.append(body);
            break;
        }
    }
    ui->Memo1->setExtraSelections(apart);
    ui->Memo1->setToolTip(state.showsSavedUnit
                              ? tr("The saved unit, for review: its body is saved as it stands "
                                   "in the file, so edit only the change log here.")
                              : QString());
}

MainWindow::FieldView &MainWindow::fieldOf(std::string quill::EditingState::*text)
{
    return *std::find_if(fields.begin(), fields.end(),
                         [text](const FieldView &field) { return field.text == text; });
}

void MainWindow::showText(FieldView &field, const UnitTextCodec &textCodec)
{
    const std::string &bytes = state.*field.text;
    if (bytes == field.shown.bytes)
        return;
    field.edit->setText(textCodec.decode(bytes));
    field.shown = {bytes, field.edit->text()};
}

void MainWindow::adoptEncodingOfReadUnit(const quill::EditingState &before)
{
    const auto readLeftAlone = [&](const FieldView &field) {
        return state.*field.text == before.*field.text;
    };
    // The core decided the unit's encoding from all its bytes when it read it.
    const UnitTextCodec unitCodec(state.encoding.value_or(quill::UnitEncoding{}));
    if (unitCodec == codec)
        return;
    codec = unitCodec;
    // A field the read left alone was shown in the old encoding: its text on screen stands,
    // to be encoded in the unit's encoding when next taken.
    for (FieldView &field : fields) {
        if (readLeftAlone(field))
            field.shown.text.reset();
    }
    memoEditor->show(state.changeLog.text());
}
