/*
 * Shows a Qt message box that follows the Windows timed message box. The style bits pick the
 * buttons and icon, the clicked button maps back to the Windows result numbers, and a single-shot
 * timer closes the box when its time runs out. ShowTimedMessageBox fills in the defaults, finds an
 * owner among this process's top-level widgets when none is given, and shifts the result down by
 * one.
 */
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "acquisition/timed_message_box.h"
#include "acquisition/top_windows.h"

namespace quorvane::acquisition {

namespace {

constexpr qint32 kOwnerSearchLimitMs = 1000;
constexpr qint32 kDefaultTimeOutMs = 5000;

// Only the low four bits count: style 0x31 gives OK and Cancel, and values 6 to 15 fall back to OK
// alone.
QMessageBox::StandardButtons ButtonsOfStyle(quint32 style) {
    switch (style & 0x0F) {
        case 1:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case 2:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case 3:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case 4:
            return QMessageBox::Yes | QMessageBox::No;
        case 5:
            return QMessageBox::Retry | QMessageBox::Cancel;
        default:
            return QMessageBox::Ok;
    }
}

// Bits 4 to 7 pick the icon, so 0x31 shows a warning; any value above 0x40 there shows no icon.
QMessageBox::Icon IconOfStyle(quint32 style) {
    switch (style & 0xF0) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Any button outside these seven, including no button at all, gives 0.
int ResultOfButton(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return 1;
        case QMessageBox::Cancel:
            return 2;
        case QMessageBox::Abort:
            return 3;
        case QMessageBox::Retry:
            return 4;
        case QMessageBox::Ignore:
            return 5;
        case QMessageBox::Yes:
            return 6;
        case QMessageBox::No:
            return 7;
        default:
            return 0;
    }
}

}  // namespace

int MessageBoxTimeout(WindowHandle owner, const QString& text, const QString& title, quint32 style,
                      quint16, qint32 timeOutMs) {
    // A box needs a widget application; without one the call returns 0 at once.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    // The box belongs to its owner and goes with it, so it lives on the heap and is watched.
    QPointer<QMessageBox> box =
        new QMessageBox(IconOfStyle(style), title, text, ButtonsOfStyle(style), TopWidgetOf(owner));
    box->setWindowModality(Qt::ApplicationModal);
    bool timedOut = false;
    if (timeOutMs >= 0) {
        // A precise timer, re-armed for what is left should it still fire early: the box
        // never closes before its time-out.
        const QDeadlineTimer deadline(timeOutMs, Qt::PreciseTimer);
        // The timer is a child of the box, so it is destroyed with the box and cannot fire at one
        // that has gone.
        auto* closer = new QTimer(box);
        closer->setTimerType(Qt::PreciseTimer);
        closer->setSingleShot(true);
        QObject::connect(closer, &QTimer::timeout, box, [&timedOut, box, closer, deadline] {
            if (!deadline.hasExpired()) {
                closer->start(static_cast<int>(deadline.remainingTime()));
                return;
            }
            timedOut = true;
            // done(0) ends exec, and the flag set just before makes the result kMessageBoxTimedOut
            // whatever button state the box holds.
            box->done(0);
        });
        closer->start(timeOutMs);
    }
    box->exec();
    // If the owner was destroyed while the box was open, the box went with it and the QPointer is
    // null.
    if (box.isNull()) {
        return 0;
    }
    const int result =
        timedOut ? kMessageBoxTimedOut : ResultOfButton(box->standardButton(box->clickedButton()));
    delete box.data();
    return result;
}

int ShowTimedMessageBox(const QString& text, std::optional<quint32> style,
                        const std::optional<QString>& title, std::optional<WindowHandle> owner,
                        std::optional<qint32> timeOutMs) {
    const WindowHandle ownerWindow =
        owner ? *owner
              : FindProcessTopWindow(ProcessTopWindows(),
                                     static_cast<quint32>(QCoreApplication::applicationPid()),
                                     std::nullopt, std::nullopt, kOwnerSearchLimitMs);
    const int result =
        MessageBoxTimeout(ownerWindow, text, title.value_or(QStringLiteral("友情提醒")),
                          style.value_or(kMessageBoxOk), 0, timeOutMs.value_or(kDefaultTimeOutMs));
    // Example: OK's 1 becomes 0, a time-out's 32000 becomes 31999, and a box that could not be
    // shown gives -1.
    return result - 1;
}

}  // namespace quorvane::acquisition
