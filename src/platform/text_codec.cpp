#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quorvane::platform {

QByteArray ToCodePage936(QStringView text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString FromCodePage936(QByteArrayView bytes) {
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

}  // namespace quorvane::platform
