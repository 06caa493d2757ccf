/*
 * Fixes the exact HTTP answer. JsonAnswerBody puts the record's four fields and the two status
 * texts into one object inside a "data" array. HttpAnswerHead builds the header block from a date
 * text and a byte count, and HttpAnswerBytes sends that head and then the body. Each body case
 * carries its expected UTF-8 byte count, which is the number Content-Length has to match. The last
 * test shows that the count is taken in UTF-8 bytes, not in characters.
 */
#include "pipeline/http_answer.h"
#include "pipeline/log_writer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDate>
#include <QTime>

#include "platform/text_codec.h"

namespace quorvane::pipeline {
namespace {

// The parameters come as time, shot clock, time status, shot clock status. The designated
// initializers must follow OutputRecord's declaration order, so the two orders differ.
OutputRecord Record(const char* time, const char* shotClock, const char* timestatus,
                    const char* shotclockstatus) {
    return {.ShotClock = shotClock,
            .shotclockstatus = shotclockstatus,
            .time = time,
            .timestatus = timestatus};
}

struct BodyCase {
    const char* name;
    OutputRecord record;
    QString status1;
    QString status2;
    QString expected;
    // This is the UTF-8 length of expected. For StartUp, start from 111, take one off for time,
    // add one for ShotClock, and take two and one off for the empty statuses, which gives 108.
    qsizetype byteCount;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonAnswerBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(JsonAnswerBodyTest, JoinsTheSixMembersInOrder) {
    const BodyCase& c = GetParam();
    const QString body = JsonAnswerBody(c.record, c.status1, c.status2);
    EXPECT_EQ(body.toStdString(), c.expected.toStdString());
    EXPECT_EQ(body.toUtf8().size(), c.byteCount);
}

// Each case's name becomes the test name, so it must stay a valid identifier. In the escaped case
// the escaped status texts grow by 5 and 25 bytes, which takes 111 to 141.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonAnswerBodyTest,
    ::testing::Values(
        BodyCase{"SampleFrameGameMode", Record("9:59", "23", "0", "0"), "33", "0",
                 R"({"data":[{"time":"9:59","ShotClock":"23","status1":"33","status2":"0",)"
                 R"("timestatus":"0","shotclockstatus":"0"}]})",
                 111},
        BodyCase{"StartUp", Record("0.0", "0.0", "1", "1"), "", "",
                 R"({"data":[{"time":"0.0","ShotClock":"0.0","status1":"","status2":"",)"
                 R"("timestatus":"1","shotclockstatus":"1"}]})",
                 108},
        BodyCase{"SampleFrameTenths", Record("9:59.0", "23.0", "3", "3"), "33", "0",
                 R"({"data":[{"time":"9:59.0","ShotClock":"23.0","status1":"33","status2":"0",)"
                 R"("timestatus":"3","shotclockstatus":"3"}]})",
                 115},
        BodyCase{"BlankedShotClockKeepsItsMembers", Record("9:59", "", "0", ""), "16", "0",
                 R"({"data":[{"time":"9:59","ShotClock":"","status1":"16","status2":"0",)"
                 R"("timestatus":"0","shotclockstatus":""}]})",
                 108},
        BodyCase{"TypedQuoteBackslashAndControlCharactersEscaped", Record("9:59", "23", "0", "0"),
                 QString::fromUtf8("a\"b\\c"),
                 QString::fromUtf8("x\ny\tz\r\b\f") + QChar(0x01) + QChar(0x1f) + "~",
                 R"({"data":[{"time":"9:59","ShotClock":"23","status1":"a\"b\\c",)"
                 R"("status2":"x\ny\tz\r\b\f\u0001\u001f~","timestatus":"0",)"
                 R"("shotclockstatus":"0"}]})",
                 141}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// A fixed moment keeps the Date line reproducible. The expected text shows zero-padded fields and
// no time zone.
const QDateTime kMoment(QDate(2024, 3, 7), QTime(9, 5, 4));

struct HeadCase {
    qsizetype count;
    const char* expected;
};

TEST(HttpAnswerHeadTest, KeepsItsExactForm) {
    // Date and Content-Length have no space after the colon, while Connection keeps one. The count
    // is plain decimal, and the head ends with an empty line.
    const HeadCase cases[] = {
        {111,
         "HTTP/1.1 200 OK\r\nDate:2024-03-07 09:05:04\r\nContent-Length:111\r\n"
         "content-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n"},
        {0,
         "HTTP/1.1 200 OK\r\nDate:2024-03-07 09:05:04\r\nContent-Length:0\r\n"
         "content-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n"},
        {1048576,
         "HTTP/1.1 200 OK\r\nDate:2024-03-07 09:05:04\r\nContent-Length:1048576\r\n"
         "content-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n"},
    };
    for (const HeadCase& c : cases) {
        EXPECT_EQ(HttpAnswerHead(LocalDateTimeText(kMoment), c.count).toStdString(), c.expected)
            << c.count;
    }
}

TEST(HttpAnswerBytesTest, SampleAnswerIsHeadThenBodyAndNothingAfter) {
    const QByteArray bytes =
        HttpAnswerBytes(LocalDateTimeText(kMoment), Record("9:59", "23", "0", "0"), "33", "0");
    const QByteArray body =
        R"({"data":[{"time":"9:59","ShotClock":"23","status1":"33","status2":"0",)"
        R"("timestatus":"0","shotclockstatus":"0"}]})";
    EXPECT_EQ(bytes.toStdString(),
              "HTTP/1.1 200 OK\r\nDate:2024-03-07 09:05:04\r\nContent-Length:111\r\n"
              "content-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n" +
                  body.toStdString());
}

TEST(HttpAnswerBytesTest, ChineseStatusGoesOutAsUtf8AndCountsThoseBytes) {
    const QString status1 = QString::fromUtf8("主队");
    const QByteArray bytes =
        HttpAnswerBytes(LocalDateTimeText(kMoment), Record("9:59", "23", "0", "0"), status1, "0");
    const QByteArray utf8 = "\xe4\xb8\xbb\xe9\x98\x9f";
    ASSERT_EQ(status1.toUtf8(), utf8);

    // The +4 keeps the blank line's CRLF pair in the head, so the body starts at its own first
    // byte.
    const qsizetype split = bytes.indexOf("\r\n\r\n") + 4;
    const QByteArray head = bytes.left(split);
    const QByteArray body = bytes.mid(split);
    // Two characters in place of "33" take six UTF-8 bytes, so the count goes from 111 to 115.
    EXPECT_TRUE(head.contains("\r\nContent-Length:115\r\n")) << head.toStdString();
    EXPECT_EQ(body.size(), 115);
    EXPECT_TRUE(body.contains("\"status1\":\"" + utf8 + "\""));
    // The code page 936 form of the status must not appear, so the body is encoded only as UTF-8.
    EXPECT_FALSE(body.contains(platform::ToCodePage936(status1)));
}

}  // namespace
}  // namespace quorvane::pipeline
