// Writes one value into arbitrary INI content and reads it back, and checks that nothing else
// of the content changed.
//
// Input: one mode byte, then the section, the key and the value, each ended by a zero byte, then
// the content (code page 936 bytes, zero bytes allowed). Mode bit 0 set: the same write and read
// also go through config files on disk (settings_file), with the names and value as texts.

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "acquisition/settings_file.h"
#include "platform/byte_text.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"

namespace {

using namespace quorvane;

[[noreturn]] void Fail(const char* what, QByteArrayView detail = {}) {
    std::fprintf(stderr, "ini_fuzzer: %s\n  %s\n", what,
                 detail.toByteArray().toPercentEncoding(" []=;\r\n").constData());
    std::abort();
}

void Require(bool holds, const char* what, QByteArrayView detail = {}) {
    if (!holds) {
        Fail(what, detail);
    }
}

// The model's own blank and trim rules, written apart from the reader's on purpose: a fault in
// either then shows against the other.
bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

// What a read gives for a value written: without its blanks and one pair of equal quotes.
QByteArrayView ReadForm(QByteArrayView value) {
    const QByteArrayView text = Trimmed(value);
    if (text.size() < 2 || text.front() != text.back() ||
        (text.front() != '"' && text.front() != '\'')) {
        return text;
    }
    return text.sliced(1, text.size() - 2);
}

// Code page 936 text: every byte 0x81-0xFE is followed by a trail byte 0x40-0xFE other than 0x7F.
// Gives the single-byte characters in order (the two-byte ones left out), or nothing when the
// text is not valid.
std::optional<QByteArray> SingleByteCharacters(QByteArrayView text) {
    QByteArray singles;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x81 && byte <= 0xFE) {
            if (i + 1 >= text.size()) {
                return std::nullopt;
            }
            const auto trail = static_cast<uint8_t>(text[++i]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
                return std::nullopt;
            }
        } else {
            singles.append(static_cast<char>(byte));
        }
    }
    return singles;
}

bool HasLineBreak(QByteArrayView text) {
    return text.contains('\r') || text.contains('\n');
}

// What the writer takes, as ini_file.h states it.
bool WritableSection(QByteArrayView section) {
    const std::optional<QByteArray> singles = SingleByteCharacters(section);
    return singles && !HasLineBreak(section) && !singles->contains(']') &&
           Trimmed(section).size() == section.size();
}

bool WritableKey(QByteArrayView key) {
    const std::optional<QByteArray> singles = SingleByteCharacters(key);
    return singles && !HasLineBreak(key) && !singles->contains('=') && !key.startsWith(';') &&
           !key.startsWith('[') && Trimmed(key).size() == key.size();
}

bool WritableValue(QByteArrayView value) {
    return !HasLineBreak(value);
}

// The lines of the content, each with its line end.
QList<QByteArrayView> Lines(QByteArrayView content) {
    QList<QByteArrayView> lines;
    while (!content.isEmpty()) {
        const qsizetype newline = content.indexOf('\n');
        const qsizetype length = newline < 0 ? content.size() : newline + 1;
        lines.append(content.first(length));
        content = content.sliced(length);
    }
    return lines;
}

QByteArrayView LineEnd(QByteArrayView line) {
    if (line.endsWith("\r\n")) {
        return "\r\n";
    }
    return line.endsWith('\n') ? QByteArrayView("\n") : QByteArrayView();
}

// Section and key names that may stand in the content, paired as they stand: what follows "["
// opens a section, what precedes "=" names a key in it. The written section and key are paired
// with every name found as well.
using Pair = std::pair<QByteArray, QByteArray>;

QList<Pair> NamesInContent(QByteArrayView content, QByteArrayView section, QByteArrayView key) {
    constexpr qsizetype kMost = 32;
    QList<Pair> pairs;
    QByteArray current;
    for (const QByteArrayView line : Lines(content)) {
        if (pairs.size() >= kMost) {
            break;
        }
        const QByteArrayView text = Trimmed(line.first(line.size() - LineEnd(line).size()));
        if (text.startsWith('[')) {
            const qsizetype close = platform::FindText936(text, "]", 0);
            current = Trimmed(text.sliced(1, (close < 0 ? text.size() : close) - 1)).toByteArray();
            pairs.append({current, key.toByteArray()});
        }
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0) {
            const QByteArray name = Trimmed(text.first(equals)).toByteArray();
            pairs.append({current, name});
            pairs.append({section.toByteArray(), name});
        }
    }
    pairs.append({section.toByteArray(), key.toByteArray()});
    return pairs;
}

// The writer changed one line or added lines at one place, and nothing else.
void CheckOnlyTheKeyLineChanged(QByteArrayView before, QByteArrayView after, QByteArrayView section,
                                QByteArrayView key, QByteArrayView value) {
    const QList<QByteArrayView> old = Lines(before);
    const QList<QByteArrayView> now = Lines(after);
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const QList<QByteArrayView> removed = old.mid(prefix, old.size() - prefix - suffix);
    QList<QByteArrayView> added = now.mid(prefix, now.size() - prefix - suffix);
    const QByteArray keyLine = key.toByteArray() + '=' + value.toByteArray();
    const QByteArray sectionLine = '[' + section.toByteArray() + "]\r\n";
    if (removed.isEmpty() && added.isEmpty()) {
        return;  // the key already held this value
    }

    if (removed.size() == 1 && added.size() == 1) {
        // The key's own line, its value replaced and its line end kept.
        const QByteArrayView was = removed[0];
        const QByteArrayView is = added[0];
        const QByteArrayView end = LineEnd(was);
        const qsizetype equals = is.indexOf('=');
        Require(equals >= 0 && LineEnd(is) == end &&
                    is.sliced(equals + 1, is.size() - equals - 1 - end.size()) == value &&
                    platform::EqualIgnoringAsciiCase936(Trimmed(is.first(equals)), key) &&
                    platform::EqualIgnoringAsciiCase936(
                        Trimmed(was.first(std::max<qsizetype>(0, was.indexOf('=')))), key),
                "a line other than the key's changed", after);
        return;
    }
    // A line without a line end gets one before anything is added after it.
    if (removed.size() == 1 && !added.isEmpty() && LineEnd(removed[0]).isEmpty()) {
        Require(added.takeFirst() == removed[0].toByteArray() + "\r\n",
                "the last line changed beyond its line end", after);
    } else {
        Require(removed.isEmpty(), "lines were removed", after);
    }
    const bool keyAdded = added.size() == 1 && added[0] == keyLine + "\r\n";
    const bool sectionAdded =
        added.size() == 2 && added[0] == sectionLine && added[1] == keyLine + "\r\n" && suffix == 0;
    Require(keyAdded || sectionAdded, "the added lines are not the key's", after);
}

void CheckBytes(QByteArrayView content, QByteArrayView section, QByteArrayView key,
                QByteArrayView value) {
    const QList<Pair> pairs = NamesInContent(content, section, key);
    QList<QByteArray> before;
    for (const auto& [s, k] : pairs) {
        before.append(platform::ReadIniValue(content, s, k));
    }

    const QByteArray written = platform::WriteIniValue(content, section, key, value);
    if (!WritableSection(section) || !WritableKey(key) || !WritableValue(value)) {
        return;
    }
    Require(platform::ReadIniValue(written, section, key) == ReadForm(value),
            "the value read is not the value written", written);
    CheckOnlyTheKeyLineChanged(content, written, section, key, value);
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto& [s, k] = pairs[i];
        if (platform::EqualIgnoringAsciiCase936(s, section) &&
            platform::EqualIgnoringAsciiCase936(k, key)) {
            continue;
        }
        Require(platform::ReadIniValue(written, s, k) == before[i],
                "another key reads differently after the write", s + '/' + k);
    }
    // Writing the same again changes nothing.
    Require(platform::WriteIniValue(written, section, key, value) == written,
            "a second equal write changed the content", written);
}

QString g_configPath;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same through config files, with the names and the value as texts.
void CheckFile(QByteArrayView content, QByteArrayView sectionBytes, QByteArrayView keyBytes,
               QByteArrayView valueBytes) {
    const QString section = platform::FromCodePage936(sectionBytes);
    const QString key = platform::FromCodePage936(keyBytes);
    const QString value = platform::FromCodePage936(valueBytes);
    {
        QFile file(g_configPath);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(content.data(), content.size()) == content.size(),
                "cannot write the config file");
    }
    Require(acquisition::WriteIniFileValue(g_configPath, section, key, value),
            "the config file was not written");
    const QByteArray expected =
        platform::WriteIniValue(content, platform::ToCodePage936(section),
                                platform::ToCodePage936(key), platform::ToCodePage936(value));
    Require(FileBytes(g_configPath) == expected, "the config file is not the content written");
    Require(QDir(QFileInfo(g_configPath).path()).entryList(QDir::Files | QDir::Hidden).size() == 1,
            "a file beside the config file was left behind");
    const QByteArray s = platform::ToCodePage936(section);
    const QByteArray k = platform::ToCodePage936(key);
    const QByteArray v = platform::ToCodePage936(value);
    if (WritableSection(s) && WritableKey(k) && WritableValue(v)) {
        Require(acquisition::ReadIniFileValue(g_configPath, section, key) ==
                    platform::FromCodePage936(ReadForm(v)),
                "the text read is not the text written", v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir directory(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/ini_fuzzer-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/ini_fuzzer-XXXXXX"));
    if (!directory.isValid()) {
        Fail("no temporary directory");
    }
    g_configPath = directory.filePath(QStringLiteral("config.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArrayView parts[3];
    for (QByteArrayView& part : parts) {
        const qsizetype end = rest.indexOf('\0');
        if (end < 0) {
            return 0;
        }
        part = rest.first(end);
        rest = rest.sliced(end + 1);
    }
    CheckBytes(rest, parts[0], parts[1], parts[2]);
    if (mode & 1) {
        CheckFile(rest, parts[0], parts[1], parts[2]);
    }
    return 0;
}
