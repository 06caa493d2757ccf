#pragma once

#include <QString>

namespace quorvane::platform {

// The version record that the build embeds in the executable.
struct VersionRecord {
    QString fileVersion;
    QString productVersion;
    QString productName;
};

// Reads the version record from an executable file; all fields empty when the file carries
// none (or cannot be read).
VersionRecord ReadVersionRecord(const QString& executablePath);

// The file version of the running executable; "" when it carries no version record.
QString ReadOwnFileVersion();

}  // namespace quorvane::platform
