// SPDX-License-Identifier: GPL-3.0-or-later

#include "VisibleName.h"

#include <QtTest>

// Each row feeds one name to visibleName: characters that hide text or change its direction come
// out as "<U+" followed by four upper-case hex digits and ">", and every other character passes
// through unchanged.
class VisibleNameTest : public QObject
{
    Q_OBJECT

private slots:
    void escapesWhatHidesOrReorders_data();
    void escapesWhatHidesOrReorders();
};

void VisibleNameTest::escapesWhatHidesOrReorders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "chat.gif"
                           << "chat.gif";
    QTest::newRow("accents and blanks")
        << QString::fromUtf8("été à la mer.gif") << QString::fromUtf8("été à la mer.gif");
    // Letters written right to left are text, not marks: kept.
    QTest::newRow("hebrew letters")
        << QString::fromUtf8("שלום.gif") << QString::fromUtf8("שלום.gif");
    // Outside the basic plane a character is a surrogate pair in a QString, and the row expects
    // the pair kept whole, not escaped one half at a time.
    QTest::newRow("emoji outside the basic plane")
        << QString::fromUtf8("chat 😺.gif") << QString::fromUtf8("chat 😺.gif");
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("a\u202Egif.exe") << "a<U+202E>gif.exe";
    QTest::newRow("isolates and marks") << QString::fromUtf8("\u2066a\u2069\u200E\u200F\u061C.gif")
                                        << "<U+2066>a<U+2069><U+200E><U+200F><U+061C>.gif";
    QTest::newRow("embeddings") << QString::fromUtf8("\u202A\u202B\u202C\u202D.gif")
                                << "<U+202A><U+202B><U+202C><U+202D>.gif";
    // Tab, line feed, carriage return and the C0 controls are escaped, 0x01 and 0x1F included, the
    // ends of that range.
    QTest::newRow("control characters") << QString::fromLatin1("a\tb\nc\rd\x01\x1F.gif")
                                        << "a<U+0009>b<U+000A>c<U+000D>d<U+0001><U+001F>.gif";
    // DEL and the C1 controls, e.g. U+0085 and U+009F, are escaped as well.
    QTest::newRow("delete and C1 controls")
        << QString::fromUtf8("a\x7F\u0085\u009F.gif") << "a<U+007F><U+0085><U+009F>.gif";
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("a\u2028b\u2029.gif") << "a<U+2028>b<U+2029>.gif";
}

// Marks that hide characters or reorder the name are written out; every
// other character, right-to-left letters included, is kept as it is.
void VisibleNameTest::escapesWhatHidesOrReorders()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QCOMPARE(visibleName(name), shown);
}

// QTEST_GUILESS_MAIN is enough, since visibleName works on strings alone.
QTEST_GUILESS_MAIN(VisibleNameTest)
#include "VisibleNameTest.moc"
