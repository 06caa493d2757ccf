#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::pipeline {

// Replaces the file at `path` so that it holds exactly `bytes`: they are written to a
// temporary file in the same directory, which is then renamed over the target, so a reader
// meets either the old or the new document, never a partial one. On failure the old file is
// left whole, the temporary file is removed, and false is returned.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

// Appends `bytes` to the end of the file at `path`, creating the file when it is missing (so a
// file moved or deleted meanwhile is started again). Gives how many bytes, from the first on,
// reached the file: all of them unless the file could not be opened or written.
qsizetype AppendToFile(const QString& path, const QByteArray& bytes);

}  // namespace quorvane::pipeline
