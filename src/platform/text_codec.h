#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quorvane::platform {

// Texts leave the program as code page 936 (GBK) bytes and enter it from them.
QByteArray ToCodePage936(QStringView text);
QString FromCodePage936(QByteArrayView bytes);

}  // namespace quorvane::platform
