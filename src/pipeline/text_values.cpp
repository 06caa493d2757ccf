/*
 * Lenient leading-integer parsing that saturates at the 32-bit bounds, and padding of a
 * one-character text to two characters.
 */
#include "pipeline/text_values.h"

#include <climits>

namespace quorvane::pipeline {

namespace {

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsDecimalDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

int IntegerValueOfText(QStringView text) {
    // Only leading blanks are skipped; for "  -12x" the sign is read, then the value runs -1, -12,
    // and the scan stops at x.
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate with the sign applied, clamping at the 32-bit bounds.
    long long value = 0;
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
        const int digit = text[i].unicode() - u'0';
        value = value * 10 + (negative ? -digit : digit);
        // Clamping after every digit keeps the next value * 10 well inside long long for any digit
        // count, so a long run of nines stays at INT_MAX.
        if (value > INT_MAX) {
            value = INT_MAX;
        } else if (value < INT_MIN) {
            value = INT_MIN;
        }
    }
    return static_cast<int>(value);
}

QString PadToTwoDigits(const QString& text) {
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

}  // namespace quorvane::pipeline
