#pragma once

namespace quorvane::shell {

class MainWindow;

// Makes the main window cover the screen, frame included, with the two clocks as bands
// across it, sized from the screen's height.
void LayOutFullScreen(MainWindow& window);

}  // namespace quorvane::shell
