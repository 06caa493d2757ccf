#pragma once

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>
#include <optional>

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

    // The place and size of the window's frame, title bar and borders included.
    QRect framePlace() const;
    // Puts the frame there: the window's own area is what the frame leaves of it, and follows
    // when the window manager tells the frame's size only after the window is shown.
    void placeFrame(const QRect& frame);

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
    bool event(QEvent* event) override;

private:
    QMargins currentFrameMargins() const;
    void fitToFrame();

    QHash<QString, QPointer<QObject>> m_controls;
    bool m_created = false;
    bool m_destroying = false;
    std::optional<QRect> m_frame;
    QMargins m_fittedMargins;
    bool m_refitQueued = false;
};

}  // namespace quorvane::shell
