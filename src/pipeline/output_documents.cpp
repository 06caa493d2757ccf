/*
 * Writes the same six output values as three whole-file texts: a CSV with a header row and one
 * data row, an XML document with one element per value, and lines of the form name.Text = value.
 * Lines end with CRLF, and the last line has no line end.
 */
#include "pipeline/output_documents.h"

namespace quorvane::pipeline {

QString TimeCsvDocument(const OutputRecord& record, const QString& status1,
                        const QString& status2) {
    // The header row names the columns in the same order as the values in the data row; the values
    // go in without quoting.
    return QStringLiteral("time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n") +
           record.time + QLatin1Char(',') + record.ShotClock + QLatin1Char(',') + status1 +
           QLatin1Char(',') + status2 + QLatin1Char(',') + record.timestatus + QLatin1Char(',') +
           record.shotclockstatus;
}

QString TimeXmlDocument(const OutputRecord& record, const QString& status1,
                        const QString& status2) {
    // Values are inserted as they are, with no XML escaping, between element tags indented by four
    // spaces.
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n<data>\r\n    <time>") + record.time +
           QStringLiteral("</time>\r\n    <ShotClock>") + record.ShotClock +
           QStringLiteral("</ShotClock>\r\n    <status1>") + status1 +
           QStringLiteral("</status1>\r\n    <status2>") + status2 +
           QStringLiteral("</status2>\r\n    <timestatus>") + record.timestatus +
           QStringLiteral("</timestatus>\r\n    <shotclockstatus>") + record.shotclockstatus +
           QStringLiteral("</shotclockstatus>\r\n</data>");
}

QString TimeTxtDocument(const OutputRecord& record, const QString& status1,
                        const QString& status2) {
    // Each line pairs a key with its value after " = "; for example, time "12:34" gives the line
    // time.Text = 12:34.
    return QStringLiteral("time.Text = ") + record.time + QStringLiteral("\r\nShotClock.Text = ") +
           record.ShotClock + QStringLiteral("\r\nstatus1.Text = ") + status1 +
           QStringLiteral("\r\nstatus2.Text = ") + status2 +
           QStringLiteral("\r\ntimestatus.Text = ") + record.timestatus +
           QStringLiteral("\r\nshotclockstatus.Text = ") + record.shotclockstatus;
}

}  // namespace quorvane::pipeline
