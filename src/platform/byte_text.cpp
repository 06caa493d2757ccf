/*
 * Searches, compares and edits code page 936 byte texts along character boundaries. Every walk
 * starts at position 0 and steps by CharacterSize, because whether a byte leads or trails is known
 * only from the bytes before it. StandsAt does the matching for the searches, the equality test
 * and RemoveAll936.
 */
#include "platform/byte_text.h"

#include <algorithm>

namespace quorvane::platform {

namespace {

bool IsLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

char AsciiUpper(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Bytes of the character that starts at `at`.
qsizetype CharacterSize(QByteArrayView text, qsizetype at) {
    // A lead byte in the last position has no trail to pair with and counts as one byte, so walks
    // never step past the end.
    return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// Whether `needle` stands at `at`, which starts a character of `text`. A trail byte is compared
// as it is, so only single-byte letters meet the case rule.
bool StandsAt(QByteArrayView text, qsizetype at, QByteArrayView needle, bool ignoreCase) {
    if (needle.size() > text.size() - at) {
        return false;
    }
    qsizetype i = 0;
    while (i < needle.size()) {
        const qsizetype size = CharacterSize(text, at + i);
        // A two-byte character of the text must meet the same two needle bytes exactly; a needle
        // that ends after only its lead byte does not match.
        if (size == 2) {
            if (i + 1 >= needle.size() || text[at + i] != needle[i] ||
                text[at + i + 1] != needle[i + 1]) {
                return false;
            }
        } else {
            const char a = text[at + i];
            const char b = needle[i];
            if (a != b && !(ignoreCase && AsciiUpper(a) == AsciiUpper(b))) {
                return false;
            }
        }
        i += size;
    }
    return true;
}

}  // namespace

QByteArray AsciiUpperCase936(QByteArrayView text) {
    QByteArray upper(text.data(), text.size());
    // Only character starts are upper-cased; a trail byte in a..z stays because the step skips it.
    for (qsizetype i = 0; i < upper.size(); i += CharacterSize(upper, i)) {
        upper[i] = AsciiUpper(upper[i]);
    }
    return upper;
}

qsizetype FindText936(QByteArrayView text, QByteArrayView needle, qsizetype from, bool ignoreCase) {
    from = std::clamp<qsizetype>(from, 0, text.size());
    if (needle.isEmpty()) {
        return from;
    }
    // Scanning from 0 rather than from `from` keeps character boundaries right; starts before
    // `from` are passed over.
    for (qsizetype at = 0; at < text.size(); at += CharacterSize(text, at)) {
        if (at >= from && StandsAt(text, at, needle, ignoreCase)) {
            return at;
        }
    }
    return -1;
}

qsizetype FindTextBackwards936(QByteArrayView text, QByteArrayView needle, qsizetype end,
                               bool ignoreCase) {
    end = std::clamp<qsizetype>(end, 0, text.size());
    qsizetype found = -1;
    // Every character start whose match would end by `end` is tried, and the last hit is kept.
    for (qsizetype at = 0; at + needle.size() <= end; at += CharacterSize(text, at)) {
        if (StandsAt(text, at, needle, ignoreCase)) {
            found = at;
        }
        if (at >= text.size()) {
            break;
        }
    }
    return found;
}

bool EqualIgnoringAsciiCase936(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && StandsAt(a, 0, b, true);
}

QByteArray RemoveAll936(QByteArrayView text, QByteArrayView needle) {
    if (needle.isEmpty()) {
        return text.toByteArray();
    }
    QByteArray rest;
    qsizetype copied = 0;
    // Each search resumes after the removed occurrence, so overlapping ones are not both removed:
    // "aaa" without "aa" leaves "a".
    for (qsizetype at = FindText936(text, needle, 0); at >= 0;
         at = FindText936(text, needle, copied)) {
        rest.append(text.sliced(copied, at - copied));
        copied = at + needle.size();
    }
    rest.append(text.sliced(copied));
    return rest;
}

}  // namespace quorvane::platform
