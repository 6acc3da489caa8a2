// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextFormat.h"

#include <QLocale>

namespace {

bool isGroupingFlag(
    const QString &pattern, qsizetype index, qsizetype firstPlace, qsizetype lastPlace)
{
    return pattern.at(index) == QLatin1Char(',') && index > firstPlace && index < lastPlace;
}

} // namespace

namespace TextFormat {

QString upperCase(const QString &text)
{
    return text.toUpper();
}

// Digits fill the '#' places from the right and the leftmost place takes all
// the digits left over. With a ',' between places, the locale's separator
// stands at every thousands boundary between two digits that nothing else of
// the pattern separates ("#,ko ###": "1 234ko 567").
QString formatNumber(qint64 number, const QString &pattern)
{
    const QLocale locale;
    const quint64 magnitude
        = number < 0 ? 0 - static_cast<quint64>(number) : static_cast<quint64>(number);
    // Zero has no significant digit, so its places stay empty.
    const QString digits = magnitude == 0 ? QString() : QString::number(magnitude);
    const qsizetype digitCount = digits.size();

    const qsizetype firstPlace = pattern.indexOf(QLatin1Char('#'));
    const qsizetype lastPlace = pattern.lastIndexOf(QLatin1Char('#'));
    const qsizetype placeCount = pattern.count(QLatin1Char('#'));
    bool grouping = false;
    for (qsizetype i = firstPlace + 1; firstPlace >= 0 && i < lastPlace; ++i)
        grouping = grouping || isGroupingFlag(pattern, i, firstPlace, lastPlace);
    grouping = grouping && !(locale.numberOptions() & QLocale::OmitGroupSeparator);

    QString result;
    qsizetype place = 0;
    qsizetype nextDigit = 0;
    bool literalSinceDigit = false;
    const auto putDigits = [&](qsizetype count) {
        for (qsizetype n = 0; n < count; ++n, ++nextDigit) {
            if (nextDigit == 0 && number < 0)
                result += locale.negativeSign();
            const bool boundary = nextDigit > 0 && (digitCount - nextDigit) % 3 == 0;
            if (grouping && boundary && !literalSinceDigit)
                result += locale.groupSeparator();
            result += digits.at(nextDigit);
            literalSinceDigit = false;
        }
    };

    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('#')) {
            // Places to the right of this one take one digit each.
            const qsizetype available = digitCount - nextDigit - (placeCount - place - 1);
            putDigits(place == 0 ? qMax<qsizetype>(available, 0) : (available > 0 ? 1 : 0));
            ++place;
        } else if (!isGroupingFlag(pattern, i, firstPlace, lastPlace)) {
            result += pattern.at(i);
            literalSinceDigit = true;
        }
    }
    return result;
}

QString numberText(double number)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (number == 0)
        number = 0; // no "-0"
    return locale.toString(number, 'f', QLocale::FloatingPointShortest);
}

QString frameInfo(int number, int count, int delayMs, double speed, bool paused)
{
    QString speedText;
    if (speed == 0.25)
        speedText = QStringLiteral("¼");
    else if (speed == 0.5)
        speedText = QStringLiteral("½");
    else
        speedText = numberText(speed);
    const QString countText = count > 0 ? QString::number(count) : QStringLiteral("…");
    const QString info
        = QStringLiteral("%1/%2 · %3 ms · ×%4")
              .arg(QString::number(number), countText, QString::number(delayMs), speedText);
    return paused ? QStringLiteral("Pause · ") + info : info;
}

} // namespace TextFormat
