// SPDX-License-Identifier: GPL-3.0-or-later

#include "SystemPath.h"

#include <QDir>
#include <QtTest>

// Every file call takes a path in one form: plain while the system takes it
// whole, past that the long form, which a network share writes its own way.
class SystemPathTest : public QObject
{
    Q_OBJECT

private slots:
    void longFormPastThePlainLimit_data();
    void longFormPastThePlainLimit();
    void anyPathIsMadeFullFirst_data();
    void anyPathIsMadeFullFirst();
};

namespace {

// A folder path of `length` characters under `start`.
QString pathOfLength(const QString &start, qsizetype length)
{
    QString path = start;
    // Adds "\dossier" until the path is long enough, then cuts it back to exactly `length`
    // characters; e.g. "C:\gifs" (7) with length 20 grows to 23 and is cut to
    // "C:\gifs\dossier\doss".
    while (path.size() < length)
        path += QStringLiteral("\\dossier");
    path.truncate(length);
    return path;
}

QString longForm(const QString &path)
{
    // The view points straight into the QString's UTF-16 buffer, read as char16_t, and is used
    // only while `path` is alive during this call.
    const std::u16string form = SystemPath::longForm(
        std::u16string_view(reinterpret_cast<const char16_t *>(path.utf16()), path.size()));
    return QString::fromStdU16String(form);
}

} // namespace

void SystemPathTest::longFormPastThePlainLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("form");

    // The tests are built around the limit SystemPath declares, so they follow it if it changes.
    const auto limit = qsizetype(SystemPath::PlainLengthLimit);
    // `under` has limit - 1 characters and stays plain, while `at` has exactly limit characters
    // and already takes the long form; `share` lies 40 characters past the limit.
    const QString under = pathOfLength(QStringLiteral("C:\\gifs"), limit - 1);
    const QString at = pathOfLength(QStringLiteral("C:\\gifs"), limit);
    const QString share = pathOfLength(QStringLiteral("\\\\serveur\\partage"), limit + 40);
    QTest::newRow("short, on a drive") << "C:\\gifs\\chat.gif"
                                       << "C:\\gifs\\chat.gif";
    QTest::newRow("short, on a share") << "\\\\serveur\\partage\\chat.gif"
                                       << "\\\\serveur\\partage\\chat.gif";
    QTest::newRow("just under the limit") << under << under;
    QTest::newRow("at the limit, on a drive") << at << QStringLiteral("\\\\?\\") + at;
    // A share path loses its two leading backslashes, hence share.mid(2), and takes the "\\?\UNC\"
    // prefix in front.
    QTest::newRow("past the limit, on a share")
        << share << QStringLiteral("\\\\?\\UNC\\") + share.mid(2);
    // A path already carrying the long prefix is left alone rather than prefixed a second time.
    const QString already = QStringLiteral("\\\\?\\") + at;
    QTest::newRow("already in the long form") << already << already;
    // at.mid(3) drops "C:\", so the device path has 4 + (limit - 3) = limit + 1 characters, past
    // the limit, yet is expected back unchanged.
    const QString device = QStringLiteral("\\\\.\\") + at.mid(3);
    QTest::newRow("a device's name") << device << device;
}

void SystemPathTest::longFormPastThePlainLimit()
{
    QFETCH(QString, path);
    QFETCH(QString, form);
    QCOMPARE(longForm(path), form);
}

void SystemPathTest::anyPathIsMadeFullFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("form");

    // A relative name is made full against the current folder, read here with native separators to
    // match what the call returns.
    const QString current = QDir::toNativeSeparators(QDir::currentPath());
    // At 300 characters, deep is long enough that each long row below expects the long prefix.
    const QString deep = pathOfLength(QStringLiteral("C:\\gifs"), 300);
    // A root joined with a name holds its separator twice.
    QTest::newRow("root and name") << "C:\\\\chat.gif"
                                   << "C:\\chat.gif";
    QTest::newRow("slashes") << "C:/gifs/chat.gif"
                             << "C:\\gifs\\chat.gif";
    QTest::newRow("dot dot") << "C:\\gifs\\vieux\\..\\chat.gif"
                             << "C:\\gifs\\chat.gif";
    QTest::newRow("relative") << "chat.gif" << current + QStringLiteral("\\chat.gif");
    QTest::newRow("long, with dot dot") << deep + QStringLiteral("\\..\\chat.gif")
                                        << QStringLiteral("\\\\?\\")
            + deep.left(deep.lastIndexOf(u'\\')) + QStringLiteral("\\chat.gif");
    // deep.mid(2) drops "C:", so the share row has the same folders under "\\serveur\partage" and
    // must come out with the UNC long prefix.
    QTest::newRow("long share") << QStringLiteral("\\\\serveur\\partage") + deep.mid(2)
                                << QStringLiteral("\\\\?\\UNC\\serveur\\partage") + deep.mid(2);
}

// What the plain call would have read, the long form reads too.
void SystemPathTest::anyPathIsMadeFullFirst()
{
#ifndef Q_OS_WIN
    QSKIP("The system makes a path full on Windows only");
#else
    QFETCH(QString, path);
    QFETCH(QString, form);
    // The path goes in and comes back as a std::wstring, the form the Windows call works on.
    QCOMPARE(QString::fromStdWString(SystemPath::of(path.toStdWString())), form);
#endif
}

QTEST_GUILESS_MAIN(SystemPathTest)
#include "SystemPathTest.moc"
