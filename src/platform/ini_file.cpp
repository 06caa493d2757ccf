/*
 * Reads and rewrites one key of INI content held as code page 936 bytes, splicing into the
 * original bytes instead of rebuilding the file. Both entry points split the content into lines
 * with byte ranges, find the first matching section and the first matching key inside it, then
 * read the value or splice a key line in. The byte ranges stay valid because the content is never
 * changed before the splice.
 */
#include "platform/ini_file.h"

#include <QList>

#include <optional>

#include "platform/byte_text.h"

namespace quorvane::platform {

namespace {

const QByteArrayView kLineEnd = "\r\n";

bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

// The value without one pair of equal quotes, double or single, that stands around all of it.
QByteArrayView Unquoted(QByteArrayView value) {
    // Quotes come off only when the same quote character closes the whole value: 'a' gives a,
    // while a mixed pair or a lone quote stays.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.sliced(1, value.size() - 2) : value;
}

// One line of the content: its bytes without the line end, and where it starts and ends.
struct Line {
    QByteArrayView body;
    qsizetype start = 0;
    qsizetype end = 0;  // after the line end, if any
    bool hasLineEnd = false;
};

QList<Line> SplitLines(QByteArrayView content) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        // A "\r" just before "\n" is left out of the body but kept in the line's range, so
        // "a\r\nb" gives bodies a and b with ends 3 and 4.
        const qsizetype newline = content.indexOf('\n', start);
        Line line;
        line.start = start;
        line.hasLineEnd = newline >= 0;
        line.end = line.hasLineEnd ? newline + 1 : content.size();
        qsizetype bodyEnd = line.hasLineEnd ? newline : content.size();
        if (line.hasLineEnd && bodyEnd > start && content[bodyEnd - 1] == '\r') {
            --bodyEnd;
        }
        line.body = content.sliced(start, bodyEnd - start);
        lines.append(line);
        start = line.end;
    }
    return lines;
}

// The section name a line opens, if it opens one.
std::optional<QByteArrayView> SectionName(QByteArrayView body) {
    const QByteArrayView text = Trimmed(body);
    if (!text.startsWith('[')) {
        return std::nullopt;
    }
    // A two-byte character may end in the byte of "]"; only the character closes the name.
    const qsizetype close = FindText936(text, "]", 0);
    if (close < 0) {
        return std::nullopt;
    }
    // Blanks inside the brackets are trimmed, so "[ Main ]" names Main; text after "]" is ignored.
    return Trimmed(text.sliced(1, close - 1));
}

// The key name of a key line and the position of its "=".
struct KeyLine {
    QByteArrayView name;
    qsizetype equals = -1;
};

std::optional<KeyLine> KeyOf(QByteArrayView body) {
    const QByteArrayView text = Trimmed(body);
    if (text.isEmpty() || text.startsWith(';')) {
        return std::nullopt;
    }
    // The "=" is searched in the untrimmed body so that its position slices that same body later;
    // a line starting with "=" gets an empty name.
    const qsizetype equals = body.indexOf('=');
    if (equals < 0) {
        return std::nullopt;
    }
    return KeyLine{Trimmed(body.first(equals)), equals};
}

// Where a section stands among the lines: the line that opens it, the line after its last
// line, and its last line that is not blank.
struct SectionPlace {
    qsizetype header = -1;
    qsizetype endLine = -1;
    qsizetype lastFilled = -1;
};

std::optional<SectionPlace> FindSection(const QList<Line>& lines, QByteArrayView section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QByteArrayView> name = SectionName(lines[i].body);
        if (!name || !EqualIgnoringAsciiCase936(*name, section)) {
            continue;
        }
        // lastFilled starts at the header, so an empty section gets new keys right after its
        // header line.
        SectionPlace place{i, lines.size(), i};
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            // A section runs until the next line that opens any section, or to the end of the
            // content.
            if (SectionName(lines[j].body)) {
                place.endLine = j;
                break;
            }
            if (!Trimmed(lines[j].body).isEmpty()) {
                place.lastFilled = j;
            }
        }
        return place;
    }
    return std::nullopt;
}

std::optional<qsizetype> FindKey(const QList<Line>& lines, const SectionPlace& place,
                                 QByteArrayView key) {
    for (qsizetype j = place.header + 1; j < place.endLine; ++j) {
        const std::optional<KeyLine> line = KeyOf(lines[j].body);
        if (line && EqualIgnoringAsciiCase936(line->name, key)) {
            return j;
        }
    }
    return std::nullopt;
}

QByteArray KeyLineText(QByteArrayView key, QByteArrayView value) {
    QByteArray text;
    text.reserve(key.size() + value.size() + 1);
    text.append(key).append('=').append(value);
    return text;
}

}  // namespace

QByteArray ReadIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key) {
    const QList<Line> lines = SplitLines(content);
    const std::optional<SectionPlace> place = FindSection(lines, section);
    if (!place) {
        return QByteArray();
    }
    const std::optional<qsizetype> keyLine = FindKey(lines, *place, key);
    if (!keyLine) {
        return QByteArray();
    }
    const QByteArrayView body = lines[*keyLine].body;
    // FindKey matched this line, so KeyOf succeeds; everything after the first "=" is trimmed and
    // then unquoted, so k = 'v ' gives "v ".
    return Unquoted(Trimmed(body.sliced(KeyOf(body)->equals + 1))).toByteArray();
}

QByteArray WriteIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key,
                         QByteArrayView value) {
    const QList<Line> lines = SplitLines(content);
    const std::optional<SectionPlace> place = FindSection(lines, section);
    QByteArray written;
    written.reserve(content.size() + section.size() + key.size() + value.size() + 8);

    if (!place) {
        written.append(content);
        // A final line without a line end gets CRLF first so the new header starts its own line;
        // empty content gets none.
        if (!written.isEmpty() && !written.endsWith('\n')) {
            written.append(kLineEnd);
        }
        written.append('[').append(section).append(']').append(kLineEnd);
        written.append(KeyLineText(key, value)).append(kLineEnd);
        return written;
    }

    if (const std::optional<qsizetype> keyLine = FindKey(lines, *place, key)) {
        const Line& line = lines[*keyLine];
        // The whole body, indentation included, becomes the trimmed key name, "=" and the value;
        // the bytes after the body, the line end included, stay.
        written.append(content.first(line.start));
        written.append(KeyLineText(KeyOf(line.body)->name, value));
        written.append(content.sliced(line.start + line.body.size()));
        return written;
    }

    // The new key goes after the section's last non-blank line, so blank lines before the next
    // section stay below it.
    const Line& last = lines[place->lastFilled];
    written.append(content.first(last.end));
    // Only the content's final line can lack a line end; CRLF is added so the new key starts its
    // own line.
    if (!last.hasLineEnd) {
        written.append(kLineEnd);
    }
    written.append(KeyLineText(key, value)).append(kLineEnd);
    written.append(content.sliced(last.end));
    return written;
}

}  // namespace quorvane::platform
