#pragma once

#include <QStringView>

namespace quorvane::pipeline {

// The text of the frame end: the units of the bytes 0xAB 0xCD; case-sensitive.
inline constexpr QStringView kFrameEndMarker = u"AB CD";

// The receive text keeps at most this many units while no frame end comes; the oldest units
// are dropped first so that the newest bytes stay.
inline constexpr qsizetype kReceiveTextMaxUnits = 256;
inline constexpr qsizetype kReceiveTextMaxLength = kReceiveTextMaxUnits * 3;

// Where a frame end that the last appended text (of `appendedLength` characters) may have
// completed can start; the text before it was already known to hold none.
qsizetype NewFrameEndSearchStart(qsizetype textLength, qsizetype appendedLength);

// Whether the frame end occurs in `text` at or after position `from` (counted from 0).
bool HoldsFrameEnd(QStringView text, qsizetype from = 0);

// Whether a completed frame text carries the six items a decode reads before its frame end. A
// frame whose start was lost (a stray byte, a cut frame) has its end among those items, and its
// marker bytes would be read as clock values.
bool HoldsWholeFrame(QStringView frameText);

}  // namespace quorvane::pipeline
