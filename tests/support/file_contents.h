#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quorvane::testing {

// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quorvane::testing
