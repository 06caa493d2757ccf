/*
 * Builds the dialog for choosing the device model and ties it to the process-wide
 * CurrentDeviceModel. The constructor lays out two radio buttons in one exclusive group, each
 * above a picture, and then binds the created and will-be-destroyed handlers. On creation, the
 * button that matches CurrentDeviceModel is checked. While the dialog is being destroyed, the
 * checked button is written back, so the choice takes effect when the dialog goes away, not when a
 * button is clicked.
 */
#include "shell/device_model_dialog.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace quorvane::shell {

namespace {

using namespace quorvane::names;

// These are the model numbers as they are kept in CurrentDeviceModel; any other value leaves both
// buttons unchecked when the dialog opens.
constexpr int kModelOne = 1;
constexpr int kModelTwo = 2;

}  // namespace

DeviceModelDialog::DeviceModelDialog() : DefinedWindow(names::DeviceModelDialog) {
    build();
    onCreated = [this] { OnDeviceModelDialogCreated(*this); };
    onDestroying = [this] { OnDeviceModelDialogDestroying(*this); };
}

DeviceModelDialog::~DeviceModelDialog() = default;

void DeviceModelDialog::build() {
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("设备型号选择"));
    // The rectangle is the frame, title bar included, so the dialog's own area is somewhat smaller
    // than 380 by 250.
    placeFrame(QRect(50, 50, 380, 250));

    // A QButtonGroup is exclusive by default, so checking one model unchecks the other, and at
    // most one of the two reads as checked.
    auto* models = new QButtonGroup(this);
    auto radioButton = [this, models](const QString& name, QRect place, const QString& caption) {
        auto* button = define(new QRadioButton(caption, this), name);
        button->setGeometry(place);
        models->addButton(button);
    };
    radioButton(单选框1, {32, 40, 144, 24}, QStringLiteral("OstrelI型（没有网口）"));
    radioButton(单选框2, {224, 40, 136, 24}, QStringLiteral("OstrelII型（有网口）"));

    // Each picture is fitted into its box whole, centred, in its own proportions.
    auto pictureBox = [this](const QString& name, QRect place, const QString& picture) {
        auto* box = define(new QLabel(this), name);
        box->setGeometry(place);
        box->setAlignment(Qt::AlignCenter);
        // Worked example: a 304 by 200 picture in the 152 by 128 box scales by 0.5 to 152 by 100,
        // and the centring leaves 14 pixels above and below.
        box->setPixmap(
            QPixmap(picture).scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    pictureBox(图片框1, {32, 80, 152, 128}, QStringLiteral(":/pictures/model-1.png"));
    pictureBox(图片框2, {208, 80, 144, 120}, QStringLiteral(":/pictures/model-2.png"));
}

void DeviceModelDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys go on to the base class, so they keep their default handling.
    DefinedWindow::keyPressEvent(event);
}

void OnDeviceModelClicked(MainWindow& window) {
    OpenWindow(new DeviceModelDialog(), &window, true);
}

void OnDeviceModelDialogCreated(DeviceModelDialog& dialog) {
    // The two tests are independent and at most one can match; a value of 0, for instance when
    // nothing was saved, leaves both unchecked.
    if (CurrentDeviceModel == kModelOne) {
        SetControlProperty(dialog, 单选框1, IntProperty::Checked, 1);
    }
    if (CurrentDeviceModel == kModelTwo) {
        SetControlProperty(dialog, 单选框2, IntProperty::Checked, 1);
    }
}

void OnDeviceModelDialogDestroying(DeviceModelDialog& dialog) {
    // This runs while the controls still exist. With neither button checked, CurrentDeviceModel
    // keeps its old value, so an unset 0 stays 0.
    if (GetControlProperty(dialog, 单选框1, IntProperty::Checked) == 1) {
        CurrentDeviceModel = kModelOne;
    }
    if (GetControlProperty(dialog, 单选框2, IntProperty::Checked) == 1) {
        CurrentDeviceModel = kModelTwo;
    }
}

}  // namespace quorvane::shell
