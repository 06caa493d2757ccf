/*
 * Replaces fsync in the test program. While a recorder lives, each call appends to one list the
 * synced path, that path's contents and the watched file's contents, and only then makes the real
 * system call. All shared state is guarded by one mutex.
 */
#include "support/sync_recorder.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

#include <mutex>

#include "support/file_contents.h"

namespace quorvane::testing {

namespace {

std::mutex g_mutex;
bool g_recording = false;
QString g_watched;
QList<SyncRecorder::Sync> g_syncs;

void Record(int fd) {
    const std::lock_guard lock(g_mutex);
    if (!g_recording) {
        return;
    }
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    // readlink writes no terminating null and returns -1 on failure, so a failure yields an empty
    // path.
    const QString path = QFile::decodeName(QByteArray(target, length > 0 ? length : 0));
    g_syncs.append({path, ReadWholeFile(path), ReadWholeFile(g_watched)});
}

}  // namespace

SyncRecorder::SyncRecorder(QString watched) {
    const std::lock_guard lock(g_mutex);
    g_recording = true;
    g_watched = std::move(watched);
    g_syncs.clear();
}

SyncRecorder::~SyncRecorder() {
    const std::lock_guard lock(g_mutex);
    g_recording = false;
}

QList<SyncRecorder::Sync> SyncRecorder::syncs() const {
    const std::lock_guard lock(g_mutex);
    return g_syncs;
}

}  // namespace quorvane::testing

// Stands in for the C library's fsync in the test program: records the call, then syncs.
extern "C" int fsync(int fd) {
    quorvane::testing::Record(fd);
    // Goes straight to the kernel, because this function takes the C library's place.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
