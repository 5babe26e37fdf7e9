#include "about_dialog.h"
#include "application_setup.h"
#include "main_window.h"
#include "user_dialogs.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A file size limit must end a save with "Stream write error" and the unit whole, not end
    // the program halfway through writing it.
    std::signal(SIGXFSZ, SIG_IGN);

    // Only Qt's own options (-platform, -geometry, ...) are taken from the command line.
    QApplication application(argc, argv);
    setUpApplication();

    QtUserDialogs dialogs;
    MainWindow Form1(dialogs);
    AboutDialog AboutBox;
    Form1.setAboutBox(&AboutBox);

    Form1.show();
    return QApplication::exec();
}
