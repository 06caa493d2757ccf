#include "acquisition/settings_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/text_codec.h"
#include "support/file_contents.h"

namespace quorvane::acquisition {
namespace {

using quorvane::testing::ReadWholeFile;
using namespace Qt::Literals::StringLiterals;

class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }
    void put(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, FirstWritesCreateTheFileInCodePage936) {
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), QString());
    EXPECT_TRUE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"1001"_s));
    EXPECT_TRUE(WriteIniFileValue(path(), u"设备型号"_s, u"设备型号"_s, u"0"_s));
    EXPECT_EQ(ReadWholeFile(path()),
              platform::ToCodePage936(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=0\r\n"));
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), u"1001"_s);
    EXPECT_EQ(ReadIniFileValue(path(), u"设备型号"_s, u"设备型号"_s), u"0"_s);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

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
    EXPECT_FALSE(WriteIniFileValue(path(), u"com口"_s, u"com口"_s, u"3"_s));
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(ReadIniFileValue(path(), u"com口"_s, u"com口"_s), QString());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".config.ini.tmp"))));
}

TEST_F(IniFileTest, AMissingDirectoryFailsTheWrite) {
    const QString missing = dir.filePath(QStringLiteral("gone/config.ini"));
    EXPECT_FALSE(WriteIniFileValue(missing, u"s"_s, u"k"_s, u"1"_s));
    EXPECT_EQ(ReadIniFileValue(missing, u"s"_s, u"k"_s), QString());
}

}  // namespace
}  // namespace quorvane::acquisition
