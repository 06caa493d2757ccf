#include "shell/layout_rules.h"

#include <cmath>

namespace quorvane::shell {

namespace {

// The 12-pixel caption face of the settings panel: in a larger face the 120-pixel port box cuts
// off the device of the chosen port.
constexpr int kPortBoxFontSize = 12;
constexpr double kFontDivisor = 7.0;
// The bands are a little taller than the figures: not the font divisor.
constexpr double kBandHeightDivisor = 6.8;
constexpr double kSixths = 6.0;
constexpr double kGameClockSixth = 2.0;
constexpr double kShotClockSixth = 3.0;

int RoundedDown(double value) {
    return static_cast<int>(std::floor(value));
}

// The sixth is rounded to a double before it is multiplied, and the product before its
// fraction is dropped: on a 1024-pixel screen that gives 512, not 511.
int SixthsDown(int screenHeight, double sixths) {
    const double sixth = static_cast<double>(screenHeight) / kSixths;
    const double top = sixth * sixths;
    return static_cast<int>(std::trunc(top));
}

}  // namespace

FullScreenLayout ComputeFullScreenLayout(int screenWidth, int screenHeight) {
    const double height = static_cast<double>(screenHeight);
    FullScreenLayout layout;
    layout.windowLeft = 0;
    layout.windowTop = 0;
    layout.windowWidth = screenWidth;
    layout.windowHeight = screenHeight;
    layout.portBoxFontSize = kPortBoxFontSize;
    layout.clockFontSize = RoundedDown(height / kFontDivisor);
    layout.clockWidth = screenWidth;
    layout.clockHeight = RoundedDown(height / kBandHeightDivisor);
    layout.gameClockTop = SixthsDown(screenHeight, kGameClockSixth);
    layout.shotClockTop = SixthsDown(screenHeight, kShotClockSixth);
    layout.clockLeft = 0;
    return layout;
}

}  // namespace quorvane::shell
