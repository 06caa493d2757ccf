/*
 * Runs socat to make two linked pseudo-terminals inside a temporary directory, then opens the
 * sender link for writing. start removes stale links, launches socat, waits for both links to
 * appear and opens the sender; stop closes that descriptor before ending socat. hangUp and
 * reconnect are built on stop and start, so the port path stays the same across a reconnect.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace quorvane::testing {

PtyPair::PtyPair() {
    m_ready = start();
}

PtyPair::~PtyPair() {
    stop();
}

bool PtyPair::start() {
    const QString sender = m_dir.filePath(QStringLiteral("sender"));
    // Old links are removed first so the wait below can only be satisfied by links this socat run
    // made.
    QFile::remove(sender);
    QFile::remove(portPath());
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + sender,
                                            QStringLiteral("pty,raw,echo=0,link=") + portPath()});
    if (!m_socat.waitForStarted(5000)) {
        return false;
    }
    const bool linked =
        WaitUntil([&] { return QFileInfo::exists(sender) && QFileInfo::exists(portPath()); }, 5000);
    if (!linked) {
        return false;
    }
    m_senderFd = ::open(sender.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return m_senderFd >= 0;
}

void PtyPair::stop() {
    if (m_senderFd >= 0) {
        ::close(m_senderFd);
        m_senderFd = -1;
    }
    m_socat.terminate();
    m_socat.waitForFinished(3000);
}

void PtyPair::hangUp() {
    stop();
    m_ready = false;
    // socat takes its links away as it ends.
    WaitUntil([&] { return !QFileInfo::exists(portPath()); }, 5000);
}

bool PtyPair::reconnect() {
    stop();
    m_ready = start();
    return m_ready;
}

QString PtyPair::portPath() const {
    return m_dir.filePath(QStringLiteral("port"));
}

bool PtyPair::send(const QByteArray& bytes) {
    qsizetype written = 0;
    // write may take fewer bytes than asked, so the loop resumes after what it took; any error
    // returns false.
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_senderFd, bytes.constData() + written,
                                  static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            return false;
        }
        written += n;
    }
    ::tcdrain(m_senderFd);
    return true;
}

}  // namespace quorvane::testing
