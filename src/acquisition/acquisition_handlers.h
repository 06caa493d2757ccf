#pragma once

namespace quorvane::shell {
class MainWindow;
}

namespace quorvane::acquisition {

// Opens the serial port chosen in the port box and reports the outcome; on every start attempt
// saves the chosen port (when an item is chosen) and the device model to config.ini.
void OnStartClicked(shell::MainWindow& window);
// Closes the serial port and returns the controls to the stopped state.
void OnStopClicked(shell::MainWindow& window);
// Closes the serial port for good when the main window goes.
void OnMainWindowDestroying(shell::MainWindow& window);
// The serial device failed while open (unplugged, the other end gone): closes the port and
// returns the controls to the stopped state.
void OnSerialPortFailed(shell::MainWindow& window);
void OnPortListDropDown(shell::MainWindow& window);
// Empties the port box and adds one item per serial port found (friendly name, port number);
// no item is current afterwards.
void RefreshPortList(shell::MainWindow& window);
// 1 disables the port box, the start button and the five output settings and enables the stop
// button; 0 does the reverse; any other state changes nothing.
void SetAcquisitionControls(shell::MainWindow& window, int state);

}  // namespace quorvane::acquisition

namespace quorvane::shell {
using acquisition::OnMainWindowDestroying;
using acquisition::OnPortListDropDown;
using acquisition::OnSerialPortFailed;
using acquisition::OnStartClicked;
using acquisition::OnStopClicked;
using acquisition::RefreshPortList;
}  // namespace quorvane::shell
