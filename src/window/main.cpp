#include "main.h"

#include "AboutUnit.h"
#include "adopt.h"
#include "application_setup.h"
#include "changelog_entry.h"
#include "command_guard.h"
#include "company_setting.h"
#include "document_disposal.h"
#include "locale_date_format.h"
#include "memo_layout.h"
#include "quill_error.h"
#include "ui_main.h"
#include "unit_reader.h"
#include "unit_writer.h"
#include "user_dialogs.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The client area the form was laid out for, below the menu and above the status bar; Memo1
// and edtComm keep their distance to its right and bottom edges when the window is resized.
constexpr QSize designedClientArea{701, 578};
constexpr QPoint designedPosition{418, 172};
// The window's outer size as designed, frame and title bar included.
constexpr QSize designedFrameSize{717, 656};
// The change-log editor keeps at least this many lines on screen when the window shrinks.
constexpr int memoMinimumLines = 4;
constexpr int statusBarHeight = 19;
constexpr int formFontPixels = 11;
constexpr int titleFontPixels = 24;
constexpr QSize programIconSize{32, 32};

// QTextDocument takes a few microseconds for every line it is given, whatever the line's length:
// a change log this small is shown in one go, a larger one (a whole saved unit) in slices.
constexpr std::size_t memoAtOnceBytes = 2 * 1024 * 1024;
constexpr std::ptrdiff_t memoAtOnceLines = 100'000;
// A piece of the change log handed to the editor in one call: whole lines, at most this many
// of them, or the first line break past this many bytes. The event loop runs between slices
// of pieces; a slice stops adding pieces once it has taken this long.
constexpr int memoPieceLines = 250;
constexpr std::size_t memoPieceBytes = 16 * 1024;
constexpr qint64 memoSliceMs = 20;
// No block of the editor has changed since it showed its bytes.
constexpr int noChange = std::numeric_limits<int>::max();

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

QRect grownBy(const QRect &design, QSize growth)
{
    return QRect(design.topLeft(), QSize(std::max(design.width() + growth.width(), 0),
                                         std::max(design.height() + growth.height(), 0)));
}

// The editor shows lines separated by "\n" where the core has CR LF; done in place, since the
// text may be a whole saved unit of hundreds of megabytes.
void dropCarriageReturnsBeforeLineFeeds(QString &text)
{
    QChar *begin = text.data();
    QChar *const end = begin + text.size();
    QChar *out = begin;
    for (const QChar *in = begin; in != end; ++in) {
        if (*in == u'\r' && in + 1 != end && in[1] == u'\n')
            continue;
        *out++ = *in;
    }
    text.truncate(out - begin);
}

bool showsAtOnce(std::string_view text)
{
    return text.size() < memoAtOnceBytes
           && std::count(text.begin(), text.end(), '\n') < memoAtOnceLines;
}

// Where a piece of the editor's bytes that starts at `from` ends: just past a line break, so
// that no CR LF pair and no character is cut in two; the text's end when no break follows.
// A line is never cut, however long it is.
std::size_t pieceEnd(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    for (int line = 0; line < memoPieceLines && end - from < memoPieceBytes; ++line) {
        const std::size_t lineFeed = text.find('\n', end);
        if (lineFeed == std::string_view::npos)
            return text.size();
        end = lineFeed + 1;
    }
    return end;
}

// Characters that the editor takes as the end of a paragraph when text is put in, or that the
// take-back turns into a line break, other than the text's own line separator: a text holding
// one has lines other than the ones that separator makes.
bool breaksLinesOfItsOwn(QStringView text, QChar separator)
{
    return std::any_of(text.begin(), text.end(), [separator](QChar c) {
        return c != separator
               && (c == u'\r' || c == u'\n' || c == QChar::LineSeparator
                   || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1));
    });
}

std::size_t lineCount(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TForm1::TForm1(UserDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), dialogs(dialogs)
{
    ui->setupUi(this);
    documentDisposal = new DocumentDisposal(this);
    MemoDocumentLayout::install(ui->Memo1);
    connectMemoDocument();
    setFont(formFont(formFontPixels));
    ui->Label1->setFont(formFont(titleFontPixels));
    // Labels grow to their text where the desktop's font needs more room than designed.
    for (QLabel *label : ui->centralwidget->findChildren<QLabel *>())
        label->resize(label->size().expandedTo(label->sizeHint()));
    for (QLineEdit *edit : {ui->edtProj, ui->edtYear, ui->edtComp, ui->edtComm})
        edit->setMaxLength(std::numeric_limits<int>::max());

    memoFillTimer = new QTimer(this);
    memoFillTimer->setInterval(0);
    connect(memoFillTimer, &QTimer::timeout, this, &TForm1::fillMemoSlice);

    statusPanel = new QLabel(ui->StatusBar1);
    statusPanel->setObjectName(QStringLiteral("statusPanel"));
    ui->StatusBar1->addWidget(statusPanel, 1);
    ui->StatusBar1->setFixedHeight(statusBarHeight);

    memoDesign = ui->Memo1->geometry();
    pickerDesign = ui->DateTimePicker1->geometry();
    commentDesign = ui->edtComm->geometry();
    applyLocale();
    placeOnScreen();

    connectHandlers();
    FormCreate();
    ui->edtProj->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::setLocaleSource(std::function<QLocale()> source)
{
    localeSource = std::move(source);
    applyLocale();
}

void TForm1::connectHandlers()
{
    connect(ui->btnOpen, &QPushButton::clicked, this, &TForm1::btnOpenClick);
    connect(ui->btnAddComm, &QPushButton::clicked, this, &TForm1::btnAddCommClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
    connect(ui->Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(ui->About1, &QAction::triggered, this, &TForm1::About1Click);

    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            &TForm1::btnOpenClick);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &TForm1::btnSaveClick);
    // A window manager closes the window on Alt+F4 itself; without one, the window does.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated,
            this, &QWidget::close);
}

void TForm1::FormCreate()
{
    state.Memo1.clear();
    state.edtProj.clear();
    state.edtYear.clear();
    state.edtComp.clear();
    state.edtComm.clear();
    state.DateTimePicker1 = quill::localToday();
    state.HeaderLines.clear();
    runGuarded(dialogs, this, [this] { quill::LoadCompany(state, quill::companySettingsPath()); });

    // The stored company was written in the encoding of the unit last saved; no unit is open
    // yet to say which, so its own bytes decide.
    showText(ui->edtComp, shownComp, state.edtComp, UnitTextCodec::forBytes({state.edtComp}));
    showState();
}

void TForm1::FormClose()
{
    // A closed window shows nothing: the rest of a change log being filled in is left out.
    memoFillTimer->stop();
    state.HeaderLines.clear();
    emit formClosed();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        applyLocale();
    QMainWindow::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const QSize growth = ui->centralwidget->size() - designedClientArea;
    ui->Memo1->setGeometry(grownBy(memoDesign, growth));
    ui->edtComm->setGeometry(grownBy(commentDesign, QSize(growth.width(), 0)));
}

void TForm1::applyLocale()
{
    const QLocale locale = localeSource();
    QDateEdit *picker = ui->DateTimePicker1;
    picker->setLocale(locale);
    picker->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
    // A long short format (month names) widens the picker into the free room on its right.
    picker->resize(std::max(pickerDesign.width(), picker->sizeHint().width()),
                   pickerDesign.height());
    setMinimumSize(smallestReachableSize());
}

QSize TForm1::smallestReachableSize() const
{
    // Every control keeps its place; only Memo1 and edtComm shrink with the window, so the
    // window must hold the fixed controls whole and some lines of the editor.
    int right = 0;
    for (const QWidget *control : ui->centralwidget->findChildren<QWidget *>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (control != ui->Memo1 && control != ui->edtComm)
            right = std::max(right, control->geometry().right() + 1);
    }
    const int margin = designedClientArea.width() - (memoDesign.x() + memoDesign.width());
    const int bottomMargin = designedClientArea.height() - (memoDesign.y() + memoDesign.height());
    const int memoHeight = ui->Memo1->fontMetrics().lineSpacing() * memoMinimumLines
                           + 2 * ui->Memo1->frameWidth();
    const int centralHeight = memoDesign.y() + memoHeight + bottomMargin;
    return QSize(right + margin,
                 ui->MainMenu1->sizeHint().height() + centralHeight + statusBarHeight);
}

void TForm1::placeOnScreen()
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
    const QSize size = designedSize.boundedTo(available.size() - frame).expandedTo(minimumSize());
    const QSize outer = size + frame;
    const int x = std::max(available.left(),
                           std::min(designedPosition.x(), available.right() + 1 - outer.width()));
    const int y = std::max(available.top(), std::min(designedPosition.y(),
                                                     available.bottom() + 1 - outer.height()));
    resize(size);
    move(x, y);
}

void TForm1::btnOpenClick()
{
    const std::optional<QString> chosen = dialogs.chooseUnitFile(this, lastChosenUnit);
    if (!chosen) {
        dialogs.showInformation(this, QStringLiteral("Open file was cancelled"));
        return;
    }
    lastChosenUnit = *chosen;

    runGuarded(dialogs, this, [this, &chosen] {
        // Fields the unit does not provide keep what the user typed into them.
        takeWidgets(Taking::Lenient);
        // Only the fields matter afterwards; the editor may hold a whole saved unit.
        quill::EditingState before;
        before.edtProj = state.edtProj;
        before.edtYear = state.edtYear;
        before.edtComp = state.edtComp;
        before.edtComm = state.edtComm;
        auto showAfterwards = qScopeGuard([this, &before] {
            adoptEncodingOfReadUnit(before);
            showState();
        });
        // A unit that cannot be read leaves the one open before open, fields and all.
        const std::optional<quill::ForeignHeadLine> foreignBefore = state.foreignHead;
        quill::openUnit(state, QFile::encodeName(*chosen).toStdString());
        showHeadForm(foreignBefore);
    });
}

void TForm1::showHeadForm(const std::optional<quill::ForeignHeadLine> &foreignBefore)
{
    // Opening a unit leaves the status alone, except to say that this one's head is in another
    // form, or that the unit said to be so is no longer open.
    if (state.foreignHead)
        state.statusText = quill::foreignHeadStatusText(*state.foreignHead);
    else if (foreignBefore && state.statusText == quill::foreignHeadStatusText(*foreignBefore))
        state.statusText.clear();
}

void TForm1::btnAddCommClick()
{
    runCommand([this] {
        quill::addChangeLogEntry(state, shortDateFormatFor(localeSource(), codec));
    });
}

void TForm1::btnSaveClick()
{
    runCommand([this] {
        try {
            quill::SaveUnit(state, quill::companySettingsPath());
        } catch (const quill::Refusal &refusal) {
            if (refusal.kind != quill::RefusalKind::foreignHead)
                throw;
            // Nothing was written; the way out is offered at once: a block of the tool's own in
            // front of the unit's header, which stays below it as it is, then the save.
            if (!dialogs.offerBlockInFront(this, QString::fromUtf8(refusal.what())))
                return;
            quill::adoptOpenUnit(state);
            quill::SaveUnit(state, quill::companySettingsPath());
        }
    });
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::About1Click()
{
    if (!AboutBox)
        return;
    AboutBox->Copyright->setText(QStringLiteral("Copyright (c) 2026 Quillmark developers"));
    AboutBox->Email->setText(QStringLiteral("quillmark@example.org"));
    AboutBox->Comments->setText(QStringLiteral("Copyright/ID block comment tool"));
    AboutBox->ProductName->setText(QStringLiteral("Quillmark"));
    AboutBox->Version->setText(QString());
    AboutBox->ProgramIcon->setPixmap(QGuiApplication::windowIcon().pixmap(programIconSize));
    AboutBox->exec();
}

void TForm1::runCommand(const std::function<void()> &operation)
{
    runGuarded(dialogs, this, [this, &operation] {
        takeWidgets(Taking::Strict);
        auto showAfterwards = qScopeGuard([this] { showState(); });
        operation();
    });
}

void TForm1::takeWidgets(Taking taking)
{
    if (takeText(ui->edtProj->text(), shownProj, taking))
        state.edtProj = shownProj.bytes;
    if (takeText(ui->edtYear->text(), shownYear, taking))
        state.edtYear = shownYear.bytes;
    if (takeText(ui->edtComp->text(), shownComp, taking))
        state.edtComp = shownComp.bytes;
    if (takeText(ui->edtComm->text(), shownComm, taking))
        state.edtComm = shownComm.bytes;
    // The editor's text is taken only when the user changed it since it was shown: a copy and
    // a re-encoding of a whole saved unit on every command would cost more than the command.
    QTextDocument *memoDocument = ui->Memo1->document();
    if (memoDocument->isModified()) {
        bool linesTracked = false;
        std::optional<std::string> taken;
        try {
            taken = splicedMemoBytes(linesTracked);
            if (!taken)
                taken = wholeMemoBytes(linesTracked);
        } catch (const quill::QuillError &) {
            if (taking == Taking::Strict)
                throw;
        }
        if (taken) {
            shownMemoBytes = std::move(*taken);
            state.Memo1.setText(shownMemoBytes);
            memoDocument->setModified(false);
            // Half a text in the editor has no lines to stand for.
            restartMemoTracking(linesTracked && !memoFillTimer->isActive());
        }
    }
    state.DateTimePicker1 = toCalendarDate(ui->DateTimePicker1->date());
}

std::optional<std::string> TForm1::splicedMemoBytes(bool &linesTracked) const
{
    const QTextDocument *document = ui->Memo1->document();
    const int blocks = document->blockCount();
    const int atStart = memoUnchangedAtStart;
    const int atEnd = memoUnchangedAtEnd;
    if (!memoLinesTracked || atStart == noChange || atEnd == noChange
        || qint64(atStart) + atEnd >= blocks)
        return std::nullopt;

    // Line `atStart` of the bytes starts at `changedFrom`; the last `atEnd` lines at
    // `unchangedFrom`, past the CR LF that ends the last changed line.
    const std::string_view bytes(shownMemoBytes);
    std::size_t changedFrom = 0;
    for (int line = 0; line < atStart; ++line) {
        const std::size_t lineFeed = bytes.find('\n', changedFrom);
        if (lineFeed == std::string_view::npos)
            return std::nullopt;
        changedFrom = lineFeed + 1;
    }
    std::size_t unchangedFrom = bytes.size();
    std::size_t searchBefore = bytes.size();
    for (int line = 0; line < atEnd; ++line) {
        const std::size_t lineFeed =
            searchBefore == 0 ? std::string_view::npos : bytes.rfind('\n', searchBefore - 1);
        if (lineFeed == std::string_view::npos || lineFeed < changedFrom)
            return std::nullopt;
        unchangedFrom = lineFeed + 1;
        searchBefore = lineFeed;
    }

    // The changed blocks as the whole raw text holds them, paragraph separators between.
    QString changed;
    QTextBlock block = document->findBlockByNumber(atStart);
    for (int number = atStart; number < blocks - atEnd; ++number, block = block.next()) {
        if (number != atStart)
            changed += QChar::ParagraphSeparator;
        changed += block.text();
    }
    const std::string changedBytes = codec.encode(memoTextFromDisplay(changed));
    linesTracked = !breaksLinesOfItsOwn(changed, QChar::ParagraphSeparator);

    std::string spliced;
    spliced.reserve(changedFrom + changedBytes.size() + 2 + (bytes.size() - unchangedFrom));
    spliced.append(bytes.substr(0, changedFrom));
    spliced.append(changedBytes);
    if (atEnd > 0)
        spliced.append("\r\n");
    spliced.append(bytes.substr(unchangedFrom));
    return spliced;
}

std::string TForm1::wholeMemoBytes(bool &linesTracked) const
{
    const QString text = ui->Memo1->document()->toRawText();
    std::string bytes = codec.encode(memoTextFromDisplay(text));
    linesTracked = !breaksLinesOfItsOwn(text, QChar::ParagraphSeparator);
    return bytes;
}

void TForm1::memoContentsChange(int position, int /*charsRemoved*/, int charsAdded)
{
    // The blocks before the one the change starts in keep their number; those after the one
    // it ends in keep their number counted from the end. What was removed is gone from both.
    if (fillingMemo || !memoLinesTracked)
        return;
    const QTextDocument *document = ui->Memo1->document();
    const QTextBlock first = document->findBlock(position);
    const QTextBlock last = document->findBlock(position + charsAdded);
    // A change to a text the editor is still being filled with would have to be followed
    // through the pieces yet to come.
    if (memoFillTimer->isActive() || !first.isValid() || !last.isValid()) {
        memoLinesTracked = false;
        return;
    }
    memoUnchangedAtStart = std::min(memoUnchangedAtStart, first.blockNumber());
    memoUnchangedAtEnd = std::min(memoUnchangedAtEnd,
                                  document->blockCount() - 1 - last.blockNumber());
}

void TForm1::restartMemoTracking(bool linesTracked)
{
    memoLinesTracked = linesTracked;
    memoUnchangedAtStart = noChange;
    memoUnchangedAtEnd = noChange;
}

bool TForm1::showsLineForLine(const QString &shown)
{
    return !breaksLinesOfItsOwn(shown, u'\n');
}

void TForm1::endMemoTrackingCheck()
{
    if (memoLinesTracked)
        memoLinesTracked = ui->Memo1->document()->blockCount() == qint64(lineCount(shownMemoBytes));
}

bool TForm1::takeText(const QString &now, ShownText &shown, Taking taking)
{
    if (shown.text && now == *shown.text)
        return false;
    try {
        shown.bytes = codec.encode(now);
    } catch (const quill::QuillError &) {
        if (taking == Taking::Strict)
            throw;
        shown.text.reset();
        return false;
    }
    shown.text = now;
    return true;
}

void TForm1::showState()
{
    showText(ui->edtProj, shownProj, state.edtProj, codec);
    showText(ui->edtYear, shownYear, state.edtYear, codec);
    showText(ui->edtComp, shownComp, state.edtComp, codec);
    showText(ui->edtComm, shownComm, state.edtComm, codec);
    if (state.Memo1.text() != shownMemoBytes)
        showMemo();
    ui->DateTimePicker1->setDate(toQDate(state.DateTimePicker1));
    statusPanel->setText(codec.decode(state.statusText));
}

void TForm1::showText(QLineEdit *edit, ShownText &shown, const std::string &bytes,
                      const UnitTextCodec &textCodec)
{
    if (bytes == shown.bytes)
        return;
    edit->setText(textCodec.decode(bytes));
    shown = {bytes, edit->text()};
}

void TForm1::showMemo()
{
    shownMemoBytes = state.Memo1.text();
    memoFilledBytes = showsAtOnce(shownMemoBytes) ? shownMemoBytes.size()
                                                  : pieceEnd(shownMemoBytes, 0);
    QPlainTextEdit *memo = ui->Memo1;
    replaceMemoDocument();
    if (memoFilledBytes == shownMemoBytes.size()) {
        endMemoFill();
    } else {
        // Half a text must not be edited, nor taken back as the user's text by a command; the
        // commands meanwhile work on the state's bytes, which the editor is being given.
        if (!memoFillTimer->isActive()) {
            memoCursorBeforeFill = memo->viewport()->cursor();
            memo->viewport()->setCursor(Qt::BusyCursor);
        }
        memo->setReadOnly(true);
        memo->document()->setUndoRedoEnabled(false);
        memoFillTimer->start();
    }
    const QString shown = memoDisplayText(0, memoFilledBytes);
    {
        const QScopedValueRollback filling(fillingMemo, true);
        memo->setPlainText(shown);
    }
    memo->document()->setModified(false);
    restartMemoTracking(showsLineForLine(shown));
    if (!memoFillTimer->isActive())
        endMemoTrackingCheck();
}

void TForm1::replaceMemoDocument()
{
    QPlainTextEdit *memo = ui->Memo1;
    QTextDocument *old = memo->document();
    const int cursorWidth = qobject_cast<QPlainTextDocumentLayout *>(old->documentLayout())
                                ->cursorWidth();
    old->disconnect(this);
    MemoDocumentLayout::install(memo);
    // What the editor, the form's font and the window have set on the document it had.
    QTextDocument *fresh = memo->document();
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setIndentWidth(old->indentWidth());
    fresh->setUseDesignMetrics(old->useDesignMetrics());
    fresh->setDefaultCursorMoveStyle(old->defaultCursorMoveStyle());
    fresh->setMaximumBlockCount(old->maximumBlockCount());
    fresh->setUndoRedoEnabled(old->isUndoRedoEnabled());
    qobject_cast<QPlainTextDocumentLayout *>(fresh->documentLayout())
        ->setCursorWidth(cursorWidth);
    connectMemoDocument();
    documentDisposal->dispose(old);
}

void TForm1::connectMemoDocument()
{
    connect(ui->Memo1->document(), &QTextDocument::contentsChange, this,
            &TForm1::memoContentsChange);
}

void TForm1::fillMemoSlice()
{
    QElapsedTimer slice;
    slice.start();
    QTextDocument *document = ui->Memo1->document();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    {
        const QScopedValueRollback filling(fillingMemo, true);
        do {
            const std::size_t to = pieceEnd(shownMemoBytes, memoFilledBytes);
            const QString piece = memoDisplayText(memoFilledBytes, to);
            memoLinesTracked = memoLinesTracked && showsLineForLine(piece);
            end.insertText(piece);
            memoFilledBytes = to;
        } while (memoFilledBytes < shownMemoBytes.size() && slice.elapsed() < memoSliceMs);
        end.endEditBlock();
    }
    document->setModified(false);
    if (memoFilledBytes == shownMemoBytes.size()) {
        endMemoFill();
        endMemoTrackingCheck();
    }
}

void TForm1::endMemoFill()
{
    if (!memoFillTimer->isActive())
        return;
    memoFillTimer->stop();
    QPlainTextEdit *memo = ui->Memo1;
    memo->document()->setUndoRedoEnabled(true);
    memo->setReadOnly(false);
    memo->viewport()->setCursor(memoCursorBeforeFill);
}

QString TForm1::memoDisplayText(std::size_t from, std::size_t to) const
{
    // A piece after the first is decoded from the line break before it on, as it is decoded
    // inside the whole text: a byte-order mark that starts a line stays a character then.
    const std::size_t decodeFrom = from == 0 ? 0 : from - 1;
    const std::string_view bytes(shownMemoBytes);
    QString text = codec.decode(bytes.substr(decodeFrom, to - decodeFrom));
    if (decodeFrom != from)
        text.remove(0, 1);
    dropCarriageReturnsBeforeLineFeeds(text);
    return text;
}

void TForm1::adoptEncodingOfReadUnit(const quill::EditingState &before)
{
    struct Field {
        ShownText &shown;
        const std::string &now;
        const std::string &was;
    };
    const Field fields[] = {
        {shownProj, state.edtProj, before.edtProj},
        {shownYear, state.edtYear, before.edtYear},
        {shownComp, state.edtComp, before.edtComp},
        {shownComm, state.edtComm, before.edtComm},
    };

    std::vector<std::string_view> readBytes{state.Memo1.text()};
    for (const std::string &line : state.HeaderLines.lines())
        readBytes.emplace_back(line);
    // A head in another form stands in the state as the default block: its own line tells.
    if (state.foreignHead)
        readBytes.emplace_back(state.foreignHead->text);
    for (const Field &field : fields) {
        if (field.now != field.was)
            readBytes.emplace_back(field.now);
    }

    const UnitTextCodec unitCodec = UnitTextCodec::forBytes(readBytes);
    if (unitCodec == codec)
        return;
    codec = unitCodec;
    // A field the read left alone was shown in the old encoding: its text on screen stands,
    // to be encoded in the unit's encoding when next taken.
    for (const Field &field : fields) {
        if (field.now == field.was)
            field.shown.text.reset();
    }
    showMemo();
}
