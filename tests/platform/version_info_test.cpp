/*
 * Checks ReadVersionRecord, which reads a file version, a product version and a product name from
 * an executable. The test binary itself must carry a record with known values. Plain files, an
 * empty file, a directory, a missing path, an empty path and /bin/true must give all fields empty.
 * Copies of the test binary that are cut short, or that have a single ELF header field
 * overwritten, must also give empty fields.
 */
#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace quorvane::platform {
namespace {

// All three fields are checked together, so a partly filled record also fails.
void ExpectEmpty(const VersionRecord& record) {
    EXPECT_EQ(record.fileVersion, QString());
    EXPECT_EQ(record.productVersion, QString());
    EXPECT_EQ(record.productName, QString());
}

// An executable that cannot be read gives an empty array, which the size assertion in the
// damaged-copy test then rejects.
QByteArray OwnFileBytes() {
    QFile file(QCoreApplication::applicationFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReadVersionRecordTest, ExecutableWithTheRecordGivesItsVersionsAndName) {
    const VersionRecord record = ReadVersionRecord(QCoreApplication::applicationFilePath());
    // These values must match the record built into this test executable.
    EXPECT_EQ(record.fileVersion, QStringLiteral("1.3.8.0"));
    EXPECT_EQ(record.productVersion, QStringLiteral("1.3.8.0"));
    EXPECT_EQ(record.productName, QStringLiteral("Quorvane工具"));
    EXPECT_EQ(ReadOwnFileVersion(), QStringLiteral("1.3.8.0"));
}

TEST(ReadVersionRecordTest, FilesWithoutARecordGiveEmptyFields) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString text = directory.filePath(QStringLiteral("notes.txt"));
    const QString empty = directory.filePath(QStringLiteral("empty"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FileVersion=1.3.8.0\nProductVersion=1.3.8.0\n");
        QFile emptyFile(empty);
        ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    }
    // The assertion makes sure /bin/true exists, so its case cannot pass merely because the file
    // is missing.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/bin/true")));

    for (const QString& path : {QStringLiteral("/bin/true"), text, empty, directory.path(),
                                directory.filePath(QStringLiteral("missing")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        ExpectEmpty(ReadVersionRecord(path));
    }
}

struct DamagedCopyCase {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
};

QByteArray Truncated(const QByteArray& bytes, qsizetype length) {
    return bytes.left(length);
}

// Writes the value in little-endian order at the offset in a copy, overwriting one header field of
// T's width; offset + sizeof(T) must lie within the bytes.
template <typename T>
QByteArray Patched(QByteArray bytes, qsizetype offset, T value) {
    qToLittleEndian<T>(value, bytes.data() + offset);
    return bytes;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DamagedCopyCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedCopyTest : public ::testing::TestWithParam<DamagedCopyCase> {};

// Copies of this test executable, cut short or with a damaged ELF header, give no record.
TEST_P(DamagedCopyTest, GivesEmptyFields) {
    const QByteArray original = OwnFileBytes();
    // More than 4096 bytes keeps every cut length and patched header offset inside the file.
    ASSERT_GT(original.size(), 4096);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("copy"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().damage(original));
    }
    ExpectEmpty(ReadVersionRecord(path));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DamagedCopyTest,
    ::testing::Values(
        DamagedCopyCase{"CutInsideTheHeader", [](const QByteArray& b) { return Truncated(b, 40); }},
        DamagedCopyCase{"CutAfterTheHeader", [](const QByteArray& b) { return Truncated(b, 64); }},
        DamagedCopyCase{"CutInHalf",
                        [](const QByteArray& b) { return Truncated(b, b.size() / 2); }},
        DamagedCopyCase{"LastByteMissing",
                        [](const QByteArray& b) { return Truncated(b, b.size() - 1); }},
        DamagedCopyCase{"ThirtyTwoBitClass",
                        [](const QByteArray& b) { return Patched<quint8>(b, 4, 1); }},
        DamagedCopyCase{"BigEndianData",
                        [](const QByteArray& b) { return Patched<quint8>(b, 5, 2); }},
        DamagedCopyCase{"SectionTableBeyondTheEnd",
                        [](const QByteArray& b) {
                            // A section table offset near 2^64 lies far beyond any file and would
                            // wrap around if the table's size were added to it.
                            return Patched<quint64>(b, 0x28, 0xFFFF'FFFF'FFFF'FFF0ULL);
                        }},
        DamagedCopyCase{"SectionEntriesTooSmall",
                        [](const QByteArray& b) { return Patched<quint16>(b, 0x3A, 8); }},
        DamagedCopyCase{"NamesIndexOutOfRange",
                        [](const QByteArray& b) { return Patched<quint16>(b, 0x3E, 0xFFF0); }},
        DamagedCopyCase{"SectionCountBeyondTheEnd",
                        [](const QByteArray& b) { return Patched<quint16>(b, 0x3C, 0xFFFF); }}),
    [](const ::testing::TestParamInfo<DamagedCopyCase>& info) {
        // The case name becomes the instance's suffix in test listings.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace quorvane::platform
