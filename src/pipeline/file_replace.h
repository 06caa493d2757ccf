#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::pipeline {

// Replaces the file at `path` so that it holds exactly `bytes`: they are written to a
// temporary file in the same directory, which is then renamed over the target, so a reader
// meets either the old or the new document, never a partial one. On failure the old file is
// left whole, the temporary file is removed, and false is returned.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace quorvane::pipeline
