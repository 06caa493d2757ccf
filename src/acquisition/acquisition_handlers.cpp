#include "acquisition/acquisition_handlers.h"

#include <QPointer>

#include <optional>

#include "acquisition/port_discovery.h"
#include "acquisition/settings_file.h"
#include "acquisition/timed_message_box.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace quorvane::acquisition {

using namespace quorvane::shell;

namespace {

constexpr int kBaudRate = 19200;
constexpr int kDataBits = 8;
constexpr int kFurtherLineSetting = 1;

void ShowState(MainWindow& window, const QString& text) {
    SetStatusBarPartText(window, names::状态条1, StatePart, text);
}

// The port number of the port box's current item; none when no item is current.
std::optional<int> ChosenPortNumber(MainWindow& window) {
    const int current = GetControlProperty(window, names::组合框1, IntProperty::CurrentItem);
    if (current < 0 || current >= GetComboItemCount(window, names::组合框1)) {
        return std::nullopt;
    }
    return GetComboItemData(window, names::组合框1, current);
}

}  // namespace

void OnStartClicked(MainWindow& window) {
    SetControlProperty(window, names::端口1, IntProperty::BaudRate, kBaudRate);
    SetControlProperty(window, names::端口1, IntProperty::DataBits, kDataBits);
    SetControlProperty(window, names::端口1, IntProperty::FurtherLineSetting, kFurtherLineSetting);

    // Without a chosen port nothing is opened.
    bool opened = false;
    if (const std::optional<int> port = ChosenPortNumber(window)) {
        SetControlProperty(window, names::端口1, IntProperty::PortNumber, *port);
        opened = OpenSerialPort(window, names::端口1);
    }

    if (opened) {
        // The controller's first frame starts a new receive text: neither the window's sample
        // frame nor the bytes a stop left in mid-frame are decoded with it.
        SetControlProperty(window, names::编辑框1, TextProperty::Text, QString());
        ShowState(window, QStringLiteral("开始获取数据"));
        SetAcquisitionControls(window, 1);
    } else {
        ShowState(window, QStringLiteral("数据获取失败"));
        // Events are handled while the box searches its owner and while it is open; the
        // window may be closed meanwhile, and then nothing more is done.
        const QPointer<MainWindow> alive(&window);
        ShowTimedMessageBox(QStringLiteral("启动失败，请确认端口是否被占用，是否正确安装驱动！"),
                            kMessageBoxOk, QStringLiteral("启动失败"), std::nullopt,
                            kFailureBoxTimeOutMs);
        if (alive.isNull() || alive->isBeingDestroyed()) {
            return;
        }
    }

    // A start without a chosen port keeps the port saved before.
    if (const std::optional<int> port = ChosenPortNumber(window)) {
        WriteConfigValue(kPortSetting, kPortSetting, QString::number(*port));
    }
    WriteConfigValue(kDeviceModelSetting, kDeviceModelSetting, QString::number(CurrentDeviceModel));
}

void OnStopClicked(MainWindow& window) {
    CloseSerialPort(window, names::端口1);
    ShowState(window, QStringLiteral("停止获取数据"));
    SetAcquisitionControls(window, 0);
}

void OnMainWindowDestroying(MainWindow& window) {
    CloseSerialPort(window, names::端口1);
    DestroyComponent(window, names::端口1);
}

void OnSerialPortFailed(MainWindow& window) {
    CloseSerialPort(window, names::端口1);
    ShowState(window, QStringLiteral("数据获取失败"));
    SetAcquisitionControls(window, 0);
}

void OnPortListDropDown(MainWindow& window) {
    RefreshPortList(window);
}

void RefreshPortList(MainWindow& window) {
    ClearComboItems(window, names::组合框1);
    QList<QString> portNames;
    QList<int> portNumbers;
    const int count = EnumerateSerialPorts(portNames, portNumbers);
    for (int i = 0; i < count; ++i) {
        AddComboItem(window, names::组合框1, portNames[i], portNumbers[i]);
    }
}

void SetAcquisitionControls(MainWindow& window, int state) {
    if (state != 0 && state != 1) {
        return;
    }
    const int running = state;
    const int stopped = 1 - state;
    SetControlProperty(window, names::组合框1, IntProperty::Disabled, running);
    SetControlProperty(window, names::按钮1, IntProperty::Disabled, running);
    SetControlProperty(window, names::按钮2, IntProperty::Disabled, stopped);
    for (const QString& box :
         {names::选择框1, names::选择框2, names::选择框3, names::选择框4, names::选择框5}) {
        SetControlProperty(window, box, IntProperty::Disabled, running);
    }
}

}  // namespace quorvane::acquisition
