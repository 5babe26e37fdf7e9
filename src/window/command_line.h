#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// What the program prints and exits with when the command line asks only for its help or its
// version: answered before Qt starts, so that it needs no display.
struct CommandLineAnswer {
    int exitCode = 0;
    std::string text;
    bool isError = false;  // the text goes to stderr
};

// `arguments` without the program's name. Nothing when a window is to be shown. A usage error
// (an unknown option, two units) is answered here too, Qt's own options left aside, so that it
// is reported even where no display is.
std::optional<CommandLineAnswer> answerWithoutWindow(const std::vector<std::string> &arguments,
                                                     const std::string &version);

// The unit the window is to open at start, from the arguments Qt left over (its own options,
// -platform and the like, taken out; the program's name first); or the error for the user.
struct StartRequest {
    std::optional<QString> unit;
    QString error;
};
StartRequest startRequestFrom(const QStringList &arguments);
