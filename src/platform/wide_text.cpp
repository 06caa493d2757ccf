/*
 * Converts UTF-16 text to the bytes of a numbered code page in the manner of a two-call conversion
 * API: a first call without an output gives the size, and a second call with a buffer at least
 * that large fills it. Each call builds a new encoder.
 */
#include "platform/wide_text.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

#include <cstring>
#include <optional>
#include <string>

namespace quorvane::platform {

namespace {

// 0 and 936 give GBK and 65001 gives UTF-8; any other positive number is tried as "windows-N",
// then as "cpN" (1252 first as "windows-1252"), and a name Qt does not know ends in none.
std::optional<QStringEncoder> EncoderFor(int codePage) {
    if (codePage == kAnsiCodePage || codePage == 936) {
        return QStringEncoder("GBK", QStringConverter::Flag::Stateless);
    }
    if (codePage == 65001) {
        return QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    }
    if (codePage > 0) {
        for (const char* prefix : {"windows-", "cp"}) {
            QStringEncoder encoder((std::string(prefix) + std::to_string(codePage)).c_str(),
                                   QStringConverter::Flag::Stateless);
            if (encoder.isValid()) {
                return encoder;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

int WideTextLength(const char16_t* wide) {
    return wide != nullptr ? static_cast<int>(std::char_traits<char16_t>::length(wide)) : 0;
}

int WideCharToMultiByte(int codePage, const char16_t* wide, char* out, int outSize) {
    if (wide == nullptr) {
        return 0;
    }
    std::optional<QStringEncoder> encoder = EncoderFor(codePage);
    if (!encoder) {
        return 0;
    }
    QByteArray converted = encoder->encode(QStringView(wide, WideTextLength(wide)));
    // The zero byte counts in each returned size: a text that encodes to 3 bytes gives 4.
    converted.append('\0');
    const auto size = static_cast<int>(converted.size());
    if (out == nullptr || outSize <= 0) {
        return size;
    }
    if (outSize < size) {
        return 0;
    }
    std::memcpy(out, converted.constData(), static_cast<size_t>(size));
    return size;
}

}  // namespace quorvane::platform
