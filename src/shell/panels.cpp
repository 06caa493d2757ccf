#include "shell/panels.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include "platform/program_directory.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::shell {

namespace {

void FlipPanel(MainWindow& window, const QString& panel) {
    const bool shown = GetControlProperty(window, panel, IntProperty::Visible) == 1;
    SetControlProperty(window, panel, IntProperty::Visible, shown ? 0 : 1);
    // A panel that is shown lies above the clock bands, so each of its controls takes clicks.
    if (!shown) {
        if (auto* widget = window.controlAs<QWidget>(panel)) {
            widget->raise();
        }
    }
}

}  // namespace

QString HelpPagePath() {
    return platform::ProgramFilePath(u"help.html");
}

QString HelpSiteAddress() {
    return QUrl::fromLocalFile(HelpPagePath()).toString();
}

void OnSettingsClicked(MainWindow& window) {
    FlipPanel(window, names::分组框2);
}

void OnGameClockRightMouseDown(MainWindow& window, int, int, int) {
    ToggleDataPanel(window);
}

void ToggleDataPanel(MainWindow& window) {
    FlipPanel(window, names::分组框1);
}

void OnHelpClicked(MainWindow&) {
    OpenHelpSite();
}

void OpenHelpSite() {
    if (OpenUrlInInternetExplorer(HelpSiteAddress())) {
        return;
    }
    // No browser took the page: the operator learns where it is, to open it some other way.
    QMessageBox box(QMessageBox::Information, QStringLiteral("帮助"),
                    QStringLiteral("没有可以打开帮助页面的浏览器。帮助页面在：\n") + HelpPagePath(),
                    QMessageBox::Ok);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool OpenUrlInInternetExplorer(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}

}  // namespace quorvane::shell
