#pragma once

namespace quorvane::shell {

class MainWindow;

// Opens the device-model dialog modally.
void OnDeviceModelClicked(MainWindow& window);

}  // namespace quorvane::shell
