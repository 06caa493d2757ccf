#include "support/pty_pair.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>

namespace quorvane::testing {

PtyPair::PtyPair() {
    const QString sender = m_dir.filePath(QStringLiteral("sender"));
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + sender,
                                            QStringLiteral("pty,raw,echo=0,link=") + portPath()});
    if (!m_socat.waitForStarted(5000)) {
        return;
    }
    const bool linked =
        WaitUntil([&] { return QFileInfo::exists(sender) && QFileInfo::exists(portPath()); }, 5000);
    if (!linked) {
        return;
    }
    m_senderFd = ::open(sender.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    m_ready = m_senderFd >= 0;
}

PtyPair::~PtyPair() {
    if (m_senderFd >= 0) {
        ::close(m_senderFd);
    }
    m_socat.terminate();
    m_socat.waitForFinished(3000);
}

QString PtyPair::portPath() const {
    return m_dir.filePath(QStringLiteral("port"));
}

bool PtyPair::send(const QByteArray& bytes) {
    qsizetype written = 0;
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
