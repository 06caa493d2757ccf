/*
 * Builds the caption addition as two lines, each starting with "\r\n" so it appends directly after
 * existing text; port 8080 with no addresses ends ":8080".
 */
#include "shell/startup_rules.h"

namespace quorvane::shell {

QString OutputsCaptionAddition(const QString& programDirectory, const QStringList& addresses,
                               int httpPort) {
    const QString address = addresses.isEmpty() ? QStringLiteral("127.0.0.1") : addresses.first();
    return QStringLiteral("\r\n文件存放目录：") + programDirectory +
           QStringLiteral("\r\nWEB获取地址：http://") + address + u':' + QString::number(httpPort);
}

}  // namespace quorvane::shell
