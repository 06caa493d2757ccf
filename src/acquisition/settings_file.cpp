/*
 * Reads and writes single INI values stored in code page 936, by default in config.ini beside the
 * program. A read converts section and key, parses the file's bytes and converts the value back. A
 * write resolves symbolic links, reads the current bytes, rewrites them with the new value and
 * replaces the whole file with a synced atomic replace.
 */
#include "acquisition/settings_file.h"

#include <QFile>

#include <optional>

#include "pipeline/file_replace.h"
#include "platform/ini_file.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"

namespace quorvane::acquisition {

namespace {

// The bytes of the file: empty when it does not exist, none when it exists but cannot be read.
std::optional<QByteArray> ReadSettingsBytes(const QString& path) {
    QFile file(path);
    // A missing file reads as empty content, so a write starts a new file from nothing.
    if (!file.exists()) {
        return QByteArray();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // An existing but unreadable file yields none, so a write gives up instead of replacing
        // the file with one holding only the new value.
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

QString ConfigFilePath() {
    return platform::ProgramFilePath(u"config.ini");
}

QString ReadConfigValue(const QString& section, const QString& key) {
    return ReadIniFileValue(ConfigFilePath(), section, key);
}

bool WriteConfigValue(const QString& section, const QString& key, const QString& value) {
    return WriteIniFileValue(ConfigFilePath(), section, key, value);
}

QString ReadIniFileValue(const QString& path, const QString& section, const QString& key) {
    const std::optional<QByteArray> content = ReadSettingsBytes(path);
    if (!content) {
        return QString();
    }
    return platform::FromCodePage936(platform::ReadIniValue(
        *content, platform::ToCodePage936(section), platform::ToCodePage936(key)));
}

bool WriteIniFileValue(const QString& path, const QString& section, const QString& key,
                       const QString& value) {
    // Resolving the link first makes the replace land on the file it leads to, and the link itself
    // stays.
    const std::optional<QString> file = pipeline::PathBehindLinks(path);
    if (!file) {
        return false;
    }
    const std::optional<QByteArray> content = ReadSettingsBytes(*file);
    if (!content) {
        return false;
    }
    return pipeline::ReplaceFileAtomically(
        *file,
        platform::WriteIniValue(*content, platform::ToCodePage936(section),
                                platform::ToCodePage936(key), platform::ToCodePage936(value)),
        pipeline::Durability::kSynced);
}

}  // namespace quorvane::acquisition
