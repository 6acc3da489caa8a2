// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include <QCommandLineParser>

namespace {

// Qt's own help comes in the user's language only where its translations are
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

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption showVersion(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOption(help);
    parser.addOption(showVersion);

    CommandLine line;
    if (!parser.parse(arguments)) {
        // No option takes a value, so an unknown option is the only refusal.
        line.m_action = Action::Refuse;
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString() : unknown.constFirst();
        line.m_text = QStringLiteral("vimbrel : option inconnue « %1%2 »\n"
                                     "« vimbrel --help » donne les options.\n")
                          .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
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
    const QStringList paths = parser.positionalArguments();
    if (!paths.isEmpty())
        line.m_startPath = paths.constFirst();
    return line;
}
