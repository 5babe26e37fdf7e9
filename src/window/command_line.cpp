#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>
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
// "--"; those with a value take the next argument unless it is given after "=". Before Qt has
// started they are known to the parser, so that they and their values are left to Qt.
const char *const qtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "style", "stylesheet",
    "display", "name", "dialogs", "fn", "font", "bg", "background", "fg", "foreground", "btn",
    "button", "visual", "ncols", "cmap", "im", "inputstyle", "qmljsdebugger"};
const char *const qtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                      "testability"};

struct ParsedCommandLine {
    bool help = false;
    bool version = false;
    StartRequest request;
};

QString usageError(const QString &what)
{
    return QStringLiteral("Quillmark: %1\nTry 'Quillmark --help'.\n").arg(what);
}

// The unknown option as it was typed, with its dashes and without a value after "=".
QString typedOption(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("--"))
            break;
        const QString bare = argument.section(u'=', 0, 0);
        if (bare == QStringLiteral("-") + name || bare == QStringLiteral("--") + name)
            return bare;
    }
    return QStringLiteral("--") + name;
}

// `arguments` with the program's name first. "-help" is "--help", as Qt's own options take
// one dash as well as two.
ParsedCommandLine parse(const QStringList &arguments, bool qtOptionsPresent)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this help and exit"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("show the version and exit"));
    parser.addOption(help);
    parser.addOption(version);
    if (qtOptionsPresent) {
        for (const char *name : qtOptionsWithValue)
            parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(),
                                                QStringLiteral("value")));
        for (const char *name : qtOptionsAlone)
            parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }
    parser.addPositionalArgument(QStringLiteral("unit"), QStringLiteral("the unit to open"));

    ParsedCommandLine parsed;
    const bool understood = parser.parse(arguments);
    parsed.help = parser.isSet(help);
    parsed.version = parser.isSet(version);
    if (!understood) {
        const QStringList unknown = parser.unknownOptionNames();
        parsed.request.error =
            unknown.isEmpty()
                ? usageError(parser.errorText())
                : usageError(QStringLiteral("unknown option '%1'")
                                 .arg(typedOption(arguments, unknown.constFirst())));
        return parsed;
    }
    const QStringList units = parser.positionalArguments();
    if (units.size() > 1) {
        parsed.request.error = usageError(QStringLiteral("one unit at a time, not %1")
                                              .arg(units.size()));
        return parsed;
    }
    if (units.isEmpty())
        return parsed;
    // A desktop passes a path; a file manager or a browser may hand over a URL instead.
    QString unit = units.constFirst();
    if (unit.startsWith(QStringLiteral("file:")))
        unit = QUrl(unit).toLocalFile();
    parsed.request.unit = QFileInfo(unit).absoluteFilePath();
    return parsed;
}

}  // namespace

std::optional<CommandLineAnswer> answerWithoutWindow(const std::vector<std::string> &arguments,
                                                     const std::string &version)
{
    QStringList all{QStringLiteral("Quillmark")};
    for (const std::string &argument : arguments)
        all.append(QString::fromLocal8Bit(argument));
    const ParsedCommandLine parsed = parse(all, true);
    if (parsed.help)
        return CommandLineAnswer{0, usage};
    if (parsed.version)
        return CommandLineAnswer{0, "Quillmark " + version + "\n"};
    if (parsed.request.error.isEmpty())
        return std::nullopt;
    return CommandLineAnswer{2, parsed.request.error.toLocal8Bit().toStdString(), true};
}

StartRequest startRequestFrom(const QStringList &arguments)
{
    return parse(arguments, false).request;
}
