// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlatformFacts.h"

// The checks run in order and the first one that fails gives the sentence: "." and "..", then
// control characters below U+0020, then refused characters, then trailing dots or blanks, then
// device names.
QString PlatformFacts::nameRefusal(const QString &name) const
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("« %1 » n'est pas un nom de fichier.").arg(name);
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return QStringLiteral("Le nom ne peut pas contenir de caractère de contrôle.");
        // On Unix only "/" is refused; on Windows both separators and : * ? " < > | are.
        if (refusedNameCharacters.contains(c))
            return QStringLiteral("Le nom ne peut pas contenir « %1 » : le GIF resterait dans "
                                  "son dossier sous un seul nom.")
                .arg(c);
    }
    // Applies only where the facts say the system drops these characters, so on Unix "a." passes.
    if (dropsTrailingDotsAndBlanks
        && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        return QStringLiteral("Le nom ne peut pas finir par un point ni par une espace : le "
                              "système les enlèverait.");
    // "nul.gif" is the device as much as "NUL" is.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed();
    // The base is the text before the first dot, trimmed: "nul.gif" gives "nul" and " com1 .x.gif"
    // gives "com1". Either one matches a device name whatever its case.
    if (deviceNames.contains(base, Qt::CaseInsensitive))
        return QStringLiteral("« %1 » est le nom d'un périphérique du système : choisissez-en un "
                              "autre.")
            .arg(base);
    return QString();
}

PlatformFacts PlatformFacts::forUnix()
{
    // The fields follow the declaration order: separator, file manager, default drive, refused
    // characters, device names, trailing drop.
    return { QStringLiteral("/"), QStringLiteral("xdg-open"), QStringLiteral("/"),
        QStringLiteral("/"), {}, false };
}

PlatformFacts PlatformFacts::forWindows()
{
    QStringList devices = { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    // The ports' numbers: the digits, and the superscripts Windows also
    // reads as digits there (U+00B9, U+00B2, U+00B3).
    const QString digits = QStringLiteral("0123456789") + QChar(0xB9) + QChar(0xB2) + QChar(0xB3);
    // There are 13 digit characters, each giving a COM and an LPT name: 26 names, which with the 6
    // above make 32.
    for (const QChar digit : digits)
        devices << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
    return { QStringLiteral("\\"), QStringLiteral("explorer.exe"), QStringLiteral("c:\\"),
        QStringLiteral("/\\:*?\"<>|"), devices, true };
}

PlatformFacts PlatformFacts::current()
{
#ifdef Q_OS_WIN
    // Chosen when the program is compiled, so a test has to call forWindows or forUnix directly.
    return forWindows();
#else
    return forUnix();
#endif
}
