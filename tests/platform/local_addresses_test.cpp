/*
 * Checks that OrderLocalIPv4Addresses keeps only the IPv4 addresses of interfaces that are up, and
 * lists those of ordinary interfaces in interface order with duplicates kept. Loopback addresses
 * go last, even when they sit on an interface not flagged as loopback. It also checks that
 * ListLocalIPv4Addresses refills its list from MachineInterfaces in that same order.
 */
#include "platform/local_addresses.h"

#include <gtest/gtest.h>

namespace quorvane::platform {
namespace {

// Builds an interface record from address strings: the address list starts empty and each string
// is parsed through QHostAddress.
InterfaceAddresses Interface(bool up, bool loopback, QStringList addresses) {
    InterfaceAddresses interface {
        up, loopback, {}
    };
    for (const QString& address : addresses) {
        interface.addresses.append(QHostAddress(address));
    }
    return interface;
}

TEST(OrderLocalIPv4Addresses, OtherInterfacesFirstInTheirOrderLoopbackLast) {
    const struct {
        const char* name;
        QList<InterfaceAddresses> interfaces;
        QStringList expected;
    } cases[] = {
        {"two cards behind the loopback interface",
         {Interface(true, true, {"127.0.0.1", "::1"}),
          Interface(true, false, {"192.168.1.20", "fe80::1"}),
          Interface(false, false, {"10.9.9.9"}),
          Interface(true, false, {"10.0.0.5", "172.16.200.1", "10.0.0.5"})},
         {"192.168.1.20", "10.0.0.5", "172.16.200.1", "10.0.0.5", "127.0.0.1"}},
        {"a loopback address on an ordinary interface goes last too",
         {Interface(true, false, {"127.0.0.2"}), Interface(true, false, {"0.0.0.7"})},
         {"0.0.0.7", "127.0.0.2"}},
        {"only the loopback interface", {Interface(true, true, {"127.0.0.1"})}, {"127.0.0.1"}},
        {"nothing up", {Interface(false, true, {"127.0.0.1"})}, {}},
        {"no interface at all", {}, {}},
        {"IPv6 only", {Interface(true, false, {"2001:db8::5"})}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrderLocalIPv4Addresses(c.interfaces), c.expected) << c.name;
    }
}

TEST(ListLocalIPv4Addresses, ReplacesTheListWithTheMachinesAddressesAndGivesOne) {
    QStringList list{QStringLiteral("left over"), QStringLiteral("127.0.1.1")};
    // The call must return 1 and replace whatever the list held before, rather than appending to
    // it.
    EXPECT_EQ(ListLocalIPv4Addresses(list), 1);
    EXPECT_FALSE(list.contains(QStringLiteral("left over")));
    // The host name is not resolved, so Debian's 127.0.1.1 never shows.
    EXPECT_FALSE(list.contains(QStringLiteral("127.0.1.1")));
    // Comparing with the ordering of the live interfaces ties the result to this machine without
    // hard-coding its addresses.
    EXPECT_EQ(list, OrderLocalIPv4Addresses(MachineInterfaces()));
    // Each entry must parse back as IPv4, so no IPv6 address slips in.
    for (const QString& address : list) {
        EXPECT_EQ(QHostAddress(address).protocol(), QAbstractSocket::IPv4Protocol)
            << address.toStdString();
    }
}

}  // namespace
}  // namespace quorvane::platform
