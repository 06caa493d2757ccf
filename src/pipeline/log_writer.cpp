#include "pipeline/log_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "platform/program_directory.h"
#include "platform/text_codec.h"

namespace quorvane::pipeline {

QString LocalDateTimeText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CurrentLocalDateTimeText() {
    // The text changes once a second, so the conversion to local time, which looks at the
    // time zone file each time, is made only when the second has changed.
    static thread_local qint64 second = -1;
    static thread_local QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = LocalDateTimeText(QDateTime::currentDateTime());
    }
    return text;
}

QString LogLine(const QString& dateTimeText, const QString& message) {
    return dateTimeText + QStringLiteral("   ") + message;
}

bool WriteLogLine(const QString& message, const std::optional<QString>& file) {
    const QString path = file ? *file : platform::ProgramFilePath(kDefaultLogFileName);
    const QByteArray line = platform::ToCodePage936(LogLine(CurrentLocalDateTimeText(), message) +
                                                    QStringLiteral("\r\n"));
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // One write, so the whole line lands after the end of the file at once.
    ssize_t written = -1;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return written == line.size() && closed;
}

}  // namespace quorvane::pipeline
