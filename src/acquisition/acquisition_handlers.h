#pragma once

namespace quorvane::shell {
class MainWindow;
}

namespace quorvane::acquisition {

void OnStartClicked(shell::MainWindow& window);
void OnStopClicked(shell::MainWindow& window);
// Closes the serial port for good when the main window goes.
void OnMainWindowDestroying(shell::MainWindow& window);
void OnPortListDropDown(shell::MainWindow& window);
// Empties the port box and adds one item per serial port found (friendly name, port number);
// no item is current afterwards.
void RefreshPortList(shell::MainWindow& window);

}  // namespace quorvane::acquisition

namespace quorvane::shell {
using acquisition::OnMainWindowDestroying;
using acquisition::OnPortListDropDown;
using acquisition::OnStartClicked;
using acquisition::OnStopClicked;
using acquisition::RefreshPortList;
}  // namespace quorvane::shell
