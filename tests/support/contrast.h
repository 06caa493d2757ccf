#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace quorvane::testing {

// Relative luminance of a colour 0xRRGGBB (any alpha byte ignored) as the web accessibility
// guidelines define it.
inline double RelativeLuminance(quint32 rgb) {
    const auto channel = [](quint32 value) {
        const double c = (value & 0xff) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

// Contrast ratio of two colours, from 1 (alike) to 21 (black on white).
inline double ContrastRatio(quint32 a, quint32 b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace quorvane::testing
