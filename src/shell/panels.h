#pragma once

#include <QString>

namespace quorvane::shell {

class MainWindow;

// The operator's help page that ships beside the executable, as a path and as an address.
QString HelpPagePath();
QString HelpSiteAddress();

// Shows or hides the settings panel.
void OnSettingsClicked(MainWindow& window);
// Shows or hides the data panel; the event's arguments are not read.
void OnGameClockRightMouseDown(MainWindow& window, int buttons, int x, int y);
void ToggleDataPanel(MainWindow& window);
void OnHelpClicked(MainWindow& window);
// Opens the help page; when nothing can open it, a message box names the page's path.
void OpenHelpSite();
// Opens the address in the desktop's browser; false when nothing could open it.
bool OpenUrlInInternetExplorer(const QString& address);

}  // namespace quorvane::shell
