#include "platform/program_directory.h"

#include <QDir>
#include <QFileInfo>

namespace quorvane::platform {

QString ProgramDirectory() {
    // The executable does not move while it runs: the directory is looked up once.
    static const QString directory =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return directory;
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
