#include "shell/startup.h"

#include "shell/full_screen_layout.h"
#include "shell/main_window.h"

namespace quorvane::shell {

void OnMainWindowCreated(MainWindow& window) {
    LayOutFullScreen(window);
}

}  // namespace quorvane::shell
