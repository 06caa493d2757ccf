#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::pipeline {

// The two upper-case hexadecimal digits of one byte, high nibble first ("0A", "FF").
QString FormatHexDigitPair(quint8 byte);

// Two upper-case hexadecimal digits per byte, in order, with nothing between them; "" for no bytes.
QString FormatBytesAsHex(const QByteArray& bytes);

// The receive-text unit of one received byte: its two digits and one space. Only the low
// eight bits of `eventValue` count.
QString HexFrameUnit(int eventValue);

}  // namespace quorvane::pipeline
