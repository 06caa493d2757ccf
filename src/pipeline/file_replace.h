#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane::pipeline {

// How far a replace has reached the disk when it returns.
enum class Durability {
    kCached,  // the system writes it back in its own time
    kSynced,  // the new file and its name are on the disk: a power cut leaves the old or the new
};

// Replaces the file at `path` so that it holds exactly `bytes`: they are written to a
// temporary file in the same directory, which is then renamed over the target, so a reader
// meets either the old or the new document, never a partial one. On failure the old file is
// left whole, the temporary file is removed, and false is returned. kSynced syncs the temporary
// file before the rename and the directory after it; when only the directory cannot be synced,
// the file holds the new bytes and false is returned all the same.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes,
                           Durability durability = Durability::kCached);

// The file that `path` leads to through symbolic links, a relative link taken from the link's
// own directory: `path` itself when it is no link, the target of the last link of a chain (which
// may be missing), nothing when the links go round or one cannot be read.
std::optional<QString> PathBehindLinks(const QString& path);

// Appends `bytes` to the end of the file at `path`, creating the file when it is missing (so a
// file moved or deleted meanwhile is started again). Gives how many bytes, from the first on,
// reached the file: all of them unless the file could not be opened or written.
qsizetype AppendToFile(const QString& path, const QByteArray& bytes);

}  // namespace quorvane::pipeline
