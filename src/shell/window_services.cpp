/*
 * Exposes a window's named controls to callers through free functions: each looks a control up by
 * name, uses qobject_cast to find its concrete kind, and then reads, changes or drives it. When
 * the name finds no control of a suitable kind, it falls back to an empty string, 0 or no action.
 * Serial-port and TCP-server components are matched before the generic widget checks, and a
 * DefinedWindow's own place and size go through its frame. OpenStartWindow sets a guarded
 * start-window pointer that RunMessageLoop checks, so it must be called first or the loop returns
 * 0 at once. Modal windows block in a nested event loop until they are destroyed.
 */
#include "shell/window_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "shell/controls.h"
#include "shell/serial_port_component.h"
#include "shell/tcp_server_component.h"

namespace quorvane::shell {

namespace {

// Set by OpenStartWindow. The QPointer turns null once that window is destroyed, and
// RunMessageLoop reads that as nothing to run.
QPointer<DefinedWindow> g_startWindow;

// Shorthand for the window's typed lookup. Every caller below treats a null result as nothing to
// do.
template <typename T>
T* ControlOf(DefinedWindow& window, const QString& control) {
    return window.controlAs<T>(control);
}

// The four properties that, for a DefinedWindow, address its outer frame rather than its widget
// geometry.
bool IsPlaceOrSize(IntProperty property) {
    return property == IntProperty::Left || property == IntProperty::Top ||
           property == IntProperty::Width || property == IntProperty::Height;
}

int FontSizeOf(const QWidget* widget) {
    const QFont font = widget->font();
    // Gives the pixel size when the font was set in pixels, as SetControlProperty's FontSize does,
    // and otherwise the rounded point size. For example, 10.5 pt reads 11 through qRound.
    return font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
}

}  // namespace

// The checks run in a fixed order, and the window itself comes first and yields its title. A combo
// box gives the current item's text, or an empty string when no item is current. Any other object,
// or a name that finds nothing, also gives an empty string.
QString GetControlProperty(DefinedWindow& window, const QString& control, TextProperty) {
    QObject* object = window.control(control);
    if (object == &window) {
        return window.windowTitle();
    }
    if (auto* edit = qobject_cast<EditField*>(object)) {
        return edit->fieldText();
    }
    if (auto* multiLine = qobject_cast<MultiLineEditField*>(object)) {
        return multiLine->fieldText();
    }
    if (auto* label = qobject_cast<QLabel*>(object)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        return group->title();
    }
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        return combo->currentText();
    }
    return {};
}

// Follows the getter's order but has no combo-box branch, so setting text on a QComboBox, or on a
// name that finds nothing, changes nothing.
void SetControlProperty(DefinedWindow& window, const QString& control, TextProperty,
                        const QString& value) {
    QObject* object = window.control(control);
    if (object == &window) {
        window.setWindowTitle(value);
    } else if (auto* edit = qobject_cast<EditField*>(object)) {
        edit->setFieldText(value);
    } else if (auto* multiLine = qobject_cast<MultiLineEditField*>(object)) {
        multiLine->setFieldText(value);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(value);
    }
}

// Components are matched first and answer only their own properties, so for example Visible on a
// serial port reads 0. For a DefinedWindow, Left, Top, Width and Height come from frameGeometry
// and so include its title bar and borders; its other properties fall through to the widget
// branch.
int GetControlProperty(DefinedWindow& window, const QString& control, IntProperty property) {
    QObject* object = window.control(control);
    if (auto* port = qobject_cast<SerialPortComponent*>(object)) {
        switch (property) {
            case IntProperty::PortNumber:
                return port->portNumber();
            case IntProperty::BaudRate:
                return port->baudRate();
            case IntProperty::DataBits:
                return port->dataBits();
            case IntProperty::FurtherLineSetting:
                return port->furtherLineSetting();
            default:
                return 0;
        }
    }
    if (auto* server = qobject_cast<TcpServerComponent*>(object)) {
        return property == IntProperty::ListeningPort ? server->listeningPort() : 0;
    }
    auto* topLevel = qobject_cast<DefinedWindow*>(object);
    if (topLevel != nullptr && IsPlaceOrSize(property)) {
        const QRect frame = topLevel->frameGeometry();
        if (property == IntProperty::Left) {
            return frame.x();
        }
        if (property == IntProperty::Top) {
            return frame.y();
        }
        return property == IntProperty::Width ? frame.width() : frame.height();
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return 0;
    }
    switch (property) {
        case IntProperty::Visible:
            // Reads isHidden, not isVisible, so a child that was never hidden reads 1 even while
            // its window is not shown.
            return widget->isHidden() ? 0 : 1;
        case IntProperty::Disabled:
            return widget->isEnabled() ? 0 : 1;
        case IntProperty::Checked: {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            return button != nullptr && button->isChecked() ? 1 : 0;
        }
        case IntProperty::CurrentItem: {
            auto* combo = qobject_cast<QComboBox*>(widget);
            // Gives -1 for a widget that is not a combo box, and QComboBox itself gives -1 when
            // nothing is current.
            return combo != nullptr ? combo->currentIndex() : -1;
        }
        case IntProperty::FontSize:
            return FontSizeOf(widget);
        case IntProperty::Left:
            return widget->x();
        case IntProperty::Top:
            return widget->y();
        case IntProperty::Width:
            return widget->width();
        case IntProperty::Height:
            return widget->height();
        case IntProperty::TextRevision: {
            auto* edit = qobject_cast<EditField*>(widget);
            // Any widget that qobject_cast cannot turn into an EditField reads 0. The revision is
            // narrowed to int here.
            return edit != nullptr ? static_cast<int>(edit->revision()) : 0;
        }
        default:
            return 0;
    }
}

// Uses the same dispatch order as the getter. A property that a matched component does not own is
// dropped, not passed on to the widget branch.
void SetControlProperty(DefinedWindow& window, const QString& control, IntProperty property,
                        int value) {
    QObject* object = window.control(control);
    if (auto* port = qobject_cast<SerialPortComponent*>(object)) {
        switch (property) {
            case IntProperty::PortNumber:
                port->setPortNumber(value);
                break;
            case IntProperty::BaudRate:
                port->setBaudRate(value);
                break;
            case IntProperty::DataBits:
                port->setDataBits(value);
                break;
            case IntProperty::FurtherLineSetting:
                port->setFurtherLineSetting(value);
                break;
            default:
                break;
        }
        return;
    }
    if (auto* server = qobject_cast<TcpServerComponent*>(object)) {
        if (property == IntProperty::ListeningPort) {
            server->setListeningPort(value);
        }
        return;
    }
    auto* topLevel = qobject_cast<DefinedWindow*>(object);
    if (topLevel != nullptr && IsPlaceOrSize(property)) {
        // A window's place and size are those of its frame.
        QRect frame = topLevel->framePlace();
        // Left and Top move the frame and keep its size, while Width and Height keep its top-left
        // corner. For example, a frame at (100,50) sized 800x600 with Width=1000 becomes 1000x600,
        // still at (100,50).
        if (property == IntProperty::Left) {
            frame.moveLeft(value);
        } else if (property == IntProperty::Top) {
            frame.moveTop(value);
        } else if (property == IntProperty::Width) {
            frame.setWidth(value);
        } else {
            frame.setHeight(value);
        }
        topLevel->placeFrame(frame);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return;
    }
    switch (property) {
        case IntProperty::Visible:
            // setVisible(false) marks the widget as explicitly hidden, which the getter's isHidden
            // then reports as 0.
            widget->setVisible(value != 0);
            break;
        case IntProperty::Disabled:
            // Disabled is stored inverted, so any nonzero value disables the widget.
            widget->setEnabled(value == 0);
            break;
        case IntProperty::Checked:
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                button->setChecked(value != 0);
            }
            break;
        case IntProperty::CurrentItem:
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                combo->setCurrentIndex(value);
            }
            break;
        case IntProperty::FontSize: {
            QFont font = widget->font();
            // The size is set in pixels and clamped to at least 1, since QFont ignores a pixel
            // size of 0 or below. The getter then reads this pixel size back unchanged.
            font.setPixelSize(qMax(1, value));
            widget->setFont(font);
            break;
        }
        case IntProperty::Left:
            // A child widget's position is relative to its parent; the coordinate not being set is
            // kept from x() or y().
            widget->move(value, widget->y());
            break;
        case IntProperty::Top:
            widget->move(widget->x(), value);
            break;
        case IntProperty::Width:
            widget->resize(value, widget->height());
            break;
        case IntProperty::Height:
            widget->resize(widget->width(), value);
            break;
        default:
            break;
    }
}

void AppendEditText(DefinedWindow& window, const QString& editField, QStringView text) {
    if (auto* edit = ControlOf<EditField>(window, editField)) {
        edit->appendFieldText(text);
    }
}

int GetComboItemCount(DefinedWindow& window, const QString& comboBox) {
    auto* combo = ControlOf<QComboBox>(window, comboBox);
    return combo != nullptr ? combo->count() : 0;
}

int GetComboItemData(DefinedWindow& window, const QString& comboBox, int index) {
    auto* combo = ControlOf<QComboBox>(window, comboBox);
    // The range guard makes a missing item read 0. Item data that does not convert to int also
    // reads 0 through toInt.
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return 0;
    }
    return combo->itemData(index).toInt();
}

void AddComboItem(DefinedWindow& window, const QString& comboBox, const QString& text, int data) {
    auto* combo = ControlOf<QComboBox>(window, comboBox);
    if (combo == nullptr) {
        return;
    }
    // Recorded before adding. On an empty box with nothing current, current is -1; addItem makes
    // the new item index 0, and the restore below sets it back to -1.
    const int current = combo->currentIndex();
    combo->addItem(text, data);
    // A combo box makes its first item current by itself; the selection stays as it was.
    if (combo->currentIndex() != current) {
        combo->setCurrentIndex(current);
    }
}

void ClearComboItems(DefinedWindow& window, const QString& comboBox) {
    if (auto* combo = ControlOf<QComboBox>(window, comboBox)) {
        combo->clear();
    }
}

void SetStatusBarPartText(DefinedWindow& window, const QString& statusBar, int part,
                          const QString& text) {
    if (auto* bar = ControlOf<StatusBar>(window, statusBar)) {
        bar->setPartText(part, text);
    }
}

// Returns false both when the name finds no serial port and when open() fails. The && keeps open()
// from being called on a null pointer.
bool OpenSerialPort(DefinedWindow& window, const QString& serialPort) {
    auto* port = ControlOf<SerialPortComponent>(window, serialPort);
    return port != nullptr && port->open();
}

void CloseSerialPort(DefinedWindow& window, const QString& serialPort) {
    if (auto* port = ControlOf<SerialPortComponent>(window, serialPort)) {
        port->close();
    }
}

QString GetCurrentClient(DefinedWindow& window, const QString& server) {
    auto* component = ControlOf<TcpServerComponent>(window, server);
    // An empty QString stands for both a missing server and whatever currentClient reports for no
    // client.
    return component != nullptr ? component->currentClient() : QString();
}

bool SendToClient(DefinedWindow& window, const QString& server, const QString& client,
                  const QByteArray& bytes) {
    auto* component = ControlOf<TcpServerComponent>(window, server);
    return component != nullptr && component->sendToClient(client, bytes);
}

void DisconnectClient(DefinedWindow& window, const QString& server, const QString& client) {
    if (auto* component = ControlOf<TcpServerComponent>(window, server)) {
        component->disconnectClient(client);
    }
}

// The guard is taken before show() and raiseCreated() because the created event's handlers may
// destroy the window. In that case, or for a non-modal window, the function returns at once.
// Otherwise a nested loop keeps dispatching all other events until the window's destroyed signal
// quits it, so the caller continues only once the window is gone.
void OpenWindow(DefinedWindow* window, QWidget* parent, bool modal) {
    if (window == nullptr) {
        return;
    }
    QPointer<DefinedWindow> guard(window);
    if (parent != nullptr) {
        // Passes the current flags back because setParent with only a parent resets them, which
        // would turn a top-level window into an embedded child.
        window->setParent(parent, window->windowFlags());
    }
    if (modal) {
        // ApplicationModal blocks input to every other window of the application while this one
        // exists.
        window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    window->raiseCreated();
    if (!modal || guard.isNull()) {
        return;
    }
    QEventLoop loop;
    // The loop is the context object, so this connection is dropped with the loop when the
    // function returns.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void DestroyComponent(DefinedWindow& window, const QString& component) {
    QObject* object = window.control(component);
    if (object == nullptr) {
        return;
    }
    // The window itself is handed to destroyWindow rather than deleted here.
    if (object == &window) {
        window.destroyWindow();
        return;
    }
    // A serial port is closed before deletion. Then every connection from the object's signals is
    // cut, so no slot hears from it during or after its destruction.
    if (auto* port = qobject_cast<SerialPortComponent*>(object)) {
        port->close();
    }
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    delete object;
}

void ProcessPendingEvents() {
    // Handles the events already queued and returns without waiting for new ones.
    QCoreApplication::processEvents();
}

int QueryScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Gives the full geometry of the primary screen, or 0 when Qt reports no primary screen.
    return screen != nullptr ? screen->geometry().width() : 0;
}

int QueryScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

// Turns quit-on-last-window-closed off and quits the application when this window is destroyed
// instead. Closing windows does not end the loop by itself, but destroying this window does. This
// must be called before RunMessageLoop.
void OpenStartWindow(DefinedWindow* window) {
    g_startWindow = window;
    QApplication::setQuitOnLastWindowClosed(false);
    // Using qApp as the context ties the lambda's connection to the application object.
    QObject::connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
    window->show();
    window->raiseCreated();
}

// Returns 0 without entering the loop if the start window was never set or is already gone.
// Otherwise it gives what exec returns, which is 0 after the quit() above.
int RunMessageLoop() {
    if (g_startWindow.isNull()) {
        return 0;
    }
    return QCoreApplication::exec();
}

void ExitWithCode(int code) {
    // The process ends here as a whole: a thread that the disk still holds runs no more code of
    // ours, and nothing is torn down under it.
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors, which is why the stdio buffers are
    // flushed just before it.
    std::_Exit(code);
}

}  // namespace quorvane::shell
