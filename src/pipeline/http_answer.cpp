/*
 * Builds the HTTP answer that serves the clock values as JSON. Each value is escaped and set into
 * a fixed one-object document, and the head is written around that body. HttpAnswerBytes is the
 * path callers take: it encodes the body to UTF-8 first because the head needs the body's byte
 * count.
 */
#include "pipeline/http_answer.h"

namespace quorvane::pipeline {

namespace {

// The value as the content of a JSON string: quote, backslash and control characters escaped.
QString JsonEscaped(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'"':
                escaped += u"\\\"";
                break;
            case u'\\':
                escaped += u"\\\\";
                break;
            case u'\n':
                escaped += u"\\n";
                break;
            case u'\r':
                escaped += u"\\r";
                break;
            case u'\t':
                escaped += u"\\t";
                break;
            case u'\b':
                escaped += u"\\b";
                break;
            case u'\f':
                escaped += u"\\f";
                break;
            default:
                if (c.unicode() < 0x20) {
                    escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

}  // namespace

QString JsonAnswerBody(const OutputRecord& record, const QString& status1, const QString& status2) {
    // Keys and their order are fixed, so all six keys are always present; an empty value comes out
    // as "".
    return QStringLiteral("{\"data\":[{\"time\":\"") + JsonEscaped(record.time) +
           QStringLiteral("\",\"ShotClock\":\"") + JsonEscaped(record.ShotClock) +
           QStringLiteral("\",\"status1\":\"") + JsonEscaped(status1) +
           QStringLiteral("\",\"status2\":\"") + JsonEscaped(status2) +
           QStringLiteral("\",\"timestatus\":\"") + JsonEscaped(record.timestatus) +
           QStringLiteral("\",\"shotclockstatus\":\"") + JsonEscaped(record.shotclockstatus) +
           QStringLiteral("\"}]}");
}

QString HttpAnswerHead(const QString& dateTimeText, qsizetype bodyByteCount) {
    return QStringLiteral("HTTP/1.1 200 OK\r\nDate:") + dateTimeText +
           QStringLiteral("\r\nContent-Length:") + QString::number(bodyByteCount) +
           QStringLiteral(
               "\r\ncontent-type:text/html; charset=utf-8\r\n"
               "Connection: close\r\n\r\n");
}

QByteArray HttpAnswerBytes(const QString& dateTimeText, const OutputRecord& record,
                           const QString& status1, const QString& status2) {
    const QByteArray body = JsonAnswerBody(record, status1, status2).toUtf8();
    // Content-Length counts bytes, not QString characters: a status text of two Chinese characters
    // is 2 QChars but 6 UTF-8 bytes, so the length is taken from the encoded body.
    return HttpAnswerHead(dateTimeText, body.size()).toUtf8() + body;
}

}  // namespace quorvane::pipeline
