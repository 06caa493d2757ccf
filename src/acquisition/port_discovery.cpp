/*
 * Finds the machine's serial ports and their numbers from device friendly names.
 * SystemSerialInterfaces gathers one name per device in its stored byte form. EnumerateSerialPorts
 * reads each name through ReadFriendlyName, keeps those that PortNumberOfFriendlyName accepts, and
 * fills two parallel lists with the decoded name and its number. PortNumberOfFriendlyName uses
 * ExtractTextBetween to take the text inside the brackets and the text before a dash.
 */
#include "acquisition/port_discovery.h"

#include "pipeline/text_values.h"
#include "platform/byte_text.h"
#include "platform/serial_devices.h"
#include "platform/text_codec.h"

namespace quorvane::acquisition {

namespace {

// The friendly name is read into a buffer of this many bytes, terminating zero included.
constexpr qsizetype kFriendlyNameBufferSize = 512;

// The name a device reports, or none when it cannot be read or is of size 0.
std::optional<QByteArrayView> ReadFriendlyName(const std::optional<QByteArray>& property) {
    // A property longer than the 512-byte buffer counts as unreadable rather than being cut short,
    // and an empty one has no name.
    if (!property || property->isEmpty() || property->size() > kFriendlyNameBufferSize) {
        return std::nullopt;
    }
    // The reported size counts the terminating zero; the name ends at the first zero byte.
    const QByteArrayView bytes(*property);
    const qsizetype zero = bytes.indexOf('\0');
    return zero >= 0 ? bytes.first(zero) : bytes;
}

}  // namespace

SerialInterfaceSet SystemSerialInterfaces() {
    SerialInterfaceSet set{true, {}};
    const QList<platform::SerialDevice> devices = platform::ListSerialDevices();
    for (const platform::SerialDevice& device : devices) {
        // The zero is appended so each entry has the stored form that ReadFriendlyName strips, so
        // a device with an empty name yields a one-byte property and an empty name.
        set.friendlyNames.append(platform::ToCodePage936(device.friendlyName) + '\0');
    }
    return set;
}

int EnumerateSerialPorts(QList<QString>& names, QList<int>& numbers,
                         const FriendlyNameSource& source) {
    // Both lists are emptied before the source is asked, so a failed walk leaves them empty and
    // returns 0.
    names.clear();
    numbers.clear();
    const SerialInterfaceSet set = source();
    if (!set.obtained) {
        return 0;
    }
    for (const std::optional<QByteArray>& property : set.friendlyNames) {
        const std::optional<QByteArrayView> name = ReadFriendlyName(property);
        if (!name) {
            continue;
        }
        const std::optional<int> number = PortNumberOfFriendlyName(*name);
        if (!number) {
            continue;
        }
        names.append(platform::FromCodePage936(*name));
        numbers.append(*number);
    }
    return static_cast<int>(names.size());
}

std::optional<int> PortNumberOfFriendlyName(QByteArrayView name) {
    const QByteArray upper = platform::AsciiUpperCase936(name);
    // Example: "USB Serial (COM12)" upper-cases to "USB SERIAL (COM12)" and gives "COM12", which
    // has no dash; removing "COM" leaves "12", which is read as 12.
    QByteArray inner = ExtractTextBetween(upper, "(", ")");
    if (platform::FindText936(inner, "-", 0) >= 0) {
        // Example: "(COM 4 - ADAPTER)" keeps "COM 4 ", which without spaces is "COM4" and passes;
        // "(ADAPTER-1)" keeps "ADAPTER" and is rejected.
        inner = ExtractTextBetween(inner, {}, "-");
        inner.replace(' ', QByteArrayView());
        if (!inner.startsWith("COM")) {
            return std::nullopt;
        }
    }
    inner = platform::RemoveAll936(inner, "COM");
    return pipeline::IntegerValueOfText(platform::FromCodePage936(inner));
}

QByteArray ExtractTextBetween(QByteArrayView source, QByteArrayView startMarker,
                              QByteArrayView endMarker, int startPosition, bool ignoreCase,
                              bool searchBackwards) {
    if (source.isEmpty()) {
        return QByteArray();
    }
    // Index from 0 of the first byte of the part.
    qsizetype begin = 0;
    if (startMarker.isEmpty()) {
        if (endMarker.isEmpty()) {
            return QByteArray();
        }
        // Positions count from 1, so a start of 2 on "ABCD" with end marker "D" begins at index 2
        // and gives "C".
        begin = qMax(startPosition, 0);
    } else {
        const qsizetype found =
            searchBackwards
                ? platform::FindTextBackwards936(source, startMarker,
                                                 startPosition > 0 ? startPosition : source.size(),
                                                 ignoreCase)
                : platform::FindText936(source, startMarker,
                                        startPosition > 0 ? startPosition - 1 : 0, ignoreCase);
        if (found < 0) {
            return QByteArray();
        }
        begin = found + startMarker.size();
    }
    if (begin >= source.size()) {
        return QByteArray();
    }
    if (endMarker.isEmpty()) {
        return source.sliced(begin).toByteArray();
    }
    const qsizetype end = platform::FindText936(source, endMarker, begin, ignoreCase);
    if (end < 0) {
        return QByteArray();
    }
    // Example: on "A(B)C" with "(" and ")", the start is found at 1, the part begins at 2, ")" is
    // found at 3, and the result is "B".
    return source.sliced(begin, end - begin).toByteArray();
}

}  // namespace quorvane::acquisition
