/*
 * Presents this process's Qt top-level widgets through the TopWindowList interface. A handle is a
 * widget's address. Every call turns the handle back into a widget through TopWidgetOf, which
 * matches only live top-level widgets. nextWindow rebuilds the stacking order on each call and
 * steps through it starting from handle 0. ProcessTopWindows hands out one instance that is
 * created on first use and shared by all callers.
 */
#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "acquisition/top_windows.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace quorvane::acquisition {

namespace {

// A window's handle is its widget's address. It is looked up among the live top-level widgets
// before any use, so the handle of a widget that has gone names nothing.
QList<QWidget*> StackingOrder() {
    QList<QWidget*> order;
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr) {
        order.append(active);
    }
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // Windows shown later lie above those shown earlier.
    const QWindowList shown = QGuiApplication::topLevelWindows();
    // Walking the window list backwards puts the most recently listed windows first; the active
    // widget is skipped because it already leads the order.
    for (auto window = shown.crbegin(); window != shown.crend(); ++window) {
        for (QWidget* widget : widgets) {
            if (widget != active && widget->windowHandle() == *window) {
                order.append(widget);
            }
        }
    }
    // Widgets never shown have no platform window yet; they lie at the bottom.
    for (QWidget* widget : widgets) {
        // The contains check keeps each widget only once, whatever the earlier passes added.
        if (!order.contains(widget)) {
            order.append(widget);
        }
    }
    return order;
}

int CopyTruncated(const auto* from, qsizetype length, auto* to, int size) {
    if (to == nullptr || size <= 0) {
        return 0;
    }
    // Room is left for the terminating zero: a length of 10 into a buffer of 4 copies 3 units,
    // writes 0 at index 3 and returns 3.
    const auto copied = static_cast<int>(std::min<qsizetype>(length, size - 1));
    std::copy_n(from, copied, to);
    to[copied] = 0;
    return copied;
}

class QtTopWindowList final : public TopWindowList {
public:
    WindowHandle nextWindow(WindowHandle previous) override {
        const QList<QWidget*> order = StackingOrder();
        // Handle 0 starts a walk at the top. A handle no longer in the order, or the last one,
        // ends the walk with 0.
        if (previous == 0) {
            return order.isEmpty() ? 0 : WindowHandleOf(order.first());
        }
        const qsizetype at = order.indexOf(TopWidgetOf(previous));
        if (at < 0 || at + 1 >= order.size()) {
            return 0;
        }
        return WindowHandleOf(order[at + 1]);
    }
    bool isVisible(WindowHandle window) override {
        const QWidget* widget = TopWidgetOf(window);
        return widget != nullptr && widget->isVisible();
    }
    quint32 processIdOf(WindowHandle window) override {
        // Every live top-level widget belongs to this process, so it gets the application's own
        // id; an unknown handle gives 0.
        return TopWidgetOf(window) != nullptr
                   ? static_cast<quint32>(QCoreApplication::applicationPid())
                   : 0;
    }
    WindowHandle parentOf(WindowHandle window) override {
        const QWidget* widget = TopWidgetOf(window);
        // A top-level widget may still have a parent widget; when it has none,
        // WindowHandleOf(nullptr) gives 0.
        return widget != nullptr ? WindowHandleOf(widget->parentWidget()) : 0;
    }
    int className(WindowHandle window, char* buffer, int size) override {
        const QWidget* widget = TopWidgetOf(window);
        if (widget == nullptr) {
            return 0;
        }
        const QByteArray name = widget->metaObject()->className();
        return CopyTruncated(name.constData(), name.size(), buffer, size);
    }
    int titleLength(WindowHandle window) override {
        const QWidget* widget = TopWidgetOf(window);
        return widget != nullptr ? static_cast<int>(widget->windowTitle().size()) : 0;
    }
    int title(WindowHandle window, char16_t* buffer, int size) override {
        const QWidget* widget = TopWidgetOf(window);
        if (widget == nullptr) {
            // Even for a widget that has gone, the buffer gets a terminating zero, so the caller
            // reads an empty title.
            return CopyTruncated(u"", 0, buffer, size);
        }
        const QString text = widget->windowTitle();
        return CopyTruncated(text.utf16(), text.size(), buffer, size);
    }
    quint32 tickCount() override {
        // Milliseconds of the monotonic clock are cut to 32 bits, so the count wraps around like a
        // tick count.
        return static_cast<quint32>(QDeadlineTimer::current().deadline());
    }
    void processPendingEvents() override { shell::ProcessPendingEvents(); }
    int titleCodePage() override { return shell::TitleCodePage; }
};

}  // namespace

TopWindowList& ProcessTopWindows() {
    static QtTopWindowList windows;
    return windows;
}

WindowHandle WindowHandleOf(const QWidget* widget) {
    return reinterpret_cast<WindowHandle>(widget);
}

QWidget* TopWidgetOf(WindowHandle window) {
    if (window == 0) {
        return nullptr;
    }
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (WindowHandleOf(widget) == window) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace quorvane::acquisition
