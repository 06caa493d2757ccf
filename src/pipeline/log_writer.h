#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvane::pipeline {

// Default log file name in the program directory, and the data log's.
inline constexpr char16_t kDefaultLogFileName[] = u"运行日志.txt";
inline constexpr char16_t kDataLogFileName[] = u"数据日志.log";

// The local date and time as every text of the program shows it: "yyyy-MM-dd HH:mm:ss".
QString LocalDateTimeText(const QDateTime& moment);

// The local date and time of now, in the form of LocalDateTimeText.
QString CurrentLocalDateTimeText();

// What CurrentLocalDateTimeText gives in place of the system clock's time; tests put a fixed
// time there. nullptr, the default, is the system clock.
using DateTimeTextClock = QString (*)();
void SetDateTimeTextClock(DateTimeTextClock clock);

// One log line: the date and time text, three spaces, the message (no line end).
QString LogLine(const QString& dateTimeText, const QString& message);

// LogLine(now, message) and "\r\n" as the code page 936 bytes that go into a log file.
QByteArray LogLineBytes(const QString& message);

// Appends LogLineBytes(message) to the end of `file` (the default log file in the program
// directory when none is given), creating the file when missing. Earlier lines are never
// overwritten. Returns false when the line could not be written.
bool WriteLogLine(const QString& message, const std::optional<QString>& file = std::nullopt);

}  // namespace quorvane::pipeline
