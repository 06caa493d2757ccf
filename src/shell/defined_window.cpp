#include "shell/defined_window.h"

#include <QCloseEvent>

namespace quorvane::shell {

DefinedWindow::DefinedWindow(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(name);
    m_controls.insert(name, this);
}

DefinedWindow::~DefinedWindow() = default;

QObject* DefinedWindow::control(const QString& name) const {
    if (name.isEmpty()) {
        return const_cast<DefinedWindow*>(this);
    }
    return m_controls.value(name).data();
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

void DefinedWindow::closeEvent(QCloseEvent* event) {
    // Closing through the title bar destroys the window like every other way out.
    event->accept();
    destroyWindow();
}

}  // namespace quorvane::shell
