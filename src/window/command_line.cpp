#include "command_line.h"

#include <QFileInfo>
#include <QUrl>

namespace {

constexpr const char *usage =
    "Usage: Quillmark [UNIT]\n"
    "Keeps the Copyright/ID comment block at the top of a Pascal unit in order: the project\n"
    "and copyright lines and a change log of dated entries.\n"
    "\n"
    "  UNIT           the unit (.pas) to open at start, a path or a file:// URL\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken as well. The company is remembered\n"
    "in Quillmark.INI; see the manual page Quillmark(1).\n";

}  // namespace

std::optional<CommandLineAnswer> answerWithoutWindow(const std::vector<std::string> &arguments,
                                                     const std::string &version)
{
    for (const std::string &argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help" || argument == "-help")
            return CommandLineAnswer{0, usage};
        if (argument == "-v" || argument == "--version")
            return CommandLineAnswer{0, "Quillmark " + version + "\n"};
    }
    return std::nullopt;
}

StartRequest startRequestFrom(const QStringList &arguments)
{
    QStringList units;
    bool optionsEnd = false;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (!optionsEnd && argument == QStringLiteral("--")) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && argument.startsWith(u'-') && argument.size() > 1) {
            return {std::nullopt,
                    QStringLiteral("Quillmark: unknown option '%1'\nTry 'Quillmark --help'.\n")
                        .arg(argument)};
        }
        units.append(argument);
    }
    if (units.isEmpty())
        return {};
    if (units.size() > 1) {
        return {std::nullopt, QStringLiteral("Quillmark: one unit at a time, not %1\nTry "
                                             "'Quillmark --help'.\n")
                                  .arg(units.size())};
    }
    // A desktop passes a path; a file manager or a browser may hand over a URL instead.
    QString unit = units.constFirst();
    if (unit.startsWith(QStringLiteral("file:")))
        unit = QUrl(unit).toLocalFile();
    return {QFileInfo(unit).absoluteFilePath(), QString()};
}
