// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <windows.h>

// vimbrel.exe, a windowed program, answers --help, --version and a refused
// option where it was asked: in the console it was started from, in wide
// characters, or in the pipe its output goes to, in UTF-8.
class ProgramAnswersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersInThePipe_data();
    void answersInThePipe();
    void answersInTheConsoleItWasStartedFrom_data();
    void answersInTheConsoleItWasStartedFrom();

private:
    QString m_program;
};

namespace {

// An option in no code page of Western Europe: only wide characters carry it.
const QString Foreign = QString::fromUtf8("--λ");

// The expected answer comes from CommandLine::parse with the build's version, so the test holds no
// copy of the help text.
QString expected(const QString &argument)
{
    return CommandLine::parse({ "vimbrel", argument.toUtf8() }, QStringLiteral(VIMBREL_VERSION))
        .text();
}

// The pipe carries CRLF line ends, so "a\nb\n" becomes "a\r\nb\r\n".
QString withWindowsLineEnds(QString text)
{
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// The console's text, each line without the blanks that fill it.
QString consoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return QString();
    QStringList lines;
    // Each row is read at the buffer's full width up to the cursor's row, then trailing blanks are
    // chopped.
    std::wstring row(std::size_t(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), DWORD(row.size()), { 0, y }, &read);
        QString line = QString::fromWCharArray(row.data(), int(read));
        while (line.endsWith(u' '))
            line.chop(1);
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace

void ProgramAnswersTest::initTestCase()
{
    // The program lies two folders above the test binary's folder.
    m_program = QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../vimbrel.exe"));
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
}

void ProgramAnswersTest::answersInThePipe_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("refused");

    QTest::newRow("help") << "--help" << false;
    QTest::newRow("version") << "--version" << false;
    QTest::newRow("unknown option") << Foreign << true;
}

void ProgramAnswersTest::answersInThePipe()
{
    QFETCH(QString, argument);
    QFETCH(bool, refused);

    QProcess program;
    program.start(m_program, { argument });
    QVERIFY(program.waitForFinished(60000));
    // A refused option exits with 1 and answers on standard error; help and version exit with 0 on
    // standard output. The other stream must stay empty.
    QCOMPARE(program.exitCode(), refused ? 1 : 0);
    const QByteArray answer = withWindowsLineEnds(expected(argument)).toUtf8();
    QCOMPARE(refused ? program.readAllStandardError() : program.readAllStandardOutput(), answer);
    QCOMPARE(
        refused ? program.readAllStandardOutput() : program.readAllStandardError(), QByteArray());
}

void ProgramAnswersTest::answersInTheConsoleItWasStartedFrom_data()
{
    answersInThePipe_data();
}

// As from a command prompt: a console of its own, and nothing handed over.
void ProgramAnswersTest::answersInTheConsoleItWasStartedFrom()
{
    QFETCH(QString, argument);
    QFETCH(bool, refused);

    // AllocConsole fails while a console is attached, so any inherited console is dropped first.
    FreeConsole();
    QVERIFY(AllocConsole());
    const auto freeConsole = qScopeGuard([] { FreeConsole(); });
    // CONOUT$ opens the active screen buffer, so the text can be read back afterwards.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(console != INVALID_HANDLE_VALUE);
    const auto closeConsole = qScopeGuard([console] { CloseHandle(console); });

    std::wstring line
        = (u'"' + QDir::toNativeSeparators(m_program) + QStringLiteral("\" ") + argument)
              .toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Flags 0 and no inherited handles mean the child shares this console and receives no standard
    // handles.
    QVERIFY(CreateProcessW(
        nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    // The handles are closed before the checks, since a failing QCOMPARE returns at once.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    QCOMPARE(waited, DWORD(WAIT_OBJECT_0));
    QCOMPARE(exitCode, DWORD(refused ? 1 : 0));

    QString answer = expected(argument);
    // The console text has no line end after its last line, so the final "\n" is dropped before
    // searching.
    if (answer.endsWith(u'\n'))
        answer.chop(1);
    QVERIFY2(consoleText(console).contains(answer), qPrintable(consoleText(console)));
}

QTEST_GUILESS_MAIN(ProgramAnswersTest)
#include "ProgramAnswersTest.moc"
