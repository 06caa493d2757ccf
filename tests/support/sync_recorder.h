#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvane::testing {

// While one lives, every fsync of the process is recorded, in order: the path synced, the bytes
// it held and the bytes a watched file held at that moment. Only one lives at a time.
class SyncRecorder {
public:
    struct Sync {
        QString path;      // with every link resolved
        QByteArray bytes;  // empty for a directory
        QByteArray watchedBytes;
    };

    explicit SyncRecorder(QString watched);
    ~SyncRecorder();
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    QList<Sync> syncs() const;
};

}  // namespace quorvane::testing
