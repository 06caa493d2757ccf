/*
 * Checks the three documents that present one OutputRecord together with two status texts: a CSV
 * header plus one data line, a small XML document, and lines of the form "name.Text = value". Each
 * is compared byte for byte after encoding to code page 936. All three use CRLF between lines and
 * put no line break after the last one. All three list the fields in the same order: time,
 * ShotClock, status1, status2, timestatus, shotclockstatus. status1 and status2 come from the
 * arguments, and the other four fields come from the record.
 */
#include "pipeline/output_documents.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace quorvane::pipeline {
namespace {

// The arguments are time, ShotClock, timestatus, shotclockstatus, which is not the order the rule
// tests' helper of the same name uses.
OutputRecord Record(const char* time, const char* shotClock, const char* timestatus,
                    const char* shotclockstatus) {
    OutputRecord record;
    record.time = QString::fromLatin1(time);
    record.ShotClock = QString::fromLatin1(shotClock);
    record.timestatus = QString::fromLatin1(timestatus);
    record.shotclockstatus = QString::fromLatin1(shotclockstatus);
    return record;
}

// The documents are compared as encoded bytes, so a wrong encoding or a stray line break fails the
// test.
QByteArray Bytes(const QString& document) {
    return platform::ToCodePage936(document);
}

const OutputRecord kSample = Record("9:59", "23", "0", "0");
const QString k33 = QStringLiteral("33");
const QString k0 = QStringLiteral("0");

// The header is 57 characters plus CRLF, which makes 59, and the data line "9:59,23,33,0,0,0" is
// 16, which makes 75. The total therefore proves there is no trailing line break.
TEST(TimeCsvDocument, SampleIsExactly75Bytes) {
    const QByteArray bytes = Bytes(TimeCsvDocument(kSample, k33, k0));
    EXPECT_EQ(bytes, QByteArray("time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n"
                                "9:59,23,33,0,0,0"));
    EXPECT_EQ(bytes.size(), 75);
}

TEST(TimeCsvDocument, DataLines) {
    const struct {
        OutputRecord record;
        const char* status1;
        const char* status2;
        const char* dataLine;
    } cases[] = {
        {Record("2:30", "", "0", ""), "16", "0", "2:30,,16,0,0,"},
        {Record("9:59.0", "23.0", "3", "3"), "33", "0", "9:59.0,23.0,33,0,3,3"},
    };
    for (const auto& c : cases) {
        // Both status texts are given as separate arguments. In the output they take the third and
        // fourth columns, between the record's ShotClock and timestatus.
        EXPECT_EQ(Bytes(TimeCsvDocument(c.record, QString::fromLatin1(c.status1),
                                        QString::fromLatin1(c.status2))),
                  QByteArray("time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n") +
                      c.dataLine)
            << c.dataLine;
    }
}

TEST(TimeXmlDocument, SampleByteForByte) {
    // After the declaration and the root element, each field sits in its own element indented four
    // spaces, and the closing root tag has no CRLF after it.
    EXPECT_EQ(Bytes(TimeXmlDocument(kSample, k33, k0)),
              QByteArray("<?xml version=\"1.0\"?>\r\n"
                         "<data>\r\n"
                         "    <time>9:59</time>\r\n"
                         "    <ShotClock>23</ShotClock>\r\n"
                         "    <status1>33</status1>\r\n"
                         "    <status2>0</status2>\r\n"
                         "    <timestatus>0</timestatus>\r\n"
                         "    <shotclockstatus>0</shotclockstatus>\r\n"
                         "</data>"));
}

// Empty values give an empty start and end tag pair, not a self-closing element.
TEST(TimeXmlDocument, BlankedShotClockLeavesEmptyElements) {
    const QByteArray bytes =
        Bytes(TimeXmlDocument(Record("2:30", "", "0", ""), QStringLiteral("16"), k0));
    EXPECT_TRUE(bytes.contains("    <ShotClock></ShotClock>\r\n"));
    EXPECT_TRUE(bytes.contains("    <shotclockstatus></shotclockstatus>\r\n"));
}

TEST(TimeTxtDocument, SampleByteForByte) {
    // The separator is " = " with a space on each side, and the last line has no CRLF.
    EXPECT_EQ(Bytes(TimeTxtDocument(kSample, k33, k0)), QByteArray("time.Text = 9:59\r\n"
                                                                   "ShotClock.Text = 23\r\n"
                                                                   "status1.Text = 33\r\n"
                                                                   "status2.Text = 0\r\n"
                                                                   "timestatus.Text = 0\r\n"
                                                                   "shotclockstatus.Text = 0"));
}

TEST(TimeTxtDocument, BlankedShotClockLinesEndWithTheBlank) {
    // The space after "=" stays even when the value is empty, so a blank line ends in "= ".
    EXPECT_EQ(Bytes(TimeTxtDocument(Record("2:30", "", "0", ""), QStringLiteral("16"), k0)),
              QByteArray("time.Text = 2:30\r\n"
                         "ShotClock.Text = \r\n"
                         "status1.Text = 16\r\n"
                         "status2.Text = 0\r\n"
                         "timestatus.Text = 0\r\n"
                         "shotclockstatus.Text = "));
}

}  // namespace
}  // namespace quorvane::pipeline
