// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgramArguments.h"

#include <QtTest>

// A Windows command line comes out as the paths and options the user meant,
// whatever a batch file or a shortcut did with the quotes.
class ProgramArgumentsTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsLineGivesThePathsMeant_data();
    void windowsLineGivesThePathsMeant();
};

// Each row pairs a raw command line with the list expected from it, the program first, unquoted.
void ProgramArgumentsTest::windowsLineGivesThePathsMeant_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");

    // The program path holds a blank, so it only stays one argument when quoted.
    const QString program = QStringLiteral("C:\\Program Files\\Vimbrel\\vimbrel.exe");
    const QString quotedProgram = u'"' + program + u'"';
    QTest::newRow("no argument") << quotedProgram << QStringList { program };
    // An unquoted program ends at the first blank, and the run of two blanks yields no empty
    // argument.
    QTest::newRow("program not quoted")
        << QStringLiteral("vimbrel.exe  --help") << QStringList { "vimbrel.exe", "--help" };
    QTest::newRow("quoted folder with blanks")
        << quotedProgram + QStringLiteral(" \"C:\\with space\"")
        << QStringList { program, "C:\\with space" };
    // By the usual rules the backslash escapes the closing quote.
    QTest::newRow("quoted folder ending in its separator")
        << quotedProgram + QStringLiteral(" \"C:\\with space\\\"")
        << QStringList { program, "C:\\with space\\" };
    QTest::newRow("quoted root") << quotedProgram + QStringLiteral(" \"C:\\\"")
                                 << QStringList { program, "C:\\" };
    // The second argument shows that the quote after the trailing separator closed the first one,
    // rather than being kept as a literal quote.
    QTest::newRow("quoted folder ending in its separator, then another")
        << quotedProgram + QStringLiteral(" \"C:\\a b\\\" \"D:\\c d\"")
        << QStringList { program, "C:\\a b\\", "D:\\c d" };
    // Backslashes not followed by a quote are kept as written, even doubled ones inside the path.
    QTest::newRow("network share, backslashes kept")
        << quotedProgram + QStringLiteral(" \\\\serveur\\gifs\\\\x.gif")
        << QStringList { program, "\\\\serveur\\gifs\\\\x.gif" };
    // A quote in the middle of a word toggles quoting and is removed, so the blank between the two
    // quotes stays inside the argument.
    QTest::newRow("quotes inside a word are dropped")
        << quotedProgram + QStringLiteral(" C:\\\"mes gifs\"\\chat.gif")
        << QStringList { program, "C:\\mes gifs\\chat.gif" };
    // Mixed runs of blanks and tabs separate arguments, and trailing ones add nothing.
    QTest::newRow("blanks and tabs between")
        << quotedProgram + QStringLiteral(" \t -v \t") << QStringList { program, "-v" };
    // A pair of quotes with nothing between them still counts as one argument, the empty string.
    QTest::newRow("empty quoted argument")
        << quotedProgram + QStringLiteral(" \"\" x") << QStringList { program, "", "x" };
    QTest::newRow("accents") << quotedProgram + QString::fromUtf8(" \"C:\\été 2026\\\"")
                             << QStringList { program, QString::fromUtf8("C:\\été 2026\\") };
}

// The whole list is compared, so an extra or missing argument fails as well as a wrong one.
void ProgramArgumentsTest::windowsLineGivesThePathsMeant()
{
    QFETCH(QString, line);
    QFETCH(QStringList, arguments);
    QCOMPARE(ProgramArguments::splitWindowsCommandLine(line), arguments);
}

QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "ProgramArgumentsTest.moc"
