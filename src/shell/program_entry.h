#pragma once

namespace quorvane::shell {

class MainWindow;

// Sets the code page of window titles; gives 0.
int InitializeCodePage();

// The process entry: opens the main window, runs the event loop until it has been destroyed
// and ends the process with exit code 0.
[[noreturn]] void RunProgram(int argc, char** argv);

void OnCloseClicked(MainWindow& window);

}  // namespace quorvane::shell
