#pragma once

namespace quorvane::shell {

class MainWindow;

// Brings the main window from its definition into its working state.
void OnMainWindowCreated(MainWindow& window);

// Makes the last item of the port box whose port number is the saved one current; with no
// such item the current item stays as it is.
void SelectSavedPort(MainWindow& window);

}  // namespace quorvane::shell
