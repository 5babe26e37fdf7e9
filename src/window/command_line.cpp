#include "command_line.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <string_view>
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

// The options QGuiApplication and QApplication take out of the command line, with "-" or
// "--"; those with a value take the next argument unless it is given after "=".
constexpr std::string_view qtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "style", "stylesheet",
    "display", "name", "dialogs", "fn", "font", "bg", "background", "fg", "foreground", "btn",
    "button", "visual", "ncols", "cmap", "im", "inputstyle", "qmljsdebugger"};
constexpr std::string_view qtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb",
                                               "sync", "testability"};

template <std::size_t count>
bool names(const std::string_view (&options)[count], std::string_view name)
{
    return std::find(std::begin(options), std::end(options), name) != std::end(options);
}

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
    // The rest as the window takes it once Qt has taken its own options out.
    QStringList left{QStringLiteral("Quillmark")};
    bool optionsEnd = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string &argument = arguments[index];
        optionsEnd = optionsEnd || argument == "--";
        if (!optionsEnd && argument.size() > 1 && argument.starts_with('-')) {
            std::string_view name(argument);
            name.remove_prefix(name.starts_with("--") ? 2 : 1);
            const auto equals = name.find('=');
            const std::string_view bare = name.substr(0, equals);
            if (names(qtOptionsWithValue, bare)) {
                if (equals == std::string_view::npos)
                    ++index;
                continue;
            }
            if (names(qtOptionsAlone, bare))
                continue;
        }
        left.append(QString::fromLocal8Bit(argument));
    }
    const StartRequest request = startRequestFrom(left);
    if (request.error.isEmpty())
        return std::nullopt;
    return CommandLineAnswer{2, request.error.toLocal8Bit().toStdString(), true};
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
