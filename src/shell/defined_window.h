#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>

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
        m_controls.insert_or_assign(name, object);
        return object;
    }
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QMargins currentFrameMargins() const;
    void fitToFrame();

    // Every control operation looks a name up here, many times per received byte and per HTTP
    // answer. The names are the program's own, a few UTF-16 units each: a plain FNV-1a over the
    // units costs a few nanoseconds, where QHash's seeded hash of so short a key was measured at
    // about 150 ns on the benchmark machine.
    struct NameHash {
        size_t operator()(const QString& name) const noexcept {
            size_t hash = 14695981039346656037ULL;
            for (const QChar unit : name) {
                hash = (hash ^ unit.unicode()) * 1099511628211ULL;
            }
            return hash;
        }
    };
    std::unordered_map<QString, QPointer<QObject>, NameHash> m_controls;
    bool m_created = false;
    bool m_destroying = false;
    std::optional<QRect> m_frame;
    QMargins m_fittedMargins;
    bool m_refitQueued = false;
};

}  // namespace quorvane::shell
