/*
 * Brings the main window into its working state once it is created. It applies skin 10, lays the
 * window out full screen, and fills the port list. It adds the program version to the title,
 * status bar and 标签8, zeroes five time fields, and extends 标签7's caption with the output folder
 * and web address. It then disables 按钮2, reads the saved port and device model into shared values,
 * and selects the saved port. SelectSavedPort depends on RefreshPortList having filled 组合框1 and on
 * SavedPortNumber having been read, which is why it runs last.
 */
#include "shell/startup.h"

#include <QStringList>

#include "acquisition/acquisition_handlers.h"
#include "acquisition/settings_file.h"
#include "pipeline/text_values.h"
#include "platform/local_addresses.h"
#include "platform/program_directory.h"
#include "platform/version_info.h"
#include "shell/control_names.h"
#include "shell/full_screen_layout.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/skin.h"
#include "shell/startup_rules.h"
#include "shell/window_services.h"

namespace quorvane::shell {

namespace {

using namespace quorvane::names;

// Must lie within 1 to kSkinCount, or ApplySkin restores the unskinned look.
constexpr int kScoreboardSkin = 10;
const QString kStartHint = QStringLiteral("请在设置后再点击开始获取，工作时不能拔掉数据线！");
const QString kVersionCaption = QStringLiteral("版本号：");

}  // namespace

void OnMainWindowCreated(MainWindow& window) {
    constexpr auto Text = TextProperty::Text;
    ApplySkin(kScoreboardSkin);
    LayOutFullScreen(window);
    RefreshPortList(window);
    const QString version = platform::ReadOwnFileVersion();
    QStringList addresses;
    // An empty list makes the caption show 127.0.0.1.
    platform::ListLocalIPv4Addresses(addresses);

    SetControlProperty(
        window, names::MainWindow, Text,
        GetControlProperty(window, names::MainWindow, Text) + QStringLiteral(" V") + version);
    SetStatusBarPartText(window, 状态条1, StatePart, kStartHint);
    for (const QString& field : {场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒}) {
        SetControlProperty(window, field, Text, QString::number(0));
    }
    SetControlProperty(window, 标签8, Text, kVersionCaption + version);
    SetStatusBarPartText(window, 状态条1, VersionPart, kVersionCaption + version);
    SetControlProperty(
        window, 标签7, Text,
        GetControlProperty(window, 标签7, Text) +
            OutputsCaptionAddition(platform::ProgramDirectory(), addresses, HttpPort));
    SetControlProperty(window, 按钮2, IntProperty::Disabled, 1);

    // Both values are read before SelectSavedPort, which converts SavedPortNumber to an integer.
    SavedPortNumber =
        acquisition::ReadConfigValue(acquisition::kPortSetting, acquisition::kPortSetting);
    CurrentDeviceModel = pipeline::IntegerValueOfText(acquisition::ReadConfigValue(
        acquisition::kDeviceModelSetting, acquisition::kDeviceModelSetting));
    SelectSavedPort(window);
}

void SelectSavedPort(MainWindow& window) {
    const int savedPort = pipeline::IntegerValueOfText(SavedPortNumber);
    const int count = GetComboItemCount(window, 组合框1);
    for (int index = 0; index < count; ++index) {
        // Every match is made current in turn, so the last one stays.
        if (GetComboItemData(window, 组合框1, index) == savedPort) {
            SetControlProperty(window, 组合框1, IntProperty::CurrentItem, index);
        }
    }
}

}  // namespace quorvane::shell
