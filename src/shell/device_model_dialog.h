#pragma once

#include "shell/defined_window.h"

namespace quorvane::shell {

class MainWindow;

// The dialog in which the operator chooses the controller model: one radio button per model,
// each above a picture of that controller's front panel.
class DeviceModelDialog : public DefinedWindow {
    Q_OBJECT

public:
    DeviceModelDialog();
    ~DeviceModelDialog() override;

protected:
    // Esc closes the dialog like the title bar's close button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
};

// Opens the device-model dialog modally, owned by the main window; returns once it is gone.
void OnDeviceModelClicked(MainWindow& window);
// Marks the radio button of the model in force, if it is 1 or 2.
void OnDeviceModelDialogCreated(DeviceModelDialog& dialog);
// Takes the marked radio button over as the model in force; none marked keeps it.
void OnDeviceModelDialogDestroying(DeviceModelDialog& dialog);

}  // namespace quorvane::shell
