/*
 * Checks how log lines are built and written. LocalDateTimeText and LogLine make the text of a
 * line, and WriteLogLine appends that line to a file, creating the file when it is missing. The
 * written bytes are compared in code page 936, each line ending in CRLF. Earlier content must
 * survive an append, and a path whose directory does not exist must make WriteLogLine report
 * failure rather than create the directory.
 */
#include "pipeline/log_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/file_contents.h"

#include "platform/text_codec.h"

namespace quorvane::pipeline {
namespace {

using quorvane::testing::ReadWholeFile;

TEST(LogLine, IsDateTimeThreeSpacesAndMessage) {
    const QDateTime moment(QDate(2024, 3, 7), QTime(8, 5, 9));
    // Each field is zero-padded to two digits, so 7 March 8:05:09 becomes 2024-03-07 08:05:09,
    // always 19 characters long.
    EXPECT_EQ(LocalDateTimeText(moment), QStringLiteral("2024-03-07 08:05:09"));
    EXPECT_EQ(LogLine(LocalDateTimeText(moment), QStringLiteral("开始采集")),
              QStringLiteral("2024-03-07 08:05:09   开始采集"));
    // An empty message still keeps the three spaces, so the line is 22 characters long and ends in
    // blanks.
    EXPECT_EQ(LogLine(LocalDateTimeText(moment), QString()),
              QStringLiteral("2024-03-07 08:05:09   "));
}

TEST(WriteLogLine, CreatesTheFileAndAppendsLinesInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The non-ASCII file name checks that the path reaches the file system intact.
    const QString path = dir.filePath(QStringLiteral("运行日志.txt"));
    ASSERT_FALSE(QFile::exists(path));

    const QString first = QStringLiteral("串口已打开");
    // This is a hex dump with a trailing space, and it must be written exactly as given.
    const QString second = QStringLiteral("21 00 3B 09 00 17 04 AB CD ");
    ASSERT_TRUE(WriteLogLine(first, path));
    ASSERT_TRUE(WriteLogLine(second, path));

    const QByteArray bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    const QList<QString> messages{first, second};
    for (int i = 0; i < 2; ++i) {
        QByteArray line = lines[i];
        if (i == 0) {
            ASSERT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        // The date-time prefix is ASCII, so Latin-1 reads it correctly whatever encoding the
        // message uses.
        EXPECT_TRUE(dateTime.match(QString::fromLatin1(line.left(19))).hasMatch()) << i;
        // The message part is compared as code page 936 bytes, because that is how the writer
        // encodes it.
        EXPECT_EQ(line.mid(19), QByteArray("   ") + platform::ToCodePage936(messages[i])) << i;
    }
}

TEST(WriteLogLine, KeepsEarlierContent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier line\r\n");
    }
    ASSERT_TRUE(WriteLogLine(QStringLiteral("next"), path));
    const QByteArray bytes = ReadWholeFile(path);
    EXPECT_TRUE(bytes.startsWith("earlier line\r\n"));
    EXPECT_TRUE(bytes.endsWith("   next\r\n"));
    // 14 bytes for the earlier line, 19 for the date-time, 3 for the spaces, 4 for "next" and 2
    // for CRLF make 42, so nothing was truncated or added.
    EXPECT_EQ(bytes.size(), 14 + 19 + 3 + 4 + 2);
}

TEST(WriteLogLine, FailsInAMissingDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // WriteLogLine does not create missing directories, and it returns false when it cannot open
    // the file.
    EXPECT_FALSE(WriteLogLine(QStringLiteral("x"), dir.filePath(QStringLiteral("no/log.txt"))));
}

}  // namespace
}  // namespace quorvane::pipeline
