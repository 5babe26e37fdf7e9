#include "application_setup.h"
#include "main_window.h"
#include "window_test_support.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

// The main window on a screen too small for its design: CTest runs this at scale factor 2 on
// an offscreen screen of 1600 x 1200 pixels, 800 x 600 at that scale.
class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyControlLiesOnTheScreen();
    void shrinkingStopsWhereEveryControlIsWhole();
};

namespace {

// Every control of the form, the menu and the status bar, by object name.
QList<QWidget *> formControls(const MainWindow &form)
{
    QList<QWidget *> controls{control<QWidget>(form, "MainMenu1"),
                              control<QWidget>(form, "StatusBar1")};
    const QWidget *central = control<QWidget>(form, "centralwidget");
    controls += central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return controls;
}

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

}  // namespace

void TestWindowPlacement::initTestCase()
{
    setUpApplication();
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QCOMPARE(screen->availableGeometry(), QRect(0, 0, 800, 600));
}

void TestWindowPlacement::everyControlLiesOnTheScreen()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();

    QVERIFY2(available.contains(form.frameGeometry()),
             qPrintable(QString("window at %1,%2 %3 x %4")
                            .arg(form.frameGeometry().x())
                            .arg(form.frameGeometry().y())
                            .arg(form.frameGeometry().width())
                            .arg(form.frameGeometry().height())));
    // Moved only as far as needed: to the top edge, and left until a window as wide as the
    // design's outer width (717 pixels) fits; as wide as designed, shrunk in height only.
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(800 - 717, 0));
    QCOMPARE(form.width(), 701);
    QVERIFY(form.height() < 618);

    const QList<QWidget *> controls = formControls(form);

    QCOMPARE(controls.size(), 17);
    for (const QWidget *widget : controls) {
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        QVERIFY2(available.contains(globalRect(widget)), qPrintable(widget->objectName()));
    }
}

void TestWindowPlacement::shrinkingStopsWhereEveryControlIsWhole()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.resize(100, 100);
    QTRY_COMPARE(form.size(), form.minimumSize());
    const QWidget *central = control<QWidget>(form, "centralwidget");
    for (const QWidget *widget : central->findChildren<QWidget *>(QString(),
                                                                  Qt::FindDirectChildrenOnly)) {
        QVERIFY2(central->rect().contains(widget->geometry()), qPrintable(widget->objectName()));
    }
    const auto *memo = control<QPlainTextEdit>(form, "Memo1");
    QVERIFY(memo->viewport()->height() >= 4 * memo->fontMetrics().lineSpacing());
    const auto *status = control<QStatusBar>(form, "StatusBar1");
    QCOMPARE(status->geometry().bottom(), form.height() - 1);
    QVERIFY(central->geometry().bottom() < status->geometry().top());
}

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
