#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quorvane::platform {

// INI content with the rules of Windows profile files, on code page 936 bytes. A line whose
// first non-blank byte is "[" and that holds a "]" opens the section named between them; a
// line holding "=" is a key, named by what stands before the first "="; a line starting with
// ";" is a comment. Section and key names match without regard to ASCII letter case, names and
// values are read without the blanks around them, a value in quotes (double or single, the same
// at both ends) is read without them, and the first of equal sections or keys counts. Lines
// before the first section belong to none.

// The value of `key` in `section`; "" when the section or the key is missing.
QByteArray ReadIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key);

// The content with `key` in `section` set to `value`. An existing key line becomes
// "<key as written>=<value>" and keeps its line end; a missing key is added after the last
// line of its section that is not blank, a missing section at the end. Added lines end with
// "\r\n"; every other byte stays as it was. A read of the same section and key then gives the
// value without the blanks around it and without a pair of quotes around what is left,
// provided that the section name holds no line break and no "]", the key name holds no line
// break and no "=" and starts with neither ";" nor "[", neither name has blanks at its ends,
// and the value holds no line break. Other names and values are written as given and may read
// back otherwise.
QByteArray WriteIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key,
                         QByteArrayView value);

}  // namespace quorvane::platform
