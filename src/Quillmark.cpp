#include "about_dialog.h"
#include "application_setup.h"
#include "command_line.h"
#include "main_window.h"
#include "user_dialogs.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    // A file size limit must end a save with "Stream write error" and the unit whole, not end
    // the program halfway through writing it.
    std::signal(SIGXFSZ, SIG_IGN);

    // --help, --version and a usage error are answered before Qt starts: they need no
    // display.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto answer = answerWithoutWindow(arguments, QUILLMARK_VERSION)) {
        std::fputs(answer->text.c_str(), answer->isError ? stderr : stdout);
        return answer->exitCode;
    }

    // Qt takes its own options (-platform, -geometry, ...) out of the command line.
    QApplication application(argc, argv);
    const StartRequest request = startRequestFrom(QApplication::arguments());
    if (!request.error.isEmpty()) {
        std::fputs(request.error.toLocal8Bit().constData(), stderr);
        return 2;
    }
    setUpApplication();
    installTranslations(QLocale::system());

    QtUserDialogs dialogs;
    MainWindow Form1(dialogs);
    AboutDialog AboutBox;
    Form1.setAboutBox(&AboutBox);

    Form1.show();
    // Opened as "Open Unit" opens a unit, with the same reports, over the window shown.
    if (request.unit)
        Form1.openUnit(*request.unit);
    return QApplication::exec();
}
