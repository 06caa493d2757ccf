/*
 * Turns bytes into upper-case hexadecimal text: each byte becomes a two-digit pair, used both for
 * whole byte arrays and for the spaced units of received bytes.
 */
#include "pipeline/hex_text.h"

namespace quorvane::pipeline {

namespace {

QChar HexDigit(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return QLatin1Char(kDigits[value & 0x0F]);
}

}  // namespace

QString FormatHexDigitPair(quint8 byte) {
    QString pair(2, Qt::Uninitialized);
    pair[0] = HexDigit(byte >> 4);
    pair[1] = HexDigit(byte & 0x0F);
    return pair;
}

QString FormatBytesAsHex(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        text += FormatHexDigitPair(static_cast<quint8>(byte));
    }
    return text;
}

QString HexFrameUnit(int eventValue) {
    // Only the low eight bits count, so eventValue 0x1AB gives "AB ".
    return FormatHexDigitPair(static_cast<quint8>(eventValue & 0xFF)) + QLatin1Char(' ');
}

}  // namespace quorvane::pipeline
