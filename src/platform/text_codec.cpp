#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quorvane::platform {

// GBK carries no state from one text to the next, so each thread keeps one converter of each
// kind instead of opening a new one for every text.

QByteArray ToCodePage936(QStringView text) {
    static thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString FromCodePage936(QByteArrayView bytes) {
    static thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

}  // namespace quorvane::platform
