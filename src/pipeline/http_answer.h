#pragma once

#include <QByteArray>
#include <QString>

#include "pipeline/output_rule.h"

namespace quorvane::pipeline {

// The JSON body: {"data":[{"time":...,"ShotClock":...,"status1":...,"status2":...,
// "timestatus":...,"shotclockstatus":...}]} with no blanks. Values are JSON-escaped (quote,
// backslash, control characters); digits, ":" and "." come out unchanged.
QString JsonAnswerBody(const OutputRecord& record, const QString& status1, const QString& status2);

// The head: status line, "Date:" with the local date and time text, "Content-Length:" with the
// body's byte count, "content-type:text/html; charset=utf-8", "Connection: close" (every
// connection carries one answer) and the empty line.
QString HttpAnswerHead(const QString& dateTimeText, qsizetype bodyByteCount);

// Head and body as the UTF-8 bytes that go out in one send; the body's byte count is that of
// its UTF-8 form, as the head's charset says.
QByteArray HttpAnswerBytes(const QString& dateTimeText, const OutputRecord& record,
                           const QString& status1, const QString& status2);

}  // namespace quorvane::pipeline
