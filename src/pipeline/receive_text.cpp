#include "pipeline/receive_text.h"

#include <algorithm>

namespace quorvane::pipeline {

qsizetype NewFrameEndSearchStart(qsizetype textLength, qsizetype appendedLength) {
    return std::max<qsizetype>(0, textLength - appendedLength - (kFrameEndMarker.size() - 1));
}

bool HoldsFrameEnd(QStringView text, qsizetype from) {
    if (from >= text.size()) {
        return false;
    }
    return text.indexOf(kFrameEndMarker, std::max<qsizetype>(0, from), Qt::CaseSensitive) >= 0;
}

}  // namespace quorvane::pipeline
