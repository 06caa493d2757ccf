#pragma once

namespace quorvane::shell {

// Where the full-screen layout puts the main window and the two clock bands on a screen of
// the given size; positions of the bands are relative to the window.
struct FullScreenLayout {
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int portBoxFontSize = 0;
    int clockFontSize = 0;
    int clockWidth = 0;
    int clockHeight = 0;
    int gameClockTop = 0;
    int shotClockTop = 0;
    int clockLeft = 0;

    bool operator==(const FullScreenLayout&) const = default;
};

FullScreenLayout ComputeFullScreenLayout(int screenWidth, int screenHeight);

}  // namespace quorvane::shell
