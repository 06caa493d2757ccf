/*
 * Tests ReplaceFileAtomically, which writes bytes to a target through a dot-named temporary beside
 * it, so the target holds either the old or the whole new document. Each test gets a fresh
 * QTemporaryDir and, besides the contents, lists every entry to check that no temporary is left
 * behind. Failure cases block the target or the temporary with a directory. SyncRecorder shows
 * which paths are synced and what the target held at each sync, and one test races a reader thread
 * against repeated replacements.
 */
#include "pipeline/file_replace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/file_contents.h"
#include "support/sync_recorder.h"

namespace quorvane::pipeline {
namespace {

using quorvane::testing::ReadWholeFile;
using quorvane::testing::SyncRecorder;

// Plain non-atomic write for setting up an old target; true only when the open succeeds and every
// byte is written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

class ReplaceFileAtomicallyTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // dir_ is declared first, so it is constructed before these paths are built from it.
    QString target_ = dir_.filePath(QStringLiteral("time.csv"));
    // The temporary path the tests expect for this target; the failed-write test puts a directory
    // here.
    QString temporary_ = dir_.filePath(QStringLiteral(".time.csv.tmp"));

    QStringList Entries() const {
        // Hidden and System are included so a leftover dot-named temporary shows up; sorting by
        // name keeps the list comparisons stable.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
};

TEST_F(ReplaceFileAtomicallyTest, WritesExactlyTheBytes) {
    ASSERT_TRUE(dir_.isValid());
    // The explicit length 13 keeps the embedded NUL and the 0xFF byte, which the C-string
    // constructor would cut off at the NUL.
    const QByteArray bytes("time\r\n9:59,\0\xFF", 13);
    ASSERT_TRUE(ReplaceFileAtomically(target_, bytes));
    EXPECT_EQ(ReadWholeFile(target_), bytes);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("time.csv")});
}

TEST_F(ReplaceFileAtomicallyTest, WritesAnEmptyDocument) {
    ASSERT_TRUE(ReplaceFileAtomically(target_, QByteArray()));
    EXPECT_TRUE(QFile::exists(target_));
    EXPECT_EQ(QFile(target_).size(), 0);
}

TEST_F(ReplaceFileAtomicallyTest, ReplacesAnExistingFile) {
    // The 500-byte old file is longer than the new document, so any leftover tail would show in
    // the comparison.
    ASSERT_TRUE(WriteFile(target_, QByteArray(500, 'x')));
    ASSERT_TRUE(ReplaceFileAtomically(target_, QByteArrayLiteral("short")));
    EXPECT_EQ(ReadWholeFile(target_), QByteArrayLiteral("short"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("time.csv")});
}

TEST_F(ReplaceFileAtomicallyTest, DirectoryAtTheTargetFails) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("time.csv")));
    EXPECT_FALSE(ReplaceFileAtomically(target_, QByteArrayLiteral("new")));
    EXPECT_TRUE(QFileInfo(target_).isDir());
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("time.csv")});
}

TEST_F(ReplaceFileAtomicallyTest, MissingDirectoryFails) {
    const QString inMissing = dir_.filePath(QStringLiteral("missing/time.csv"));
    EXPECT_FALSE(ReplaceFileAtomically(inMissing, QByteArrayLiteral("new")));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(ReplaceFileAtomicallyTest, FailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(WriteFile(target_, QByteArrayLiteral("old document")));
    // A directory where the temporary file goes: it cannot be opened for writing.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral(".time.csv.tmp")));
    EXPECT_FALSE(ReplaceFileAtomically(target_, QByteArrayLiteral("new")));
    EXPECT_EQ(ReadWholeFile(target_), QByteArrayLiteral("old document"));
    EXPECT_TRUE(QFileInfo(temporary_).isDir());
    EXPECT_EQ(Entries(),
              (QStringList{QStringLiteral(".time.csv.tmp"), QStringLiteral("time.csv")}));
}

TEST_F(ReplaceFileAtomicallyTest, SyncedReplaceSyncsTheFileBeforeTheRenameAndTheDirectoryAfter) {
    ASSERT_TRUE(WriteFile(target_, QByteArrayLiteral("old document")));
    // Recorded paths are compared with the canonical directory, so a symlinked temporary location
    // still matches.
    const QString directory = QFileInfo(dir_.path()).canonicalFilePath();
    const SyncRecorder recorder(target_);
    ASSERT_TRUE(ReplaceFileAtomically(target_, QByteArrayLiteral("new"), Durability::kSynced));

    const QList<SyncRecorder::Sync> syncs = recorder.syncs();
    // The first sync is of the temporary holding the new bytes while the target still reads old,
    // which places it before the rename; the second is of the directory once the target reads new.
    ASSERT_EQ(syncs.size(), 2);
    EXPECT_EQ(syncs[0].path, directory + QStringLiteral("/.time.csv.tmp"));
    EXPECT_EQ(syncs[0].bytes, QByteArrayLiteral("new"));
    EXPECT_EQ(syncs[0].watchedBytes, QByteArrayLiteral("old document"));
    EXPECT_EQ(syncs[1].path, directory);
    EXPECT_EQ(syncs[1].watchedBytes, QByteArrayLiteral("new"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("time.csv")});
}

TEST_F(ReplaceFileAtomicallyTest, CachedReplaceSyncsNothing) {
    // Calls without a durability argument record no sync, for both a first write and a
    // replacement.
    const SyncRecorder recorder(target_);
    ASSERT_TRUE(ReplaceFileAtomically(target_, QByteArrayLiteral("old")));
    ASSERT_TRUE(ReplaceFileAtomically(target_, QByteArrayLiteral("new")));
    EXPECT_TRUE(recorder.syncs().isEmpty());
}

TEST_F(ReplaceFileAtomicallyTest, ConcurrentReaderSeesOnlyWholeDocuments) {
    const QByteArray shortDocument("time,ShotClock\r\n9:59,23");
    // The 64 KiB body plus a tail makes a partly written read differ from both documents.
    const QByteArray longDocument = QByteArray(64 * 1024, 'L') + QByteArrayLiteral("end");
    ASSERT_TRUE(ReplaceFileAtomically(target_, shortDocument));

    constexpr int kReplacements = 3000;
    constexpr int kMinimumReads = 3000;
    std::atomic<bool> writerDone{false};
    std::atomic<int> reads{0};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        // The reader stops only after the writer is done and at least kMinimumReads reads have
        // happened, so a fast writer still faces that many checks.
        while (!writerDone.load() || reads.load() < kMinimumReads) {
            const QByteArray seen = ReadWholeFile(target_);
            if (seen != shortDocument && seen != longDocument) {
                badReads.fetch_add(1);
            }
            reads.fetch_add(1);
        }
    });
    int failedReplacements = 0;
    for (int i = 0; i < kReplacements; ++i) {
        if (!ReplaceFileAtomically(target_, i % 2 == 0 ? longDocument : shortDocument)) {
            ++failedReplacements;
        }
    }
    writerDone.store(true);
    reader.join();

    EXPECT_EQ(failedReplacements, 0);
    EXPECT_EQ(badReads.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("time.csv")});
}

}  // namespace
}  // namespace quorvane::pipeline
