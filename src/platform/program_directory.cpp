#include "platform/program_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorvane::platform {

QString ProgramDirectory() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Before the application object exists: the directory of /proc/self/exe.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString PathInDirectory(const QString& directory, QStringView fileName) {
    QString path = directory;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    path += fileName;
    return QDir::toNativeSeparators(path);
}

QString ProgramFilePath(QStringView fileName) {
    return PathInDirectory(ProgramDirectory(), fileName);
}

}  // namespace quorvane::platform
