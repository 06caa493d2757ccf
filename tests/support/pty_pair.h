#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quorvane::testing {

// A pair of connected pseudo-terminals made by socat: bytes written to the sender end arrive
// at the port end, which the program opens as a serial device.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();

    bool isReady() const { return m_ready; }
    QString portPath() const;
    // Writes the bytes to the sender end and waits until the kernel has taken them.
    bool send(const QByteArray& bytes);
    // Ends the pair: the port end loses its other side, as when a device is pulled out.
    void hangUp();
    // A new pair at the same paths, as when the device comes back.
    bool reconnect();

private:
    bool start();
    void stop();

    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_senderFd = -1;
    bool m_ready = false;
};

// Runs the event loop until `done` holds or `timeoutMs` has passed; gives `done()` at the end.
template <typename Predicate>
bool WaitUntil(Predicate done, int timeoutMs = 10000);

// The COM number that the port end of a pair gets when it is the only path of
// QUORVANE_SERIAL_PORTS.
inline constexpr int kFirstVirtualComNumber = 1001;

}  // namespace quorvane::testing

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Predicate>
bool quorvane::testing::WaitUntil(Predicate done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
