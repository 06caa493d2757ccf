/*
 * Supports frame detection on the receive text: an incremental start for the frame-end search, the
 * end test itself, and a check that a completed frame carries enough items.
 */
#include "pipeline/receive_text.h"

#include <algorithm>

#include "pipeline/frame_decoder.h"

namespace quorvane::pipeline {

qsizetype NewFrameEndSearchStart(qsizetype textLength, qsizetype appendedLength) {
    // Backs up by the marker length minus one so that a marker split across old and new text is
    // found; a length of 20 with 3 appended gives 13.
    return std::max<qsizetype>(0, textLength - appendedLength - (kFrameEndMarker.size() - 1));
}

bool HoldsFrameEnd(QStringView text, qsizetype from) {
    if (from >= text.size()) {
        return false;
    }
    return text.indexOf(kFrameEndMarker, std::max<qsizetype>(0, from), Qt::CaseSensitive) >= 0;
}

bool HoldsWholeFrame(QStringView frameText) {
    const qsizetype end = frameText.indexOf(kFrameEndMarker, 0, Qt::CaseSensitive);
    return end >= 0 && SplitFrameItems(frameText.first(end)).size() >= kFrameItemsNeeded;
}

}  // namespace quorvane::pipeline
