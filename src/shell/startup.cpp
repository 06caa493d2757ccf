#include "shell/startup.h"

#include "shell/main_window.h"

namespace quorvane::shell {

void OnMainWindowCreated(MainWindow&) {}

}  // namespace quorvane::shell
