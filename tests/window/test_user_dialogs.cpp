/*
 * Opens the application's real modal dialogs and checks how they look and what they return. A
 * dialog call blocks until its dialog closes, so a test first hands answerModal a lambda and then
 * makes the call; the lambda inspects the open dialog and dismisses it with a click, a key or a
 * slot, and the call comes back with the answer. initTestCase fills the temporary folder and unit
 * path that the open dialog tests share. Tests with several ways to answer take them as rows from
 * a _data function of the same name.
 */
#include "application_setup.h"
#include "modal_helper.h"
#include "user_dialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The real dialogs behind the window's seam, answered from inside their own event loop.
class TestUserDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationIsTitledQuillmark();
    void openDialogOffersPascalSourcesThenAllFiles();
    void unsavedChangesAskSaveDiscardOrCancel_data();
    void unsavedChangesAskSaveDiscardOrCancel();
    void openDialogHandsBackTheChosenFile();
    void openDialogCancelledGivesNothing();
    void informationHasNoIconAndOneOkButton_data();
    void informationHasNoIconAndOneOkButton();
    void errorIsCriticalWithOneOkButton();
    void blockInFrontIsAQuestionThatEnterDeclines_data();
    void blockInFrontIsAQuestionThatEnterDeclines();

private:
    // Removed from disk with its contents when the test object is destroyed, so the unit exists
    // for the whole run.
    QTemporaryDir folder;
    QString unitPath;
};

// Qt Test calls this once before the test functions, and a failed check here keeps them from
// running.
void TestUserDialogs::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    unitPath = folder.filePath("Demo.pas");
    // The local QFile flushes and closes when the function returns, so later tests find the
    // complete file. Without the Text flag the CR LF pair goes to disk unchanged.
    QFile unit(unitPath);
    QVERIFY(unit.open(QIODevice::WriteOnly));
    unit.write("unit Demo;\r\n");
}

void TestUserDialogs::applicationIsTitledQuillmark()
{
    QCOMPARE(QCoreApplication::applicationName(), QString("Quillmark"));
    QCOMPARE(messageCaption(), QString("Quillmark"));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("org.example.quillmark"));
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    // List comparison covers order as well as content: a missing, extra or misplaced size fails.
    QCOMPARE(icon.availableSizes(),
             QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64),
                           QSize(128, 128), QSize(256, 256)}));
}

void TestUserDialogs::openDialogOffersPascalSourcesThenAllFiles()
{
    // A failed QCOMPARE inside the lambda leaves just the lambda, and a lambda that never ran
    // reports nothing. The flag is set after the last check, so the test function can tell that
    // all of them were reached and held.
    bool checked = false;
    answerModal<QFileDialog>([&](QFileDialog *dialog) {
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->nameFilters(),
                 QStringList({"Pascal sources (*.pas *.pp *.p *.inc *.dpr *.lpr *.dpk)",
                              "All files (*)"}));
        QCOMPARE(dialog->selectedNameFilter(), dialog->nameFilters().constFirst());
        // It starts in the folder of the unit chosen last.
        QCOMPARE(dialog->directory().absolutePath(), QFileInfo(unitPath).absolutePath());
        // No title of its own: the toolkit's plain one for an open dialog.
        QCOMPARE(dialog->windowTitle(), QString("Open"));
        // The path passed to chooseUnitFile must already be selected; opening its folder is not
        // enough.
        QCOMPARE(dialog->selectedFiles(), QStringList{unitPath});
        checked = true;
        // Ends the dialog's event loop so that chooseUnitFile can return. Its result is left to
        // the two later tests that choose and cancel.
        dialog->reject();
    });
    QtUserDialogs().chooseUnitFile(nullptr, unitPath);
    QVERIFY(checked);
}

void TestUserDialogs::unsavedChangesAskSaveDiscardOrCancel_data()
{
    // The enums travel as int and are cast back in the test. 0 is free as a marker because the
    // three buttons have nonzero values.
    QTest::addColumn<int>("button");  // 0: Escape is pressed
    QTest::addColumn<int>("answer");
    using Answer = UserDialogs::UnsavedChanges;
    QTest::newRow("Save") << int(QMessageBox::Save) << int(Answer::save);
    QTest::newRow("Discard") << int(QMessageBox::Discard) << int(Answer::discard);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << int(Answer::cancel);
    QTest::newRow("Escape") << 0 << int(Answer::cancel);
}

void TestUserDialogs::unsavedChangesAskSaveDiscardOrCancel()
{
    QFETCH(int, button);
    QFETCH(int, answer);
    bool checked = false;
    QWidget parent;
    answerModal<QMessageBox>([&](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), QString("Quillmark"));
        QCOMPARE(box->text(),
                 QString("Demo.pas has changes that are not saved. Save them first?"));
        QCOMPARE(box->standardButtons(),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // The default button is the one Enter presses, so Enter means Save here.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
        // A dialog has no minimise or maximise button.
        QVERIFY(!(box->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
        checked = true;
        // Both paths have to close the box, or the call below would not return. The Discard row
        // clicks that button and expects Answer::discard; the Escape row has no button to click
        // and expects the same answer as Cancel.
        if (button == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(button)), Qt::LeftButton);
    });
    QCOMPARE(int(QtUserDialogs().askAboutUnsavedChanges(&parent, "Demo.pas")), answer);
    QVERIFY(checked);
}

void TestUserDialogs::openDialogHandsBackTheChosenFile()
{
    answerModal<QFileDialog>([&](QFileDialog *dialog) {
        dialog->selectFile(unitPath);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system. Dialog and caller share a thread, so it runs at once.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The call gets an empty path, so a match shows that the result came from selectFile in the
    // lambda and not from a preselected file.
    QCOMPARE(QtUserDialogs().chooseUnitFile(nullptr, QString()), std::optional(unitPath));
}

void TestUserDialogs::openDialogCancelledGivesNothing()
{
    answerModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    // unitPath is offered as the starting selection, yet rejecting must give nullopt: a
    // preselected file does not count as a choice.
    QCOMPARE(QtUserDialogs().chooseUnitFile(nullptr, unitPath), std::nullopt);
}

void TestUserDialogs::informationHasNoIconAndOneOkButton_data()
{
    QTest::addColumn<int>("key");
    // Either key has to close a box with a single button: Enter presses OK, and Escape falls to
    // the lone button as well.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestUserDialogs::informationHasNoIconAndOneOkButton()
{
    QFETCH(int, key);
    bool closedByKey = false;
    answerModal<QMessageBox>([&](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), QString("Quillmark"));
        QCOMPARE(box->text(), QString("Open file was cancelled"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QVERIFY(box->width() >= captionRoom(box->windowTitle()));
        // Counting all buttons also catches a custom one, which standardButtons() would not
        // report.
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().constFirst()), QMessageBox::Ok);
        QTest::keyClick(box, Qt::Key(key));
        // Read straight after the key press, so it shows that the key itself closed the box. An
        // earlier failed check returns from the lambda and leaves it false.
        closedByKey = !box->isVisible();
    });
    QtUserDialogs().showInformation(nullptr, "Open file was cancelled");
    QVERIFY(closedByKey);
}

void TestUserDialogs::errorIsCriticalWithOneOkButton()
{
    bool checked = false;
    // Declared before the call and destroyed after it, so the box has a living parent for as long
    // as it is open.
    QWidget parent;
    answerModal<QMessageBox>([&](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), QString("Quillmark"));
        QCOMPARE(box->text(), QString("File not found."));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QVERIFY(box->width() >= captionRoom(box->windowTitle()));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().constFirst()), QMessageBox::Ok);
        QVERIFY(box->isModal());
        checked = true;
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    });
    QtUserDialogs().showError(&parent, "File not found.");
    QVERIFY(checked);
}

void TestUserDialogs::blockInFrontIsAQuestionThatEnterDeclines_data()
{
    QTest::addColumn<int>("key");  // 0: the Yes button is clicked
    QTest::addColumn<bool>("agreed");
    // Enter and Escape both decline, so agreeing takes a deliberate click on Yes.
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Yes clicked") << 0 << true;
}

void TestUserDialogs::blockInFrontIsAQuestionThatEnterDeclines()
{
    QFETCH(int, key);
    QFETCH(bool, agreed);
    // The same string is passed in and expected back as the main text, while the offer itself
    // stands in the informative text.
    const QString refusal = "Line 3 of Demo.pas is not this tool's project line ($Workfile$):"
                            " saving would overwrite it, so nothing was written. Give the unit"
                            " a Copyright/ID block in front of its own header first.";
    bool checked = false;
    QWidget parent;
    answerModal<QMessageBox>([&](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), QString("Quillmark"));
        QCOMPARE(box->text(), refusal);
        QCOMPARE(box->informativeText(),
                 QString("Put a Copyright/ID block in front of the unit's own header, which "
                         "stays as it is below it, and save?"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // Enter lands on No, which gives the false expected by the Enter row.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QVERIFY(box->isModal());
        checked = true;
        if (key == 0)
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key(key));
    });
    QCOMPARE(QtUserDialogs().offerBlockInFront(&parent, refusal), agreed);
    QVERIFY(checked);
}

// Creates the QApplication that widgets need, then runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUserDialogs)
#include "test_user_dialogs.moc"
