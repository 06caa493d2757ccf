/*
 * Finds a named section in an ELF64 little-endian executable and parses its text into a
 * VersionRecord. ElfSectionContents reads the file header and, when the header escapes the section
 * count or the names index, takes them from section 0. It then reads the whole section table at
 * once, reads the section-name table, and compares each section's name. Every read goes through
 * BoundedFile, which refuses ranges outside the file, so any truncated or damaged structure ends
 * in an empty record.
 */
#include "platform/version_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <optional>

namespace quorvane::platform {

namespace {

constexpr char kRecordSectionName[] = ".quorvane_version";
// Caps the section read into memory; a section of the wanted name that is larger makes the lookup
// fail rather than be read.
constexpr qint64 kMaxRecordSize = 64 * 1024;

// ELF64 little-endian layout: identification bytes and the offsets used here.
constexpr qint64 kElfHeaderSize = 64;
constexpr char kElfMagic[] = {'\x7f', 'E', 'L', 'F'};
constexpr int kElfClassIndex = 4;
constexpr int kElfDataIndex = 5;
constexpr int kElfVersionIndex = 6;
constexpr char kElfClass64 = 2;
constexpr char kElfDataLittleEndian = 1;
constexpr char kElfCurrentVersion = 1;
// Byte offsets within the 64-byte ELF64 file header of the section table's file offset, its entry
// size, its entry count and the index of the section holding the names.
constexpr int kHeaderSectionTableOffset = 0x28;
constexpr int kHeaderSectionEntrySize = 0x3A;
constexpr int kHeaderSectionCount = 0x3C;
constexpr int kHeaderSectionNamesIndex = 0x3E;
// Section index value meaning the real index is kept elsewhere; here it sends the names index to
// section 0's link field.
constexpr quint16 kSectionIndexEscape = 0xFFFF;
// Far more sections than any executable has; bounds the section table that is read.
constexpr quint64 kMaxSectionCount = 1 << 20;

constexpr qint64 kSectionHeaderSize = 64;
constexpr int kSectionName = 0x00;
constexpr int kSectionType = 0x04;
constexpr int kSectionOffset = 0x18;
constexpr int kSectionSize = 0x20;
constexpr int kSectionLink = 0x28;
// A section of this type takes no bytes in the file, so its offset and size point at nothing to
// read.
constexpr quint32 kSectionTypeNoBits = 8;

struct Section {
    quint32 nameOffset = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// Reads a T at offset with no bounds check: callers make sure offset plus the size of T lies
// inside bytes.
template <typename T>
T LittleEndianAt(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Random access to a file in which every read must lie wholly inside the file.
class BoundedFile {
public:
    explicit BoundedFile(const QString& path) : m_file(path) {
        if (m_file.open(QIODevice::ReadOnly)) {
            m_size = m_file.size();
        }
    }

    std::optional<QByteArray> Read(quint64 offset, quint64 length) {
        const auto size = static_cast<quint64>(m_size);
        // Written as length > size - offset so that offset + length cannot wrap; with size 100 and
        // offset 90, a length of 20 is refused since 20 > 10.
        if (offset > size || length > size - offset) {
            return std::nullopt;
        }
        if (!m_file.seek(static_cast<qint64>(offset))) {
            return std::nullopt;
        }
        QByteArray bytes = m_file.read(static_cast<qint64>(length));
        if (static_cast<quint64>(bytes.size()) != length) {
            return std::nullopt;
        }
        return bytes;
    }

private:
    QFile m_file;
    qint64 m_size = 0;
};

// Section `index` of a section table already read whole.
Section SectionAt(const QByteArray& table, quint64 entrySize, quint64 index) {
    const auto entry = static_cast<qsizetype>(index * entrySize);
    return Section{LittleEndianAt<quint32>(table, entry + kSectionName),
                   LittleEndianAt<quint32>(table, entry + kSectionType),
                   LittleEndianAt<quint64>(table, entry + kSectionOffset),
                   LittleEndianAt<quint64>(table, entry + kSectionSize),
                   LittleEndianAt<quint32>(table, entry + kSectionLink)};
}

// The zero-terminated name at `offset`; empty when it is not terminated inside the table.
QByteArray NameAt(const QByteArray& names, quint32 offset) {
    if (offset >= static_cast<quint64>(names.size())) {
        return QByteArray();
    }
    const qsizetype end = names.indexOf('\0', offset);
    if (end < 0) {
        return QByteArray();
    }
    return names.mid(offset, end - offset);
}

// The contents of the named section; none when the file is no ELF64 little-endian file, holds
// no such section, or its section table or any section on the way lies outside the file.
std::optional<QByteArray> ElfSectionContents(const QString& path, const QByteArray& wantedName,
                                             quint64 maxSize) {
    BoundedFile file(path);
    const std::optional<QByteArray> header = file.Read(0, kElfHeaderSize);
    if (!header || !header->startsWith(QByteArrayView(kElfMagic)) ||
        header->at(kElfClassIndex) != kElfClass64 ||
        header->at(kElfDataIndex) != kElfDataLittleEndian ||
        header->at(kElfVersionIndex) != kElfCurrentVersion) {
        return std::nullopt;
    }
    const auto tableOffset = LittleEndianAt<quint64>(*header, kHeaderSectionTableOffset);
    const quint64 entrySize = LittleEndianAt<quint16>(*header, kHeaderSectionEntrySize);
    quint64 count = LittleEndianAt<quint16>(*header, kHeaderSectionCount);
    quint32 namesIndex = LittleEndianAt<quint16>(*header, kHeaderSectionNamesIndex);
    // Offset 0 means the file has no section table; an entry size below the 64 bytes of an ELF64
    // section entry is refused, which also keeps every field SectionAt reads inside one entry.
    if (tableOffset == 0 || entrySize < kSectionHeaderSize) {
        return std::nullopt;
    }

    // Files with very many sections keep the count and the names index in section 0.
    const std::optional<QByteArray> firstEntry = file.Read(tableOffset, entrySize);
    if (!firstEntry) {
        return std::nullopt;
    }
    const Section first = SectionAt(*firstEntry, entrySize, 0);
    // A zero count in the header means the real count is in section 0's size field.
    if (count == 0) {
        count = first.size;
    }
    if (namesIndex == kSectionIndexEscape) {
        namesIndex = first.link;
    }
    // The names index must name an entry that is read, and the cap keeps count times entrySize (at
    // most 2^20 times 65535) far from overflow and from huge reads.
    if (namesIndex >= count || count > kMaxSectionCount) {
        return std::nullopt;
    }

    const std::optional<QByteArray> table = file.Read(tableOffset, count * entrySize);
    if (!table) {
        return std::nullopt;
    }
    const Section names = SectionAt(*table, entrySize, namesIndex);
    if (names.type == kSectionTypeNoBits) {
        return std::nullopt;
    }
    const std::optional<QByteArray> nameTable = file.Read(names.offset, names.size);
    if (!nameTable) {
        return std::nullopt;
    }

    // Entry 0 is the null section, so the search starts at 1; the first section with the wanted
    // name decides, and no later one of the same name is looked at.
    for (quint64 index = 1; index < count; ++index) {
        const Section section = SectionAt(*table, entrySize, index);
        if (NameAt(*nameTable, section.nameOffset) != wantedName) {
            continue;
        }
        if (section.type == kSectionTypeNoBits || section.size > maxSize) {
            return std::nullopt;
        }
        return file.Read(section.offset, section.size);
    }
    return std::nullopt;
}

// "key=value" lines up to the first zero byte; unknown keys are ignored.
VersionRecord ParseRecord(const QByteArray& bytes) {
    VersionRecord record;
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    // Lines split only at '\n', so a '\r' before it stays in the value; the key ends at the first
    // '=', so "ProductName=a=b" gives "a=b", and a repeated key keeps its last value.
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "FileVersion") {
            record.fileVersion = value;
        } else if (key == "ProductVersion") {
            record.productVersion = value;
        } else if (key == "ProductName") {
            record.productName = value;
        }
    }
    return record;
}

}  // namespace

VersionRecord ReadVersionRecord(const QString& executablePath) {
    const std::optional<QByteArray> contents =
        ElfSectionContents(executablePath, QByteArray(kRecordSectionName), kMaxRecordSize);
    return contents ? ParseRecord(*contents) : VersionRecord{};
}

QString ReadOwnFileVersion() {
    // Needs the application object, since the path of the running executable comes from it.
    return ReadVersionRecord(QCoreApplication::applicationFilePath()).fileVersion;
}

}  // namespace quorvane::platform
