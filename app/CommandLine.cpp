// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include "ProgramArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Qt's help comes in the user's language only where its translations are
// installed and loaded, which needs the application object; this text is
// French everywhere and needs neither.
QString helpText()
{
    return QStringLiteral(
        "Usage : vimbrel [--help] [--version] [DOSSIER | FICHIER.gif]\n"
        "Parcourir les GIF animés d'un dossier et les voir s'animer.\n"
        "\n"
        "  DOSSIER        ouvre la fenêtre sur ce dossier\n"
        "  FICHIER.gif    ouvre la fenêtre sur le dossier du fichier, ce fichier choisi\n"
        "                 (sans chemin : le dernier dossier utilisé)\n"
        "\n"
        "Options :\n"
        "  -h, --help     affiche cette aide et quitte\n"
        "  -v, --version  affiche la version et quitte\n");
}

// The options QCoreApplication, QGuiApplication, QApplication and the xcb
// platform take out of argv (with one dash or two), and whether each takes
// the next argument as its value.
struct QtOption
{
    const char *name;
    bool takesValue;
};

constexpr QtOption QtOptions[] = {
    { "platform", true },
    { "platformpluginpath", true },
    { "platformtheme", true },
    { "plugin", true },
    { "qmljsdebugger", true },
    { "qwindowgeometry", true },
    { "qwindowicon", true },
    { "qwindowtitle", true },
    { "session", true },
    { "style", true },
    { "stylesheet", true },
    { "display", true },
    { "geometry", true },
    { "title", true },
    { "icon", true },
    { "name", true },
    { "reverse", false },
    { "widgetcount", false },
    { "testability", false },
    { "nograb", false },
    { "dograb", false },
    { "sync", false },
};

// How many arguments from `argument` on are one of Qt's options: 0 when it is
// none of them, -1 when it is one whose value is missing.
int qtOptionLength(const QByteArray &argument, bool valueFollows)
{
    if (!argument.startsWith('-'))
        return 0;
    QByteArray name = argument.mid(argument.startsWith("--") ? 2 : 1);
    const qsizetype equals = name.indexOf('=');
    const bool valueInside = equals >= 0;
    if (valueInside)
        name.truncate(equals);
    for (const QtOption &option : QtOptions) {
        if (name != option.name || (valueInside && !option.takesValue))
            continue;
        if (!option.takesValue || valueInside)
            return 1;
        return valueFollows ? 2 : -1;
    }
    return 0;
}

bool choosesPlatform(const QByteArray &argument)
{
    return argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=")
        || argument.startsWith("--platform=");
}

QString refusal(const QString &what)
{
    return QStringLiteral("vimbrel : %1\n« vimbrel --help » donne les options.\n").arg(what);
}

// The option QCommandLineParser refused for a value given to it, as typed
// ("--help=3"): the only refusal other than an unknown option.
QString optionGivenAValue(const QByteArrayList &arguments)
{
    for (qsizetype i = 1; i < arguments.size() && arguments.at(i) != "--"; ++i) {
        const QByteArray &argument = arguments.at(i);
        const qsizetype equals = argument.indexOf('=');
        if (argument.startsWith('-') && equals > 1)
            return ProgramArguments::text(argument.left(equals));
    }
    return QString();
}

bool isOwnOption(const QByteArray &argument)
{
    if (argument.startsWith("--"))
        return argument == "--help" || argument == "--version";
    for (qsizetype i = 1; i < argument.size(); ++i) {
        if (argument.at(i) != 'h' && argument.at(i) != 'v')
            return false;
    }
    return true;
}

// Said with an unknown option when its argument may well be a file's name.
QString dashHint(const QByteArray &argument)
{
    const QString name = ProgramArguments::text(argument);
    if (!QFileInfo::exists(name) && !name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("Pour ouvrir « %1 », dont le nom commence par un tiret : "
                          "« vimbrel -- %1 » ou « vimbrel ./%1 ».\n")
        .arg(name);
}

} // namespace

CommandLine::Display CommandLine::Display::current()
{
    Display display;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    display.serverNeeded = true;
    // A Wayland session may leave its display to the default socket.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM" })
        display.named = display.named || !qEnvironmentVariableIsEmpty(name);
    display.named = display.named || qgetenv("XDG_SESSION_TYPE") == "wayland";
#else
    display.named = true;
#endif
    return display;
}

CommandLine CommandLine::parse(
    const QByteArrayList &arguments, const QString &version, const Display &display)
{
    CommandLine line;
    // What QCommandLineParser sees, and the bytes each of its arguments came
    // from.
    QStringList kept;
    QByteArrayList keptBytes;
    bool platformChosen = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const int qtLength = i == 0 ? 0 : qtOptionLength(arguments.at(i), i + 1 < arguments.size());
        if (qtLength < 0) {
            line.m_action = Action::Refuse;
            line.m_text = refusal(QStringLiteral("l'option « %1 » demande une valeur")
                                      .arg(ProgramArguments::text(arguments.at(i))));
            return line;
        }
        if (qtLength > 0) {
            platformChosen = platformChosen || choosesPlatform(arguments.at(i));
            i += qtLength - 1;
            continue;
        }
        kept << ProgramArguments::text(arguments.at(i));
        keptBytes << arguments.at(i);
    }

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption showVersion(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOption(help);
    parser.addOption(showVersion);

    if (!parser.parse(kept)) {
        line.m_action = Action::Refuse;
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) {
            line.m_text = refusal(QStringLiteral("l'option « %1 » ne prend pas de valeur")
                                      .arg(optionGivenAValue(keptBytes)));
            return line;
        }
        const QString name = unknown.constFirst();
        QString hint;
        for (qsizetype i = 1; i < keptBytes.size() && keptBytes.at(i) != "--"; ++i) {
            const QByteArray &argument = keptBytes.at(i);
            if (argument.size() > 1 && argument.startsWith('-') && !isOwnOption(argument)) {
                hint = dashHint(argument);
                break;
            }
        }
        line.m_text = QStringLiteral("vimbrel : option inconnue « %1%2 »\n")
                          .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name)
            + hint + QStringLiteral("« vimbrel --help » donne les options.\n");
        return line;
    }
    if (parser.isSet(help)) {
        line.m_action = Action::Print;
        line.m_text = helpText();
        return line;
    }
    if (parser.isSet(showVersion)) {
        line.m_action = Action::Print;
        line.m_text = QStringLiteral("vimbrel %1\n").arg(version);
        return line;
    }
    // A file manager hands over one path; with several, the first counts.
    // It is the first argument that is no option, or the first after "--".
    for (qsizetype i = 1; i < keptBytes.size(); ++i) {
        const QByteArray &argument = keptBytes.at(i);
        const bool afterEnd = argument == "--";
        if (afterEnd && i + 1 >= keptBytes.size())
            break;
        if (!afterEnd && argument.startsWith('-') && argument != "-")
            continue;
        const QByteArray &path = afterEnd ? keptBytes.at(i + 1) : argument;
        line.m_startPath = ProgramArguments::text(path);
        // Qt's file names are UTF-8: a name in another encoding would come
        // back as a different name, which may even be another file.
        if (ProgramArguments::bytes(line.m_startPath) != path) {
            line.m_action = Action::Refuse;
            line.m_text = QStringLiteral("vimbrel : le nom « %1 » n'est pas en UTF-8 : Vimbrel ne "
                                         "sait pas ouvrir ce fichier ou ce dossier.\n")
                              .arg(line.m_startPath);
            line.m_startPath.clear();
        }
        break;
    }
    if (line.m_action == Action::Start && display.serverNeeded && !display.named
        && !platformChosen) {
        line.m_action = Action::Refuse;
        line.m_startPath.clear();
        line.m_text = QStringLiteral("vimbrel : aucun affichage trouvé (ni DISPLAY ni "
                                     "WAYLAND_DISPLAY n'est défini) : la fenêtre ne peut pas "
                                     "s'ouvrir.\n");
    }
    return line;
}
