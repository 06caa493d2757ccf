/*
 * Tests OutputWriter, which queues whole-file replacements and log appends and carries them out on
 * another thread through an OutputDisk. ScriptedDisk routes every disk call through a DiskScript
 * that the test holds, so the test can stall calls, let exactly one through, count calls, and cap
 * the bytes each append takes. The cases check that only the newest document per path waits behind
 * a stalled disk, and that log lines wait in order up to a 1 MiB bound, with the excess reported
 * in one notice line. They also check that partly taken log bytes are retried whole and in order,
 * that finish respects its deadline, and, on real files, that a moved or deleted log is started
 * again.
 */
#include "pipeline/output_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "pipeline/log_writer.h"
#include "platform/text_codec.h"
#include "support/file_contents.h"

namespace quorvane::pipeline {
namespace {

using quorvane::testing::ReadWholeFile;

// What the scripted disk was asked to do, and what it answers. The test keeps it; the disk
// only refers to it.
struct DiskScript {
    // The mutex guards every field below, because the writer's thread and the test thread both use
    // the script.
    std::mutex mutex;
    std::condition_variable changed;
    // While held, every call waits inside the disk, as on a disk that does not answer, except
    // for as many calls as there are passes.
    bool held = false;
    // Calls let through while held. Each call that passes uses one up.
    int passes = 0;
    // Counts calls as they enter, including those still waiting, so the test can tell that a call
    // is stuck inside the disk.
    int calls = 0;
    // Bytes each append call lets through, in order; once empty, all of them.
    std::deque<qsizetype> appendLimits;
    // Paths and bytes in the order the replace calls finished.
    QList<std::pair<QString, QByteArray>> replaced;
    QByteArray appended;  // what reached the log file

    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    void passOne() {
        {
            std::lock_guard lock(mutex);
            ++passes;
        }
        changed.notify_all();
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Waits until the disk has been called `count` times in all.
    bool waitForCalls(int count) {
        std::unique_lock lock(mutex);
        // The ten-second bound turns a writer that never calls into a failed test rather than a
        // hang.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
    }
    // The call is counted and announced before it waits, so waitForCalls returns while the call is
    // still blocked. A pass is consumed only while the disk is held.
    void enter() {
        std::unique_lock lock(mutex);
        ++calls;
        changed.notify_all();
        changed.wait(lock, [&] { return !held || passes > 0; });
        if (held) {
            --passes;
        }
    }
};

class ScriptedDisk : public OutputDisk {
public:
    explicit ScriptedDisk(std::shared_ptr<DiskScript> script) : m_script(std::move(script)) {}
    bool replaceFile(const QString& path, const QByteArray& bytes) override {
        // enter takes the mutex itself, so the lock is taken only after it returns, and nothing is
        // recorded until the call is let through.
        m_script->enter();
        std::lock_guard lock(m_script->mutex);
        m_script->replaced.append({path, bytes});
        return true;
    }
    // Returning fewer bytes than were given tells the writer the rest is still to be written. With
    // limits {5, 0}, the first call keeps 5 bytes, the second keeps none, and later calls keep
    // everything.
    qsizetype appendToFile(const QString&, const QByteArray& bytes) override {
        m_script->enter();
        std::lock_guard lock(m_script->mutex);
        qsizetype taken = bytes.size();
        if (!m_script->appendLimits.empty()) {
            taken = qMin(taken, m_script->appendLimits.front());
            m_script->appendLimits.pop_front();
        }
        m_script->appended += bytes.left(taken);
        return taken;
    }

private:
    std::shared_ptr<DiskScript> m_script;
};

class OutputWriterTest : public ::testing::Test {
protected:
    // The script is declared before the writer, so it is built first and destroyed after the
    // writer, whose disk still points at it.
    std::shared_ptr<DiskScript> script = std::make_shared<DiskScript>();
    OutputWriter writer{QStringLiteral("log"), std::make_unique<ScriptedDisk>(script)};

    // Ten seconds, long enough that only a stuck writer can miss it.
    static QDeadlineTimer soon() { return QDeadlineTimer(10000); }
};

QByteArray Numbered(const char* prefix, int i) {
    return QByteArray(prefix) + QByteArray::number(i);
}

// The first replace blocks inside the held disk. The 150 replaces after it find that call busy, so
// each file keeps only its newest document: "csv 100" and "xml 50", written after "csv 0".
TEST_F(OutputWriterTest, BehindAHeldDiskOnlyTheNewestDocumentOfEachFileWaits) {
    script->hold();
    writer.replaceFile(QStringLiteral("time.csv"), "csv 0");
    ASSERT_TRUE(script->waitForCalls(1));
    for (int i = 1; i <= 100; ++i) {
        writer.replaceFile(QStringLiteral("time.csv"), Numbered("csv ", i));
        if (i <= 50) {
            writer.replaceFile(QStringLiteral("time.xml"), Numbered("xml ", i));
        }
    }
    // While the disk is held, the queue cannot drain, so a 100 ms wait must fail.
    EXPECT_FALSE(writer.waitUntilWritten(QDeadlineTimer(100)));
    script->release();
    ASSERT_TRUE(writer.waitUntilWritten(soon()));

    const QList<std::pair<QString, QByteArray>> expected{{QStringLiteral("time.csv"), "csv 0"},
                                                         {QStringLiteral("time.csv"), "csv 100"},
                                                         {QStringLiteral("time.xml"), "xml 50"}};
    EXPECT_EQ(script->replaced, expected);
}

// Each line is 1000 bytes, and 1 MiB is 1,048,576 bytes. 1048 lines make 1,048,000 bytes and fit,
// while 1049 would not, so with 1100 lines the oldest 52 are dropped. The "first" line is already
// inside the disk and does not count against the bound.
TEST_F(OutputWriterTest, LogLinesWaitInOrderAndThoseBeyondTheBoundAreCountedInOneLine) {
    struct Case {
        const char* name;
        int lines;
        int dropped;
    };
    // 1000-byte lines: 1048 of them fit into the 1 MiB that may wait.
    const Case cases[] = {{"within the bound", 1048, 0}, {"beyond it", 1100, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->appended.clear();
        script->hold();
        const int calls = script->callCount();
        writer.appendLogLine("first\r\n");
        ASSERT_TRUE(script->waitForCalls(calls + 1));
        for (int i = 0; i < c.lines; ++i) {
            // Padding to 998 characters plus CRLF makes every line exactly 1000 bytes.
            writer.appendLogLine(Numbered("line ", i).leftJustified(998, '.') + "\r\n");
        }
        script->release();
        ASSERT_TRUE(writer.waitUntilWritten(soon()));

        QList<QByteArray> written = script->appended.split('\n');
        // The output ends with LF, so splitting leaves one empty final piece.
        ASSERT_EQ(written.takeLast(), QByteArray());
        ASSERT_EQ(written.takeFirst(), "first\r");
        if (c.dropped > 0) {
            const QByteArray notice = written.takeFirst();
            // The notice is a log line of its own, placed after "first" and before the surviving
            // lines, and its message is encoded in code page 936.
            EXPECT_TRUE(notice.endsWith(
                "   " + platform::ToCodePage936(DroppedLogLinesMessage(c.dropped)) + "\r"))
                << notice.toStdString();
        }
        ASSERT_EQ(written.size(), c.lines - c.dropped);
        for (int i = 0; i < written.size(); ++i) {
            ASSERT_TRUE(written[i].startsWith(Numbered("line ", c.dropped + i) + "."))
                << written[i].left(20).toStdString();
        }
    }
}

TEST_F(OutputWriterTest, LogBytesTheDiskRefusedAreWrittenLaterWholeAndInOrder) {
    // The disk takes 5 bytes, then none, then everything.
    // The first two lines go to the disk together, the third comes while it writes them.
    script->appendLimits = {5, 0};
    script->hold();
    // The replace stalls the disk, so the two lines that follow queue up behind it.
    writer.replaceFile(QStringLiteral("time.csv"), "csv");
    ASSERT_TRUE(script->waitForCalls(1));
    writer.appendLogLine("first line\r\n");
    writer.appendLogLine("second line\r\n");
    // The pass frees the stalled replace. The writer then sends both queued lines in one append,
    // and that append stalls as call 2 while the third line arrives.
    script->passOne();
    ASSERT_TRUE(script->waitForCalls(2));
    writer.appendLogLine("third line\r\n");
    script->release();
    ASSERT_TRUE(writer.waitUntilWritten(soon()));
    // The 5 bytes taken first, then the rest of the first batch, then the third line, must join
    // into the lines as they were handed over.
    EXPECT_EQ(script->appended.toStdString(), "first line\r\nsecond line\r\nthird line\r\n");
}

TEST_F(OutputWriterTest, FinishGivesUpOnAHeldDiskAtItsDeadline) {
    script->hold();
    writer.replaceFile(QStringLiteral("time.csv"), "csv 1");
    ASSERT_TRUE(script->waitForCalls(1));
    writer.appendLogLine("waiting\r\n");

    const auto started = std::chrono::steady_clock::now();
    // Finish must give up after about 300 ms even though a disk call never returns; the two-second
    // bound checks that it did not wait for the disk.
    EXPECT_FALSE(writer.finish(QDeadlineTimer(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    // Handed over after the finish: ignored. The held thread ends once the disk lets it go.
    writer.replaceFile(QStringLiteral("time.txt"), "txt 1");
    script->release();
    // After finish the writer accepts no more work, so waiting reports failure even once the disk
    // is free.
    EXPECT_FALSE(writer.waitUntilWritten(soon()));
    // The writer's thread may still be leaving the disk, so the script is read under its lock.
    // Only the stalled replace reached the disk, and the log line never did.
    std::lock_guard lock(script->mutex);
    EXPECT_EQ(script->replaced.size(), 1);
    EXPECT_TRUE(script->appended.isEmpty());
}

TEST(OutputWriterOnFiles, FinishWritesWhatIsWaitingAndALogFileMovedOrDeletedStartsAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("数据日志.log"));
    const QString csv = dir.filePath(QStringLiteral("time.csv"));
    // This writer uses its default disk, so real files are written.
    OutputWriter writer(log);

    writer.appendLogLine("one\r\n");
    ASSERT_TRUE(writer.waitUntilWritten(QDeadlineTimer(10000)));
    ASSERT_TRUE(QFile::rename(log, dir.filePath(QStringLiteral("moved.log"))));
    writer.appendLogLine("two\r\n");
    ASSERT_TRUE(writer.waitUntilWritten(QDeadlineTimer(10000)));
    // After the rename, the next append creates a new file at the old path and does not follow the
    // moved file.
    EXPECT_EQ(ReadWholeFile(log), "two\r\n");
    EXPECT_EQ(ReadWholeFile(dir.filePath(QStringLiteral("moved.log"))), "one\r\n");
    ASSERT_TRUE(QFile::remove(log));

    writer.appendLogLine("three\r\n");
    writer.replaceFile(csv, "csv 1");
    writer.replaceFile(csv, "csv 2");
    // Finish must write the waiting log line and the newest CSV before the close deadline, even
    // after the log file was deleted.
    EXPECT_TRUE(writer.finish(QDeadlineTimer(OutputWriter::kCloseMilliseconds)));
    EXPECT_EQ(ReadWholeFile(log), "three\r\n");
    EXPECT_EQ(ReadWholeFile(csv), "csv 2");
}

}  // namespace
}  // namespace quorvane::pipeline
