#include "pipeline/log_writer.h"

#include <atomic>

#include "pipeline/file_replace.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"

namespace quorvane::pipeline {

QString LocalDateTimeText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
std::atomic<DateTimeTextClock> g_dateTimeTextClock = nullptr;
}

void SetDateTimeTextClock(DateTimeTextClock clock) {
    g_dateTimeTextClock = clock;
}

QString CurrentLocalDateTimeText() {
    if (const DateTimeTextClock clock = g_dateTimeTextClock) {
        return clock();
    }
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

QByteArray LogLineBytes(const QString& message) {
    return platform::ToCodePage936(LogLine(CurrentLocalDateTimeText(), message) +
                                   QStringLiteral("\r\n"));
}

bool WriteLogLine(const QString& message, const std::optional<QString>& file) {
    const QString path = file ? *file : platform::ProgramFilePath(kDefaultLogFileName);
    const QByteArray line = LogLineBytes(message);
    return AppendToFile(path, line) == line.size();
}

}  // namespace quorvane::pipeline
