#include "main_window.h"

#include "unit_codec.h"

#include "about_dialog.h"
#include "application_setup.h"
#include "changelog_entry.h"
#include "change_log_editor.h"
#include "command_guard.h"
#include "company_setting.h"
#include "locale_date_format.h"
#include "block_format.h"
#include "ui_main_window.h"
#include "user_dialogs.h"
#include "window_texts.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QSizePolicy>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <climits>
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
    : QMainWindow(parent),
      ui(std::make_unique<Ui::MainWindow>()),
      dialogs(dialogs),
      model(std::make_unique<window_model::WindowModel>(
          static_cast<window_model::WindowView &>(*this),
          [] { return quill::companySettingsPath(); })),
      state(model->state())
{
    // The model's texts read the translations the window's own texts read.
    translateModelTextsWithQt();
    ui->setupUi(this);
    const std::array<QLineEdit *, 4> edits{ui->edtProj, ui->edtYear, ui->edtComp, ui->edtComm};
    for (std::size_t index = 0; index < fields.size(); ++index)
        fields[index] = {edits[index], window_model::editedFields[index], {}};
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
    model->startUp();
    showText(fieldOf(&quill::EditingState::company),
             UnitTextCodec(window_model::encodingOfShownTexts(state)));
    showState();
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
    const auto open = [this] { model->open(); };
    const auto addComment = [this] { model->addComment(); };
    const auto save = [this] { model->save(); };
    connect(ui->btnOpen, &QPushButton::clicked, this, open);
    connect(ui->btnAddComm, &QPushButton::clicked, this, addComment);
    connect(ui->btnSave, &QPushButton::clicked, this, save);
    connect(ui->actionOpen, &QAction::triggered, this, open);
    connect(ui->actionSave, &QAction::triggered, this, save);
    connect(ui->Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ui->About1, &QAction::triggered, this, &MainWindow::about);
    connect(ui->actionManual, &QAction::triggered, this, &MainWindow::showManual);
    // Enter in the comment line adds the entry, as the button beside it does.
    connect(ui->edtComm, &QLineEdit::returnPressed, this, [this] {
        if (ui->btnAddComm->isEnabled())
            model->addComment();
    });
    connect(ui->menuRecent, &QMenu::aboutToShow, this,
            [this] { fillRecentMenu(model->recentUnits()); });

    ui->actionOpen->setShortcut(QKeySequence::Open);
    ui->actionSave->setShortcut(QKeySequence::Save);
    // Not every desktop's key bindings name one for quitting; Ctrl+Q is the common one.
    ui->Exit1->setShortcut(QKeySequence::keyBindings(QKeySequence::Quit)
                               .value(0, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    ui->actionManual->setShortcut(QKeySequence::HelpContents);

    // Edits of the fields that make the block, and of the change log, are the unit's unsaved
    // changes; the comment line and the date are not, until an entry is added.
    const auto markModified = [this] { model->markModified(); };
    for (QLineEdit *field : {ui->edtProj, ui->edtYear, ui->edtComp})
        connect(field, &QLineEdit::textEdited, this, markModified);
    connect(memoEditor, &ChangeLogEditor::edited, this, markModified);
    // A window manager closes the window on Alt+F4 itself; without one, the window does.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated,
            this, &QWidget::close);
}

void MainWindow::finishClosing()
{
    memoEditor->stopFilling();
    state.head.clear();
    emit formClosed();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!model->mayClose()) {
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

void MainWindow::openUnit(const QString &path)
{
    model->openUnit(QFile::encodeName(path).toStdString());
}

void MainWindow::fillRecentMenu(const std::vector<std::string> &paths)
{
    QMenu *menu = ui->menuRecent;
    menu->clear();
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::string &path = paths[index];
        const QString text =
            QString::fromStdString(window_model::WindowModel::recentMenuText(index, path));
        connect(menu->addAction(text), &QAction::triggered, this,
                [this, path] { model->openRecent(path); });
    }
    menu->setEnabled(!paths.empty());
}

void MainWindow::modelChanged()
{
    setWindowTitle(QString::fromStdString(model->titleTemplate()));
    setWindowModified(model->isModified());
    statusPanel->setText(QString::fromStdString(model->status().text));
    const bool unitOpen = model->hasUnit();
    // Save Unit and Add Comment act on an open unit only; before one is open they are off.
    for (QPushButton *button : {ui->btnSave, ui->btnAddComm})
        button->setEnabled(unitOpen);
    ui->actionSave->setEnabled(unitOpen);
    fillRecentMenu(model->recentUnits());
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
    QMetaObject::invokeMethod(this,
                              [this, path = QFile::encodeName(*file).toStdString()] {
                                  model->openUnitAsked(path);
                              },
                              Qt::QueuedConnection);
}

void MainWindow::about()
{
    if (!AboutBox)
        return;
    const window_model::AboutTexts texts =
        model->aboutTexts(QCoreApplication::applicationVersion().toStdString());
    AboutBox->Copyright->setText(QString::fromStdString(texts.copyright));
    AboutBox->Email->setText(QString::fromStdString(texts.email));
    AboutBox->Comments->setText(QString::fromStdString(texts.comments));
    AboutBox->ProductName->setText(QString::fromStdString(texts.productName));
    AboutBox->Version->setText(QString::fromStdString(texts.version));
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

bool MainWindow::runGuarded(const std::function<void()> &command,
                            const std::function<void()> &beforeReport)
{
    return ::runGuarded(dialogs, this, command, beforeReport);
}

quill::ShortDateFormat MainWindow::userDateFormat()
{
    return shortDateFormatFor(localeSource(), codec);
}

void MainWindow::fillDayAndMonthNames(quill::ShortDateFormat &format)
{
    ::fillDayAndMonthNames(format, localeSource(), codec);
}

std::optional<std::string> MainWindow::chooseUnitFile(const std::string &preset)
{
    const std::optional<QString> chosen =
        dialogs.chooseUnitFile(this, QFile::decodeName(QByteArray::fromStdString(preset)));
    if (!chosen)
        return std::nullopt;
    return QFile::encodeName(*chosen).toStdString();
}

void MainWindow::showInformation(const std::string &text)
{
    dialogs.showInformation(this, QString::fromStdString(text));
}

void MainWindow::showError(const std::string &text)
{
    dialogs.showError(this, QString::fromStdString(text));
}

bool MainWindow::offerBlockInFront(const std::string &refusal)
{
    return dialogs.offerBlockInFront(this, QString::fromStdString(refusal));
}

MainWindow::UnsavedChanges MainWindow::askAboutUnsavedChanges(const std::string &unitName)
{
    switch (dialogs.askAboutUnsavedChanges(this, QString::fromStdString(unitName))) {
    case UserDialogs::UnsavedChanges::save:
        return UnsavedChanges::save;
    case UserDialogs::UnsavedChanges::discard:
        return UnsavedChanges::discard;
    case UserDialogs::UnsavedChanges::cancel:
        break;
    }
    return UnsavedChanges::cancel;
}

bool MainWindow::offerPutBack(const std::string &report)
{
    return dialogs.offerPutBack(this, QString::fromStdString(report));
}

void MainWindow::takeControls(Taking taking)
{
    for (FieldView &view : fields) {
        const auto encode = [&](const QString &text) { return codec.encode(text, view.field.line); };
        if (window_model::takeShownText(view.edit->text(), view.shown, taking, encode))
            state.*view.field.text = view.shown.bytes;
    }
    if (memoEditor->takeEdits(taking == Taking::strict))
        model->takeEditorText(memoEditor->bytes());
    state.entryDate = toCalendarDate(ui->DateTimePicker1->date());
}

void MainWindow::showState()
{
    for (FieldView &field : fields)
        showText(field, codec);
    if (model->editorText() != memoEditor->bytes())
        memoEditor->show(model->editorText());
    ui->DateTimePicker1->setDate(toQDate(state.entryDate));
    setSavedBodyApart();
}

void MainWindow::setSavedBodyApart()
{
    // After a save the editor shows the whole unit, but only the block is saved from it: the
    // body, from the unit line on, is shown on the form's face colour, for review.
    QList<QTextEdit::ExtraSelection> apart;
    if (const auto &view = model->savedUnitView()) {
        // The view knows where a read finds the body; the editor has a block for each line.
        const QTextBlock block =
            ui->Memo1->document()->findBlockByNumber(int(std::min<long>(view->bodyStartLine(), INT_MAX)));
        if (block.isValid()) {
            QTextEdit::ExtraSelection body;
            body.cursor = QTextCursor(block);
            body.cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            body.format.setBackground(palette().color(QPalette::Window));
            body.format.setForeground(palette().color(QPalette::PlaceholderText));
            body.format.setProperty(QTextFormat::FullWidthSelection, true);
            apart.append(body);
        }
    }
    ui->Memo1->setExtraSelections(apart);
    ui->Memo1->setToolTip(model->savedUnitView()
                              ? tr("The saved unit, for review: its body is saved as it stands "
                                   "in the file, so edit only the change log here.")
                              : QString());
}

MainWindow::FieldView &MainWindow::fieldOf(std::string quill::EditingState::*text)
{
    return *std::find_if(fields.begin(), fields.end(),
                         [text](const FieldView &view) { return view.field.text == text; });
}

void MainWindow::showText(FieldView &view, const UnitTextCodec &textCodec)
{
    window_model::showShownText(state.*view.field.text, view.shown, [&](const std::string &bytes) {
        view.edit->setText(textCodec.decode(bytes));
        return view.edit->text();
    });
}

void MainWindow::adoptEncodingOfReadUnit(const quill::EditingState &before)
{
    const UnitTextCodec unitCodec(window_model::encodingOfShownTexts(state));
    if (unitCodec == codec)
        return;
    codec = unitCodec;
    window_model::keepTextsTheReadLeftAlone(fields, state, before);
    memoEditor->show(model->editorText());
}
