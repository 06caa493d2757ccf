#include "acquisition/acquisition_handlers.h"

#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::acquisition {

using namespace quorvane::shell;

void OnStartClicked(MainWindow&) {}

void OnStopClicked(MainWindow&) {}

void OnMainWindowDestroying(MainWindow& window) {
    CloseSerialPort(window, names::端口1);
    DestroyComponent(window, names::端口1);
}

void OnPortListDropDown(MainWindow&) {}

void RefreshPortList(MainWindow&) {}

}  // namespace quorvane::acquisition
