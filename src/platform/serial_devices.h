#pragma once

#include <QList>
#include <QString>

namespace quorvane::platform {

// One serial device of the machine as the port box knows it.
struct SerialDevice {
    int comNumber = 0;   // COM number, fixed per device node
    QString deviceNode;  // for example /dev/ttyUSB0
    // "<device node> <description> (COM<n>)", with "[" and "]" for any parenthesis of the node
    // or the description; the description is "Serial Port" when the system gives none
    QString friendlyName;

    friend bool operator==(const SerialDevice&, const SerialDevice&) = default;
};

// The serial devices the system lists, then every path of QUORVANE_SERIAL_PORTS
// (colon-separated, for virtual ports such as pseudo-terminals). COM numbers:
// /dev/ttyS<k> k+1, /dev/ttyUSB<k> 101+k, /dev/ttyACM<k> 201+k, /dev/ttyAMA<k> 301+k,
// any other listed node 401 upward in name order, the i-th path of the variable 1001+i.
QList<SerialDevice> ListSerialDevices();

// The device node that carries COM number `comNumber`; "" when no device has it.
QString DeviceNodeForComNumber(int comNumber);

// The COM-number rule alone, over the listed device nodes (sorted or not) and the paths of
// the environment variable; exposed for tests.
QList<SerialDevice> AssignComNumbers(const QList<QString>& listedNodes,
                                     const QList<QString>& listedDescriptions,
                                     const QList<QString>& extraPaths);

}  // namespace quorvane::platform
