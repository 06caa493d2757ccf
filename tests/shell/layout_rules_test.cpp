/*
 * Checks that ComputeFullScreenLayout fills the whole screen from its top-left corner, keeps the
 * port box font at 12 and gives the game clock and shot clock bands the full screen width. Each
 * screen size in the table carries its own expected font size, band height and band tops, and one
 * parameterised test compares the whole FullScreenLayout struct at once.
 */
#include "shell/layout_rules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvane::shell {
namespace {

// One screen size and the layout values expected for it; name also becomes the test's suffix.
struct LayoutCase {
    const char* name;
    int width;
    int height;
    int fontSize;
    int bandHeight;
    int gameClockTop;
    int shotClockTop;
};

// Lets failure messages show the case name instead of a byte dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class FullScreenLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FullScreenLayoutTest, CoversTheScreenWithTwoBandsStackedInTheMiddle) {
    const LayoutCase& c = GetParam();
    FullScreenLayout expected;
    expected.windowLeft = 0;
    expected.windowTop = 0;
    expected.windowWidth = c.width;
    expected.windowHeight = c.height;
    expected.portBoxFontSize = 12;
    expected.clockFontSize = c.fontSize;
    expected.clockWidth = c.width;
    expected.clockHeight = c.bandHeight;
    expected.gameClockTop = c.gameClockTop;
    expected.shotClockTop = c.shotClockTop;
    expected.clockLeft = 0;
    EXPECT_EQ(ComputeFullScreenLayout(c.width, c.height), expected);
}

// In every row the shot clock top is half the height and the game clock top is a third of it,
// rounded down, e.g. 768 gives 384 and 256.
INSTANTIATE_TEST_SUITE_P(
    Screens, FullScreenLayoutTest,
    ::testing::Values(LayoutCase{"FullHd", 1920, 1080, 154, 158, 360, 540},
                      // 1024 / 6.0 * 3.0 is exactly 512.0 in double precision, not 511.
                      LayoutCase{"Sxga", 1280, 1024, 146, 150, 341, 512},
                      LayoutCase{"Wxga", 1366, 768, 109, 112, 256, 384},
                      LayoutCase{"Hd", 1280, 720, 102, 105, 240, 360}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvane::shell
