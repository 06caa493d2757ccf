#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvane::acquisition {

// What one walk over the serial-port interfaces of the machine meets.
struct SerialInterfaceSet {
    // False when the set of present serial-port interfaces could not be obtained.
    bool obtained = false;
    // Per interface, in the order found: its friendly-name property as the device stores it
    // (code page 936 bytes with the terminating zero), or none when the device has none.
    QList<std::optional<QByteArray>> friendlyNames;
};

// The layer that walks the serial-port interfaces; tests put a list of names in its place.
using FriendlyNameSource = std::function<SerialInterfaceSet()>;

// The serial devices of the machine and of QUORVANE_SERIAL_PORTS with their friendly names.
SerialInterfaceSet SystemSerialInterfaces();

// Fills the two lists, emptied first, with the friendly name and port number of every serial
// port found, in the order found; gives their length. A device whose name cannot be read into
// 512 bytes, whose name is of size 0, or which the port-number rule rejects is left out.
int EnumerateSerialPorts(QList<QString>& names, QList<int>& numbers,
                         const FriendlyNameSource& source = SystemSerialInterfaces);

// The port number of a friendly name (code page 936 bytes), or none when the name is rejected:
// the upper-cased text between the first "(" and the ")" after it; when that holds a "-", the
// part before it, without spaces, must begin with "COM"; every "COM" is then taken out and the
// rest read as an integer (0 when it holds none).
std::optional<int> PortNumberOfFriendlyName(QByteArrayView name);

// The part of `source` between `startMarker` and `endMarker`, on byte texts in code page 936
// with positions counted from 1:
// - an empty source, or both markers empty, gives "";
// - an empty start marker begins the part after `startPosition` (at the first byte for 0);
// - a start marker is searched from `startPosition` on (from the first byte for 0 or less), or
//   with `searchBackwards` as the last one that ends at or before `startPosition` (before the
//   end for 0 or less); the part begins after it, and "" comes when it is missing;
// - an empty end marker takes the rest; an end marker is searched forwards from the begin of
//   the part, which ends before it, and "" comes when it is missing.
// `ignoreCase` makes both searches ignore ASCII letter case.
QByteArray ExtractTextBetween(QByteArrayView source, QByteArrayView startMarker = {},
                              QByteArrayView endMarker = {}, int startPosition = 0,
                              bool ignoreCase = false, bool searchBackwards = false);

}  // namespace quorvane::acquisition
