#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "pipeline/output_rule.h"

namespace quorvane::pipeline {

// The JSON body: {"data":[{"time":...,"ShotClock":...,"status1":...,"status2":...,
// "timestatus":...,"shotclockstatus":...}]} with no blanks. Values are JSON-escaped (quote,
// backslash, control characters); digits, ":" and "." come out unchanged.
QString JsonAnswerBody(const OutputRecord& record, const QString& status1, const QString& status2);

// The head: status line, "Date:" with the local date and time, "Content-Length:" with the byte
// count of `bodyBytes`, "content-type:text/html; charset=utf-8" and the empty line.
QString HttpAnswerHead(const QDateTime& moment, qsizetype bodyByteCount);

// Head and body as the code page 936 bytes that go out in one send.
QByteArray HttpAnswerBytes(const QDateTime& moment, const OutputRecord& record,
                           const QString& status1, const QString& status2);

}  // namespace quorvane::pipeline
