/*
 * Writes files with POSIX calls. ReplaceFileAtomically writes a hidden temporary file beside the
 * target, renames it over the target, and can sync both the file and its directory.
 * PathBehindLinks follows symbolic links so a replace keeps the link, and AppendToFile adds bytes
 * at the end. WriteAll serves both writers and retries interrupted writes.
 */
#include "pipeline/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include <QFile>

namespace quorvane::pipeline {

namespace {

// "." + the target's file name + ".tmp", in the target's directory.
QString TemporaryPathFor(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: "/data/time.csv" gives "/data/.time.csv.tmp"; a bare "a.ini" has no slash, so slash
    // is -1 and the result is ".a.ini.tmp".
    return path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QStringLiteral(".tmp");
}

// Syncs the directory that holds the file at `path`, so that the file's name is on the disk.
bool SyncDirectoryOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: "a.ini" syncs ".", "/a.ini" syncs "/", and "/d/a.ini" syncs "/d".
    const QByteArray directory = slash < 0    ? QByteArray(".")
                                 : slash == 0 ? QByteArray("/")
                                              : QFile::encodeName(path.left(slash));
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes until every byte is taken or the system refuses; gives the bytes taken.
qsizetype WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing, or fails for a reason other than EINTR, ends the loop; the
        // caller compares the count with the size.
        if (written <= 0) {
            break;
        }
        done += written;
    }
    return done;
}

}  // namespace

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, Durability durability) {
    const bool sync = durability == Durability::kSynced;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(TemporaryPathFor(path));
    // O_TRUNC empties any temporary file left from an earlier failed run before the new bytes go
    // in.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes) == bytes.size() && (!sync || ::fsync(fd) == 0);
    // The result of close is checked too, since a write error can be reported only there.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return !sync || SyncDirectoryOf(path);
}

std::optional<QString> PathBehindLinks(const QString& path) {
    constexpr int kMostLinks = 40;  // as many as the system follows in one name
    QByteArray current = QFile::encodeName(path);
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return QFile::decodeName(current);
        }
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink(current.constData(), target.data(), target.size());
        // A target that fills the whole buffer may have been cut short, so it counts as
        // unreadable.
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        const QByteArray next(target.data(), length);
        const qsizetype slash = current.lastIndexOf('/');
        // Example: a link "/etc/app/x.ini" pointing to "../y.ini" continues at
        // "/etc/app/../y.ini"; an absolute target replaces the whole path.
        current = next.startsWith('/') || slash < 0 ? next : current.left(slash + 1) + next;
    }
    return std::nullopt;
}

qsizetype AppendToFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    const qsizetype written = WriteAll(fd, bytes);
    ::close(fd);
    return written;
}

}  // namespace quorvane::pipeline
