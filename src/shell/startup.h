#pragma once

namespace quorvane::shell {

class MainWindow;

// Brings the main window from its definition into its working state.
void OnMainWindowCreated(MainWindow& window);

}  // namespace quorvane::shell
