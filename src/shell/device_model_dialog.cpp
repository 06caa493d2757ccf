#include "shell/device_model_dialog.h"

#include "shell/main_window.h"

namespace quorvane::shell {

void OnDeviceModelClicked(MainWindow&) {}

}  // namespace quorvane::shell
