#include "shell/defined_window.h"

#include <QCloseEvent>
#include <QWindow>

// Registers the pictures and icons compiled into the program; outside any namespace, as the
// resource compiler's registration function is.
static void RegisterWindowResources() {
    Q_INIT_RESOURCE(resources);
}

namespace quorvane::shell {

DefinedWindow::DefinedWindow(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
    static const bool registered = (RegisterWindowResources(), true);
    Q_UNUSED(registered);
    setObjectName(name);
    m_controls.insert_or_assign(name, this);
}

DefinedWindow::~DefinedWindow() = default;

QObject* DefinedWindow::control(const QString& name) const {
    if (name.isEmpty()) {
        return const_cast<DefinedWindow*>(this);
    }
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second.data() : nullptr;
}

void DefinedWindow::raiseCreated() {
    if (m_created) {
        return;
    }
    m_created = true;
    if (onCreated) {
        onCreated();
    }
}

void DefinedWindow::destroyWindow() {
    if (m_destroying) {
        return;
    }
    m_destroying = true;
    if (onDestroying) {
        onDestroying();
    }
    hide();
    deleteLater();
}

QRect DefinedWindow::framePlace() const {
    return m_frame.value_or(frameGeometry());
}

void DefinedWindow::placeFrame(const QRect& frame) {
    m_frame = frame;
    fitToFrame();
}

QMargins DefinedWindow::currentFrameMargins() const {
    const QWindow* handle = windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

void DefinedWindow::fitToFrame() {
    const QMargins margins = currentFrameMargins();
    m_fittedMargins = margins;
    setGeometry(m_frame->marginsRemoved(margins));
}

bool DefinedWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A window manager frames the window once it is shown and tells the frame's size then,
    // without necessarily moving or resizing the window: the first paint comes after that.
    // The frame keeps the place and size it was given; the refit waits for the event loop,
    // out of the paint and the move.
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
            if (m_frame && !m_refitQueued && currentFrameMargins() != m_fittedMargins) {
                m_refitQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_refitQueued = false;
                        if (currentFrameMargins() != m_fittedMargins) {
                            fitToFrame();
                        }
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return handled;
}

void DefinedWindow::closeEvent(QCloseEvent* event) {
    // Closing through the title bar destroys the window like every other way out.
    event->accept();
    destroyWindow();
}

}  // namespace quorvane::shell
