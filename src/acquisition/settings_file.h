#pragma once

#include <QString>

namespace quorvane::acquisition {

// The two settings of config.ini, each under a section and a key of the same name.
inline const QString kPortSetting = QStringLiteral("com口");
inline const QString kDeviceModelSetting = QStringLiteral("设备型号");

// config.ini in the program directory.
QString ConfigFilePath();

// The value of `key` in `section` of config.ini; "" when the file, the section or the key is
// missing.
QString ReadConfigValue(const QString& section, const QString& key);

// Sets `key` in `section` of config.ini to `value`, keeping every other section and line;
// false when the file could not be replaced.
bool WriteConfigValue(const QString& section, const QString& key, const QString& value);

// The same for the INI file at `path`, stored in code page 936. A write replaces the file as a
// whole and syncs it to the disk, so it holds either the old or the new content, even after a
// power cut; a symbolic link at `path` stays, and the file it leads to is replaced (created when
// missing). A file that is there but cannot be read is left as it is.
QString ReadIniFileValue(const QString& path, const QString& section, const QString& key);
bool WriteIniFileValue(const QString& path, const QString& section, const QString& key,
                       const QString& value);

}  // namespace quorvane::acquisition
