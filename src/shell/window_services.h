#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "shell/defined_window.h"

namespace quorvane::shell {

// Text of a window (caption), label, button, check box, group box or edit field.
enum class TextProperty { Text };

// Integer properties. Visible, Disabled and Checked read 1 or 0; CurrentItem is -1 when no
// item is current; TextRevision grows with every change of an edit field's text.
enum class IntProperty {
    Visible,
    Disabled,
    Checked,
    CurrentItem,
    FontSize,
    Left,
    Top,
    Width,
    Height,
    PortNumber,
    BaudRate,
    DataBits,
    FurtherLineSetting,
    ListeningPort,
    TextRevision,
};

QString GetControlProperty(DefinedWindow& window, const QString& control, TextProperty property);
int GetControlProperty(DefinedWindow& window, const QString& control, IntProperty property);
void SetControlProperty(DefinedWindow& window, const QString& control, TextProperty property,
                        const QString& value);
void SetControlProperty(DefinedWindow& window, const QString& control, IntProperty property,
                        int value);

// Adds the text at the end of an edit field's text.
void AppendEditText(DefinedWindow& window, const QString& editField, QStringView text);

int GetComboItemCount(DefinedWindow& window, const QString& comboBox);
// The item data at `index`; 0 for an index that names no item.
int GetComboItemData(DefinedWindow& window, const QString& comboBox, int index);
// Adds an item after the existing ones; the current item stays as it was.
void AddComboItem(DefinedWindow& window, const QString& comboBox, const QString& text, int data);
// Removes every item; no item is current afterwards.
void ClearComboItems(DefinedWindow& window, const QString& comboBox);

void SetStatusBarPartText(DefinedWindow& window, const QString& statusBar, int part,
                          const QString& text);

// True when the port is open with its current settings.
bool OpenSerialPort(DefinedWindow& window, const QString& serialPort);
void CloseSerialPort(DefinedWindow& window, const QString& serialPort);

QString GetCurrentClient(DefinedWindow& window, const QString& server);
bool SendToClient(DefinedWindow& window, const QString& server, const QString& client,
                  const QByteArray& bytes);
void DisconnectClient(DefinedWindow& window, const QString& server, const QString& client);

// Shows a window and raises its created event; a modal one returns only after it has been
// destroyed, while the events of other sources go on being handled.
void OpenWindow(DefinedWindow* window, QWidget* parent, bool modal);
// For a window: its will-be-destroyed event, then it goes with its contents. For a component:
// it goes, and no event of it follows. What is already gone is left alone.
void DestroyComponent(DefinedWindow& window, const QString& component);
void ProcessPendingEvents();
int QueryScreenWidth();
int QueryScreenHeight();

// Shows the first window of the program and raises its created event.
void OpenStartWindow(DefinedWindow* window);
// Delivers events until the first window has been destroyed; gives the loop's exit code.
int RunMessageLoop();
// Ends the process at once with that code, every thread with it (standard streams flushed).
[[noreturn]] void ExitWithCode(int code);

}  // namespace quorvane::shell
