#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include "support/pty_pair.h"

namespace quorvane::testing {

// What curl receives from http://127.0.0.1:<port>/ (with "-i", the head too). The event loop
// runs meanwhile, so a server on this thread answers.
inline QByteArray FetchWithCurl(int port, bool withHead = false) {
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10")};
    if (withHead) {
        arguments.append(QStringLiteral("-i"));
    }
    arguments.append(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, 15000);
    return curl.readAllStandardOutput();
}

}  // namespace quorvane::testing
