/*
 * Opens the About dialog through the main window's own menu action and checks its contents, its
 * ways of closing and its place on screen. chooseAbout returns only once the dialog has closed, so
 * a test first queues its checks with answerModal, then chooses About, and finally reads what the
 * callback left in local variables. Each test starts its own set of windows, so no dialog state
 * passes from one test to the next.
 */
#include "about_dialog.h"
#include "application_setup.h"
#include "main_window.h"
#include "modal_helper.h"
#include "window_test_support.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The About box as the menu's "About" shows it.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsHidden();
    void aboutShowsTheProductModally();
    // Qt Test calls this first and then runs escapeAndEnterClose once for each row it adds.
    void escapeAndEnterClose_data();
    void escapeAndEnterClose();
    void controlsHaveAccessibleNames();
    void closeBoxCloses();
    void laterShowingsKeepTheirPlace();

private:
    // Chooses "About" in the main window's menu bar, as the user does.
    static void chooseAbout(MainWindow &form);
};

void TestAboutBox::initTestCase()
{
    setUpApplication();
}

void TestAboutBox::chooseAbout(MainWindow &form)
{
    // Help > About (the menu's own popup would run the event loop before the box is up).
    auto *help = control<QMenu>(form, "menuHelp");
    QAction *about = form.findChild<QAction *>("About1");
    // Also covers a null result of findChild: the menu holds no null action, so the helper returns
    // here before about is dereferenced.
    QVERIFY(help->actions().contains(about));
    about->trigger();
}

void TestAboutBox::startsHidden()
{
    StartedWindows windows;
    QVERIFY(!windows.AboutBox->isVisible());
    QCOMPARE(windows.AboutBox->objectName(), QString("AboutBox"));
}

void TestAboutBox::aboutShowsTheProductModally()
{
    StartedWindows windows;
    windows.Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(windows.Form1.get()));
    AboutDialog &box = *windows.AboutBox;
    box.Copyright->setText("left over from an earlier showing");

    // A failed check inside the callback returns from the callback alone. The flag is set after
    // the last check, so it stays false both when a check failed and when the callback never got
    // the dialog.
    bool checked = false;
    answerModal<AboutDialog>([&](AboutDialog *shown) {
        QCOMPARE(shown, &box);
        QVERIFY(box.isModal());
        QCOMPARE(box.windowTitle(), QString("About"));
        QCOMPARE(box.size(), QSize(312, 213));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 297, 161));
        QCOMPARE(box.Panel1->frameShape(), QFrame::Box);
        QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);
        QCOMPARE(box.ProductName->text(), QString("Quillmark"));
        QCOMPARE(box.Version->text(), QString("Version " QUILLMARK_VERSION));
        QCOMPARE(box.Copyright->text(), QString("Copyright (c) 2026 Quillmark developers"));
        QCOMPARE(box.Comments->text(), QString("Copyright/ID block comment tool"));
        QVERIFY(box.Comments->wordWrap());
        QCOMPARE(box.Email->text(), QString("quillmark@example.org"));
        QCOMPARE(box.ProductName->pos(), QPoint(88, 16));
        QCOMPARE(box.Copyright->pos(), QPoint(8, 80));
        QCOMPARE(box.Email->pos(), QPoint(8, 128));
        QCOMPARE(box.Comments->geometry().topLeft(), QPoint(8, 104));
        QCOMPARE(box.Comments->width(), 180);
        // Labels fit their text.
        QCOMPARE(box.Copyright->width(), box.Copyright->sizeHint().width());

        const QPixmap icon = box.ProgramIcon->pixmap();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.toImage(), applicationIcon().pixmap(QSize(32, 32)).toImage());
        QCOMPARE(box.ProgramIcon->geometry(), QRect(8, 8, 65, 57));
        QCOMPARE(box.ProgramIcon->alignment(), Qt::AlignLeft | Qt::AlignTop);

        QCOMPARE(box.OKButton->geometry(), QRect(111, 180, 75, 25));
        QCOMPARE(box.OKButton->text(), QString("OK"));
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.focusWidget(), box.OKButton);
        checked = true;
        // The click comes last because it closes the box and lets chooseAbout return.
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
    });
    chooseAbout(*windows.Form1);

    QVERIFY(checked);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(windows.dialogs.messages.isEmpty());
}

void TestAboutBox::escapeAndEnterClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // The two keys must leave different results: Escape rejects the dialog, Return presses its
    // default button and accepts it.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
}

void TestAboutBox::escapeAndEnterClose()
{
    QFETCH(int, key);
    QFETCH(int, result);
    StartedWindows windows;
    bool closedByKey = false;
    answerModal<AboutDialog>([&](AboutDialog *box) {
        QTest::keyClick(box, Qt::Key(key));
        // Noted before the fallback click, so a box closed by the button cannot pass for one
        // closed by the key.
        closedByKey = !box->isVisible();
        if (!closedByKey)
            box->OKButton->click();
    });
    chooseAbout(*windows.Form1);
    QVERIFY(closedByKey);
    QCOMPARE(windows.AboutBox->result(), result);
}

void TestAboutBox::controlsHaveAccessibleNames()
{
    // The box is not shown here, so the names have to be set before its first showing.
    StartedWindows windows;
    const AboutDialog &box = *windows.AboutBox;
    QCOMPARE(box.Panel1->accessibleName(), QString("About Quillmark"));
    QCOMPARE(box.ProgramIcon->accessibleName(), QString("Program icon"));
    QCOMPARE(box.OKButton->accessibleName(), QString("OK"));
}

void TestAboutBox::closeBoxCloses()
{
    StartedWindows windows;
    // Closes the native window instead of calling a slot of the dialog, which is the path a click
    // on the title bar's close box takes. The handle exists because the box is on screen by now.
    answerModal<AboutDialog>([](AboutDialog *box) { box->windowHandle()->close(); });
    chooseAbout(*windows.Form1);
    QVERIFY(!windows.AboutBox->isVisible());
    QCOMPARE(windows.AboutBox->result(), int(QDialog::Rejected));
}

void TestAboutBox::laterShowingsKeepTheirPlace()
{
    StartedWindows windows;
    QPoint firstCentre;
    answerModal<AboutDialog>([&](AboutDialog *box) {
        // Taken before the move below, while the box is still where the program put it.
        firstCentre = box->frameGeometry().center();
        box->move(40, 50);  // where the user drags it
        box->OKButton->click();
    });
    chooseAbout(*windows.Form1);
    // Within the window frame, whose size is known only once the box is on screen.
    const QPoint offCentre =
        firstCentre - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The tolerance is the sum of both distances: an offset of (2, -2) gives 4 and passes, (3, -2)
    // gives 5 and fails.
    QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(QString("%1, %2 off the centre")
                                                              .arg(offCentre.x())
                                                              .arg(offCentre.y())));

    QPoint secondPlace;
    answerModal<AboutDialog>([&](AboutDialog *box) {
        secondPlace = box->pos();
        box->OKButton->click();
    });
    chooseAbout(*windows.Form1);
    // Both showings use the same dialog object, and the second must not centre it again.
    QCOMPARE(secondPlace, QPoint(40, 50));
}

QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
