/*
 * Decodes a frame of space-separated hexadecimal items into clock texts. DecodeFrameText splits
 * the frame and reads items 0 to 5 through ParseHexText, which prefixes "0x" and hands the text to
 * CallStrToIntEx. Each value is written as decimal text into a copy of the previous state, so
 * fields the frame does not set keep their old text.
 */
#include "pipeline/frame_decoder.h"

#include "pipeline/text_values.h"

namespace quorvane::pipeline {

namespace {

// The blanks that StrToIntExA skips before the number.
bool IsLeadingBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

int DecimalDigitValue(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - u'0' : -1;
}

int HexDigitValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - u'0';
    }
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) {
        return c.unicode() - u'a' + 10;
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

QString DecimalOfItem(const QStringList& items, qsizetype index) {
    // Example: the item "1E" reads as 0x1E and gives the text "30".
    return QString::number(ParseHexText(items.at(index)));
}

}  // namespace

QStringList SplitFrameItems(QStringView frameText) {
    QStringList items;
    // Only spaces separate items, and runs of them give no empty items: "01  02 " splits into "01"
    // and "02".
    for (const QStringView piece : frameText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        items.append(piece.toString());
    }
    return items;
}

std::optional<ClockState> DecodeFrameText(const ClockState& before, QStringView frameText,
                                          int deviceModel) {
    const QStringList items = SplitFrameItems(frameText);
    if (items.size() < kFrameItemsNeeded) {
        return std::nullopt;
    }
    ClockState state = before;
    // Models 1 and 2 differ only in which of items 2 and 3 holds the minutes; any other model
    // keeps the game minutes and seconds from before.
    if (deviceModel == 1) {
        state.gameMinutes = DecimalOfItem(items, 3);
        state.gameSeconds = PadToTwoDigits(DecimalOfItem(items, 2));
    }
    if (deviceModel == 2) {
        state.gameMinutes = DecimalOfItem(items, 2);
        state.gameSeconds = PadToTwoDigits(DecimalOfItem(items, 3));
    }
    const QString tenths = DecimalOfItem(items, 4);
    state.shotSeconds = DecimalOfItem(items, 5);
    // Item 4 holds both tenths as one decimal number. 18 gives shot tenth 1 and game tenth 8, and
    // 5 gives game tenth 5 with shot tenth 0. Three or more characters leave both as before.
    if (tenths.size() == 2) {
        state.shotTenths = tenths.at(0);
        state.gameTenths = tenths.at(1);
    }
    if (tenths.size() == 1) {
        state.gameTenths = tenths;
        state.shotTenths = QStringLiteral("0");
    }
    state.status1 = DecimalOfItem(items, 0);
    state.status2 = DecimalOfItem(items, 1);
    return state;
}

QString GameClockCaption(const ClockState& state) {
    return state.gameMinutes + QLatin1Char(':') + state.gameSeconds + QLatin1Char('.') +
           state.gameTenths;
}

QString ShotClockCaption(const ClockState& state) {
    return state.shotSeconds + QLatin1Char('.') + state.shotTenths;
}

int ParseHexText(QStringView text) {
    int result = 0;
    if (text.startsWith(u"0x")) {
        // Only a lowercase "0x" counts as already prefixed. The success flag is ignored, so text
        // that cannot be read leaves result at 0.
        CallStrToIntEx(text, kStifSupportHex, result);
    } else {
        QString prefixed = QStringLiteral("0x");
        prefixed += text;
        CallStrToIntEx(prefixed, kStifSupportHex, result);
    }
    return result;
}

bool CallStrToIntEx(QStringView text, int flags, int& result) {
    qsizetype i = 0;
    while (i < text.size() && IsLeadingBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Arithmetic in unsigned 32 bits wraps around as the platform's does.
    quint32 value = 0;
    // The hexadecimal path needs a hex digit right after "0x"; otherwise the text is read as
    // decimal, so a bare "0x" gives 0.
    const bool hexNumber = (flags & kStifSupportHex) != 0 && i + 2 < text.size() &&
                           text[i] == QLatin1Char('0') &&
                           (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')) &&
                           HexDigitValue(text[i + 2]) >= 0;
    if (hexNumber) {
        // StrToIntExA reads a hexadecimal number as a bit pattern: the sign is not applied.
        for (i += 2; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
            value = value * 16u + static_cast<quint32>(HexDigitValue(text[i]));
        }
        result = static_cast<int>(value);
        return true;
    }
    if (i >= text.size() || DecimalDigitValue(text[i]) < 0) {
        return false;
    }
    for (; i < text.size() && DecimalDigitValue(text[i]) >= 0; ++i) {
        value = value * 10u + static_cast<quint32>(DecimalDigitValue(text[i]));
    }
    // Example: "-12" gives value 12, and 0u - 12 cast to int is -12.
    result = static_cast<int>(negative ? 0u - value : value);
    return true;
}

}  // namespace quorvane::pipeline
