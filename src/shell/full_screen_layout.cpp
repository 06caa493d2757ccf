/*
 * Applies the numbers from ComputeFullScreenLayout to the main window's named controls. The window
 * takes the whole screen and the port box gets its fixed caption size. Both clock bands share font
 * size, width, height and left edge, and differ only in their tops.
 */
#include "shell/full_screen_layout.h"

#include "shell/control_names.h"
#include "shell/layout_rules.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::shell {

void LayOutFullScreen(MainWindow& window) {
    using namespace quorvane::names;
    // Worked example for a 1280 by 1024 screen: the clock font is 146, the bands are 150 high, and
    // the tops are 341 and 512.
    const FullScreenLayout layout =
        ComputeFullScreenLayout(QueryScreenWidth(), QueryScreenHeight());
    const auto set = [&window](const QString& control, IntProperty property, int value) {
        SetControlProperty(window, control, property, value);
    };
    set(names::MainWindow, IntProperty::Left, layout.windowLeft);
    set(names::MainWindow, IntProperty::Top, layout.windowTop);
    set(names::MainWindow, IntProperty::Height, layout.windowHeight);
    set(names::MainWindow, IntProperty::Width, layout.windowWidth);
    set(组合框1, IntProperty::FontSize, layout.portBoxFontSize);
    set(节时间, IntProperty::FontSize, layout.clockFontSize);
    set(二十四秒时间, IntProperty::FontSize, layout.clockFontSize);
    set(节时间, IntProperty::Width, layout.clockWidth);
    set(二十四秒时间, IntProperty::Width, layout.clockWidth);
    set(节时间, IntProperty::Height, layout.clockHeight);
    set(二十四秒时间, IntProperty::Height, layout.clockHeight);
    set(节时间, IntProperty::Top, layout.gameClockTop);
    set(二十四秒时间, IntProperty::Top, layout.shotClockTop);
    set(节时间, IntProperty::Left, layout.clockLeft);
    set(二十四秒时间, IntProperty::Left, layout.clockLeft);
}

}  // namespace quorvane::shell
