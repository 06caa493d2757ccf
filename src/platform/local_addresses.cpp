/*
 * Gathers the machine's interface addresses through QNetworkInterface and orders their IPv4 ones
 * for display. OrderLocalIPv4Addresses works on any given interface list, and MachineInterfaces
 * supplies the real one.
 */
#include "platform/local_addresses.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace quorvane::platform {

QStringList OrderLocalIPv4Addresses(const QList<InterfaceAddresses>& interfaces) {
    QStringList others;
    QStringList loopback;
    for (const InterfaceAddresses& interface : interfaces) {
        if (!interface.up) {
            continue;
        }
        for (const QHostAddress& address : interface.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            const bool isLoopback = interface.loopback || address.isLoopback();
            (isLoopback ? loopback : others).append(address.toString());
        }
    }
    // Both lists keep interface order and each interface's address order; an address listed on
    // several interfaces appears once per interface.
    return others + loopback;
}

QList<InterfaceAddresses> MachineInterfaces() {
    QList<InterfaceAddresses> interfaces;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        InterfaceAddresses entry;
        entry.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        entry.loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& address : interface.addressEntries()) {
            entry.addresses.append(address.ip());
        }
        interfaces.append(entry);
    }
    return interfaces;
}

int ListLocalIPv4Addresses(QStringList& list) {
    list = OrderLocalIPv4Addresses(MachineInterfaces());
    return 1;
}

}  // namespace quorvane::platform
