#pragma once

#include <QString>

namespace quorvane::acquisition {

// config.ini in the program directory.
QString ConfigFilePath();

// The value of `key` in `section` of config.ini; "" when the file, the section or the key is
// missing.
QString ReadConfigValue(const QString& section, const QString& key);

// Sets `key` in `section` of config.ini to `value`, keeping every other section and line;
// false when the file could not be replaced.
bool WriteConfigValue(const QString& section, const QString& key, const QString& value);

}  // namespace quorvane::acquisition
