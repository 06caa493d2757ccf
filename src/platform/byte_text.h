#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quorvane::platform {

// Byte texts in code page 936: a byte from 0x81 to 0xFE leads a two-byte character, every other
// byte is a character of its own. Positions count bytes from 0; a search matches only where a
// character starts, and letter case means the ASCII letters.

// The text with its ASCII letters in upper case; two-byte characters stay as they are.
QByteArray AsciiUpperCase936(QByteArrayView text);

// The first position at or after `from` where `needle` stands; -1 when it does not. An empty
// needle stands at `from` itself (clamped to the text).
qsizetype FindText936(QByteArrayView text, QByteArrayView needle, qsizetype from,
                      bool ignoreCase = false);

// The last position where `needle` stands and ends at or before `end`; -1 when it does not.
qsizetype FindTextBackwards936(QByteArrayView text, QByteArrayView needle, qsizetype end,
                               bool ignoreCase = false);

// Equal texts, ASCII letter case ignored.
bool EqualIgnoringAsciiCase936(QByteArrayView a, QByteArrayView b);

// The text with every occurrence of `needle` taken out, found from the start in one pass.
QByteArray RemoveAll936(QByteArrayView text, QByteArrayView needle);

}  // namespace quorvane::platform
