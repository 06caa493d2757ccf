/*
 * Tests reading and writing INI values by section and key in a code page 936 file. A write keeps
 * every other byte, writes new lines with CRLF, and replaces the file through a hidden ".name.tmp"
 * beside the real target, which is synced, renamed over it and followed by a directory sync.
 * FileSizeLimit and FilesAsNobody are scoped guards that make writes fail for lack of room and
 * reads fail for lack of permission. SyncRecorder reports each sync with a path, the synced bytes
 * and the watched file's bytes at that moment. The link cases use it to check that symlink chains
 * are followed, not replaced.
 */
#include "acquisition/settings_file.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/text_codec.h"
#include "support/file_contents.h"
#include "support/sync_recorder.h"

namespace quorvane::acquisition {
namespace {

using quorvane::testing::ReadWholeFile;
using quorvane::testing::SyncRecorder;
using namespace Qt::Literals::StringLiterals;

// While it lives, no file of this process may grow past `bytes`: a write beyond fails as on a
// full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    // Only the soft limit is lowered, so the destructor can raise it again, and with SIGXFSZ
    // ignored an oversized write returns an error instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        const rlimit lowered{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Restores the limit and the previous signal handler saved by the constructor.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = nullptr;
};

// While it lives, the calling thread reaches files as the user nobody, without root's right to
// read any file; other threads keep their own. Without root it changes nothing.
class FilesAsNobody {
public:
    // setfsuid returns the previous file-system uid, which the destructor puts back, and it
    // changes only permission checks on files.
    FilesAsNobody() : before_(setfsuid(65534)) {}
    ~FilesAsNobody() { setfsuid(before_); }
    FilesAsNobody(const FilesAsNobody&) = delete;
    FilesAsNobody& operator=(const FilesAsNobody&) = delete;

private:
    uid_t before_;
};

// Sorted paths relative to the directory, with hidden files included, so a leftover
// ".config.ini.tmp" would show up in a comparison.
QStringList FilesBelow(const QString& directory) {
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(directory).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// Each test gets a fresh temporary directory that is deleted afterwards.
class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }
    // Writes exact bytes, so a test controls the encoding and line endings it starts from.
    void put(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, FirstWritesCreateTheFileInCodePage936) {
    // A missing file reads as an empty value.
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), QString());
    EXPECT_TRUE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"1001"_s));
    EXPECT_TRUE(WriteIniFileValue(path(), u"设备型号"_s, u"设备型号"_s, u"0"_s));
    EXPECT_EQ(ReadWholeFile(path()),
              platform::ToCodePage936(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=0\r\n"));
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), u"1001"_s);
    EXPECT_EQ(ReadIniFileValue(path(), u"设备型号"_s, u"设备型号"_s), u"0"_s);
    // No temporary file remains after the writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

// Section and key names match regardless of ASCII case and spaces around '=', the file's own
// spelling is kept, and LF lines, comments, blank lines and a missing final newline survive.
TEST_F(IniFileTest, AWriteKeepsEverythingElse) {
    const QByteArray before = platform::ToCodePage936(
        u"; 场馆\n[显示]\nskin=10\n[COM口]\r\nCOM口 = 3\r\n\r\n[设备型号]\r\n设备型号=1");
    put(before);
    EXPECT_TRUE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"12"_s));
    EXPECT_TRUE(WriteIniFileValue(path(), u"设备型号"_s, u"设备型号"_s, u"2"_s));
    EXPECT_EQ(ReadWholeFile(path()),
              platform::ToCodePage936(u"; 场馆\n[显示]\nskin=10\n[COM口]\r\nCOM口=12\r\n\r\n"
                                      u"[设备型号]\r\n设备型号=2"));
    EXPECT_EQ(ReadIniFileValue(path(), u"显示"_s, u"SKIN"_s), u"10"_s);
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsLeftAlone) {
    // A directory stands where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(path()));
    // The write fails and leaves no temporary file behind.
    EXPECT_FALSE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"3"_s));
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), QString());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".config.ini.tmp"))));
}

TEST_F(IniFileTest, AWriteThatFindsNoRoomLeavesTheOldFileWhole) {
    const QByteArray before =
        platform::ToCodePage936(u"[显示]\r\nskin=10\r\n[com口]\r\ncom口=3\r\n");
    put(before);
    {
        // Room for the old file, not for the new one.
        const FileSizeLimit limit(before.size() + 8);
        // The new value makes the content 63 bytes longer, more than the 8 spare bytes, so writing
        // the temporary file fails, and it must be removed.
        EXPECT_FALSE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, QString(64, u'9')));
    }
    EXPECT_EQ(ReadWholeFile(path()), before);
    EXPECT_EQ(FilesBelow(dir.path()), QStringList{"config.ini"});
}

TEST_F(IniFileTest, AFileThatMayNotBeReadIsLeftAlone) {
    const QByteArray before =
        platform::ToCodePage936(u"[显示]\r\nskin=10\r\n[com口]\r\ncom口=3\r\n");
    put(before);
    // Anyone may replace a file in the directory, no one but root may read this one.
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                        QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::Permissions()));
    {
        const FilesAsNobody nobody;
        // Confirms the file really is unreadable for this thread before the calls under test.
        ASSERT_FALSE(QFile(path()).open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadIniFileValue(path(), u"显示"_s, u"skin"_s), QString());
        // Replacing the file is permitted here, so the write has to fail because the old file
        // cannot be read first.
        EXPECT_FALSE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"4"_s));
    }
    // Restores owner access so the test can read the file back.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ReadWholeFile(path()), before);
    EXPECT_EQ(FilesBelow(dir.path()), QStringList{"config.ini"});
}

TEST_F(IniFileTest, AMissingDirectoryFailsTheWrite) {
    const QString missing = dir.filePath(QStringLiteral("gone/config.ini"));
    // The write fails when the directory is missing and creates nothing.
    EXPECT_FALSE(WriteIniFileValue(missing, u"s"_s, u"k"_s, u"1"_s));
    EXPECT_EQ(ReadIniFileValue(missing, u"s"_s, u"k"_s), QString());
}

// config.ini and the links behind it, each link a name in the directory and its target ("@"
// stands for the directory), and the file the write goes to ("" when it fails).
struct LinkCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> links;
    const char* file;
    // fileExists says whether the final target exists before the write.
    bool fileExists;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.label;
}

class ConfigLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ConfigLinkTest, TheFileBehindTheLinksIsReplacedDurably) {
    const LinkCase& c = GetParam();
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkdir(u"links"_s) && root.mkdir(u"store"_s));
    // at gives a path below the temporary directory; target also expands "@" for absolute links.
    const auto at = [&](const char* name) {
        return root.filePath(QString::fromUtf8(name)).toStdString();
    };
    const auto target = [&](const char* text) {
        return QString::fromUtf8(text).replace(u"@"_s, dir.path()).toStdString();
    };
    for (const auto& [name, to] : c.links) {
        std::filesystem::create_symlink(target(to), at(name));
    }
    const QString file = root.filePath(QString::fromUtf8(c.file));
    const QByteArray before = c.fileExists ? QByteArrayLiteral("[s]\r\nk=1\r\n") : QByteArray();
    if (c.fileExists) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(before) == before.size());
    }
    const QStringList filesBefore = FilesBelow(dir.path());

    // Watches the final target, not the link that the write is given.
    const SyncRecorder recorder(file);
    const bool written = WriteIniFileValue(root.filePath(u"config.ini"_s), u"s"_s, u"k"_s, u"2"_s);

    // Every link keeps its target, so the write went through the chain instead of replacing
    // config.ini with a plain file.
    for (const auto& [name, to] : c.links) {
        EXPECT_EQ(std::filesystem::read_symlink(at(name)), target(to)) << name;
    }
    // On failure there are no syncs and no file is added or changed.
    if (*c.file == '\0') {
        EXPECT_FALSE(written);
        EXPECT_TRUE(recorder.syncs().isEmpty());
        EXPECT_EQ(FilesBelow(dir.path()), filesBefore);
        return;
    }
    const QByteArray after = QByteArrayLiteral("[s]\r\nk=2\r\n");
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadWholeFile(file), after);
    EXPECT_EQ(ReadIniFileValue(root.filePath(u"config.ini"_s), u"s"_s, u"k"_s), u"2"_s);
    QStringList filesAfter = filesBefore;
    // A dangling chain gets its missing target created.
    if (!c.fileExists) {
        filesAfter.append(QString::fromUtf8(c.file));
        filesAfter.sort();
    }
    EXPECT_EQ(FilesBelow(dir.path()), filesAfter);
    // The new file is written and synced beside the target, renamed over it, and the rename synced.
    const QFileInfo home(file);
    const QList<SyncRecorder::Sync> syncs = recorder.syncs();
    ASSERT_EQ(syncs.size(), 2);
    // The temporary file lies beside the resolved target, in its canonical directory.
    EXPECT_EQ(syncs[0].path, home.canonicalPath() + u"/."_s + home.fileName() + u".tmp"_s);
    EXPECT_EQ(syncs[0].bytes, after);
    // At the first sync the target still holds the old bytes, or nothing when it did not exist, so
    // it was not overwritten in place.
    EXPECT_EQ(syncs[0].watchedBytes, before);
    EXPECT_EQ(syncs[1].path, home.canonicalPath());
    // The directory sync comes after the rename, when the target already holds the new bytes.
    EXPECT_EQ(syncs[1].watchedBytes, after);
}

// The loop case makes config.ini resolve to itself, so the write must fail.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConfigLinkTest,
    ::testing::Values(
        LinkCase{"NoLink", {}, "config.ini", true},
        LinkCase{"RelativeChainThroughAnotherDirectory",
                 {{"config.ini", "links/middle.ini"}, {"links/middle.ini", "../store/real.ini"}},
                 "store/real.ini",
                 true},
        LinkCase{"AbsoluteLink", {{"config.ini", "@/store/real.ini"}}, "store/real.ini", true},
        LinkCase{"DanglingLinkCreatesItsTarget",
                 {{"config.ini", "links/middle.ini"}, {"links/middle.ini", "../store/new.ini"}},
                 "store/new.ini",
                 false},
        LinkCase{"LoopFails",
                 {{"config.ini", "links/a.ini"}, {"links/a.ini", "../config.ini"}},
                 "",
                 false}));

}  // namespace
}  // namespace quorvane::acquisition
