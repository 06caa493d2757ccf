#pragma once

#include <QString>
#include <QStringView>

namespace quorvane::platform {

// The directory of the running executable, without a trailing separator.
QString ProgramDirectory();

// A file named `fileName` inside `directory`, joined with the platform's own separator.
QString PathInDirectory(const QString& directory, QStringView fileName);

// A file named `fileName` inside ProgramDirectory().
QString ProgramFilePath(QStringView fileName);

}  // namespace quorvane::platform
