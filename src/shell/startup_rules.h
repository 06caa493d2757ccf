#pragma once

#include <QString>
#include <QStringList>

namespace quorvane::shell {

// The two lines that start-up adds to the caption of 标签7: where the files are, and the
// address at which the JSON answer is fetched, made of the first local address (127.0.0.1
// when the machine has none) and the HTTP port.
QString OutputsCaptionAddition(const QString& programDirectory, const QStringList& addresses,
                               int httpPort);

}  // namespace quorvane::shell
