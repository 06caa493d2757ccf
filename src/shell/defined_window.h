#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>

namespace quorvane::shell {

// A top-level window built from a definition: it knows its controls and components by name
// and raises its created and will-be-destroyed events once each.
class DefinedWindow : public QWidget {
    Q_OBJECT

public:
    explicit DefinedWindow(const QString& name, QWidget* parent = nullptr);
    ~DefinedWindow() override;

    // The control or component of that name, or the window itself for its own name or "".
    QObject* control(const QString& name) const;
    template <typename T>
    T* controlAs(const QString& name) const {
        return qobject_cast<T*>(control(name));
    }

    // Runs the created handler; called once by the window layer after the window is shown.
    void raiseCreated();
    // Runs the will-be-destroyed handler once, then destroys the window and its contents.
    void destroyWindow();
    bool isBeingDestroyed() const { return m_destroying; }

    std::function<void()> onCreated;
    std::function<void()> onDestroying;

protected:
    // Registers a control or component under its name (also its Qt object name); the window
    // itself is registered under its own name.
    template <typename T>
    T* define(T* object, const QString& name) {
        object->setObjectName(name);
        m_controls.insert(name, object);
        return object;
    }
    void closeEvent(QCloseEvent* event) override;

private:
    QHash<QString, QPointer<QObject>> m_controls;
    bool m_created = false;
    bool m_destroying = false;
};

}  // namespace quorvane::shell
