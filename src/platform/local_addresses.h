#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace quorvane::platform {

// One network interface as the address list sees it.
struct InterfaceAddresses {
    bool up = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// The IPv4 addresses of the interfaces that are up as dotted decimal texts: those of the
// other interfaces first, in interface order, then the loopback ones.
QStringList OrderLocalIPv4Addresses(const QList<InterfaceAddresses>& interfaces);

// The machine's interfaces, in their order.
QList<InterfaceAddresses> MachineInterfaces();

// Replaces the list's contents with the machine's IPv4 addresses, ordered as above; gives 1.
int ListLocalIPv4Addresses(QStringList& list);

}  // namespace quorvane::platform
