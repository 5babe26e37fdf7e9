#include "AboutUnit.h"
#include "application_setup.h"
#include "main.h"
#include "user_dialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Only Qt's own options (-platform, -geometry, ...) are taken from the command line.
    QApplication application(argc, argv);
    setUpApplication();

    QtUserDialogs dialogs;
    TForm1 Form1(dialogs);
    TAboutBox AboutBox;
    Form1.setAboutBox(&AboutBox);

    Form1.show();
    return QApplication::exec();
}
