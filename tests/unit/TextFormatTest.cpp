// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextFormat.h"

#include <QLocale>
#include <QTest>

#include <limits>

// Number and text formatting as the status line shows them.
class TextFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test function sets the default locale, so it is set back to the system's after each
    // row, before the next row or function runs.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void weightPattern_data();
    void weightPattern();
    void otherPatterns_data();
    void otherPatterns();
    void numberText_data();
    void numberText();
    void upperCase_data();
    void upperCase();
};

void TextFormatTest::weightPattern_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("expected");

    // Read from Qt: CLDR has changed the French separator between versions.
    const QString fr = QLocale(QStringLiteral("fr_FR")).groupSeparator();
    // If the French separator were a comma, the fr rows could not show that the separator comes
    // from the locale rather than from the pattern's comma.
    QVERIFY(!fr.isEmpty() && fr != QLatin1String(","));

    // For zero every digit place stays empty, leaving only the literal "ko " with its trailing
    // blank.
    QTest::newRow("fr 0") << "fr_FR" << qint64(0) << "ko ";
    QTest::newRow("fr 7") << "fr_FR" << qint64(7) << "ko 7";
    QTest::newRow("fr 500") << "fr_FR" << qint64(500) << "ko 500";
    QTest::newRow("fr 999") << "fr_FR" << qint64(999) << "ko 999";
    // Once higher digits exist, the last three places keep their zeros: 1000 splits into "1"
    // before "ko " and "000" after it.
    QTest::newRow("fr 1000") << "fr_FR" << qint64(1000) << "1ko 000";
    QTest::newRow("fr 1024") << "fr_FR" << qint64(1024) << "1ko 024";
    QTest::newRow("fr 12345") << "fr_FR" << qint64(12345) << "12ko 345";
    QTest::newRow("fr 999999") << "fr_FR" << qint64(999999) << "999ko 999";
    // 1234567 splits into 1234, grouped with the French separator as "1" + separator + "234",
    // before "ko ", and 567 after it.
    QTest::newRow("fr 1234567") << "fr_FR" << qint64(1234567) << "1" + fr + "234ko 567";
    QTest::newRow("fr 3 GiB") << "fr_FR" << qint64(3221225472)
                              << "3" + fr + "221" + fr + "225ko 472";
    // qint64's largest value shows that splitting and grouping hold up to the top of the range.
    QTest::newRow("fr largest") << "fr_FR" << std::numeric_limits<qint64>::max()
                                << "9" + fr + "223" + fr + "372" + fr + "036" + fr + "854" + fr
            + "775ko 807";
    QTest::newRow("en 0") << "en_US" << qint64(0) << "ko ";
    QTest::newRow("en 7") << "en_US" << qint64(7) << "ko 7";
    QTest::newRow("en 500") << "en_US" << qint64(500) << "ko 500";
    QTest::newRow("en 1024") << "en_US" << qint64(1024) << "1ko 024";
    QTest::newRow("en 12345") << "en_US" << qint64(12345) << "12ko 345";
    QTest::newRow("en 1234567") << "en_US" << qint64(1234567) << "1,234ko 567";
    QTest::newRow("en 2^31") << "en_US" << qint64(2147483648) << "2,147,483ko 648";
    QTest::newRow("de 1234567") << "de_DE" << qint64(1234567) << "1.234ko 567";
    // Under 1000 the minus sign goes after "ko " with the digits; from 1000 on it goes in front of
    // the higher part, as in the next row.
    QTest::newRow("en -5") << "en_US" << qint64(-5) << "ko -5";
    QTest::newRow("en -1234567") << "en_US" << qint64(-1234567) << "-1,234ko 567";
    // qint64's smallest value has no positive counterpart in qint64, and the row still expects all
    // of its digits with the sign in front.
    QTest::newRow("en smallest") << "en_US" << std::numeric_limits<qint64>::min()
                                 << "-9,223,372,036,854,775ko 808";
}

// "#,ko ###": the last three digits after "ko ", the higher ones before it,
// grouped in the user's locale.
void TextFormatTest::weightPattern()
{
    QFETCH(QString, locale);
    QFETCH(qint64, number);
    QFETCH(QString, expected);

    QLocale::setDefault(QLocale(locale));
    // The pattern is passed through unchanged; the locale set just before it decides the grouping
    // separator.
    QCOMPARE(TextFormat::formatNumber(number, QStringLiteral("#,ko ###")), expected);
}

void TextFormatTest::otherPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("expected");

    // Digits the places cannot hold spill into the leftmost place, so "###" with 12345 gives
    // "12345".
    QTest::newRow("leftover digits go to the leftmost place") << "###" << qint64(12345) << "12345";
    QTest::newRow("zero leaves every place empty") << "###" << qint64(0) << "";
    QTest::newRow("grouping between adjacent places") << "#,###" << qint64(1234567) << "1,234,567";
    QTest::newRow("no grouping without a comma") << "####" << qint64(1234567) << "1234567";
    QTest::newRow("literals around the digits") << "(#)" << qint64(42) << "(42)";
    // Places fill from the right: "56" takes the last two, and the leftmost place takes the
    // remaining "1234", so the result is "1234-56".
    QTest::newRow("literal between places") << "##-##" << qint64(123456) << "1234-56";
    // A comma groups only when it stands between two places; at either end it is copied as it
    // stands.
    QTest::newRow("comma before the first place is a literal") << ",#" << qint64(1234) << ",1234";
    QTest::newRow("comma after the last place is a literal") << "#," << qint64(1234) << "1234,";
    // A pattern with no place drops the number altogether and gives back its literal text.
    QTest::newRow("no digit place") << "ko" << qint64(1234) << "ko";
}

void TextFormatTest::otherPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(qint64, number);
    QFETCH(QString, expected);

    // With en_US the grouping separator is a comma, the same character as the pattern's, so these
    // rows show where grouping happens rather than which separator is used.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QCOMPARE(TextFormat::formatNumber(number, pattern), expected);
}

void TextFormatTest::numberText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fr whole") << "fr_FR" << 480.0 << "480";
    QTest::newRow("fr half") << "fr_FR" << 1417.5 << "1417,5";
    QTest::newRow("en half") << "en_US" << 1417.5 << "1417.5";
    QTest::newRow("fr thousands not grouped") << "fr_FR" << 7200.0 << "7200";
    QTest::newRow("en thousands not grouped") << "en_US" << 1234567.25 << "1234567.25";
    // 0.1 comes out as "0.1", the shortest form that reads back as the same double.
    QTest::newRow("shortest form") << "en_US" << 0.1 << "0.1";
    QTest::newRow("negative") << "en_US" << -7.5 << "-7.5";
    QTest::newRow("zero") << "fr_FR" << 0.0 << "0";
    // Negative zero comes out as "0", with no minus sign.
    QTest::newRow("negative zero") << "fr_FR" << -0.0 << "0";
}

// Twips as panel 2 shows them: shortest form, no grouping, no leading blank.
void TextFormatTest::numberText()
{
    QFETCH(QString, locale);
    QFETCH(double, number);
    QFETCH(QString, expected);

    QLocale::setDefault(QLocale(locale));
    QCOMPARE(TextFormat::numberText(number), expected);
}

void TextFormatTest::upperCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "anim.gif"
                           << "ANIM.GIF";
    // Accented lower-case letters become accented capitals, not plain ones.
    QTest::newRow("accents") << QString::fromUtf8("été à noël ç.gif")
                             << QString::fromUtf8("ÉTÉ À NOËL Ç.GIF");
    // Digits, blanks and signs pass through unchanged; only letters change.
    QTest::newRow("digits and signs") << "1-2_3 (x)~.gif"
                                      << "1-2_3 (X)~.GIF";
    QTest::newRow("empty") << ""
                           << "";
}

void TextFormatTest::upperCase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(TextFormat::upperCase(text), expected);
}

// QTEST_APPLESS_MAIN makes no application object; QLocale and the upper-casing need none.
QTEST_APPLESS_MAIN(TextFormatTest)
#include "TextFormatTest.moc"
