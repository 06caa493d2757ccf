/*
 * Checks how serial device nodes become numbered COM devices. AssignComNumbers receives node
 * paths, a description per node and extra paths, and must sort its results by a number taken from
 * the node family and index. Each of ttyS, ttyUSB, ttyACM and ttyAMA has a band of 100 numbers
 * starting at 1, 101, 201 and 301; other nodes count from 401 in name order, and extra paths count
 * from 1001. Every friendly name must lead PortNumberOfFriendlyName back to its own number.
 * ListSerialDevices and DeviceNodeForComNumber are then run against real nodes, with a scoped
 * guard for QUORVANE_SERIAL_PORTS and a pseudo-terminal helper.
 */
#include "platform/serial_devices.h"

#include "acquisition/port_discovery.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QByteArray>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

namespace quorvane::platform {
namespace {

// nodes and descriptions are parallel lists; a missing or empty description gives "Serial Port" in
// the friendly name.
struct ComNumberCase {
    const char* name;
    QList<QString> nodes;
    QList<QString> descriptions;
    QList<QString> extraPaths;
    QList<SerialDevice> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ComNumberCase& c, std::ostream* out) {
    *out << c.name;
}

class AssignComNumbersTest : public ::testing::TestWithParam<ComNumberCase> {};

TEST_P(AssignComNumbersTest, GivesNumbersAndFriendlyNamesInOrder) {
    const ComNumberCase& c = GetParam();
    EXPECT_EQ(AssignComNumbers(c.nodes, c.descriptions, c.extraPaths), c.expected);
}

// Each friendly name, encoded in code page 936, must be read back to its own COM number by the
// acquisition-side parser, even when the description holds a "(COM7)" of its own.
TEST_P(AssignComNumbersTest, PortNumberRuleReadsEachComNumberFromItsFriendlyName) {
    const ComNumberCase& c = GetParam();
    for (const SerialDevice& device : AssignComNumbers(c.nodes, c.descriptions, c.extraPaths)) {
        EXPECT_EQ(acquisition::PortNumberOfFriendlyName(ToCodePage936(device.friendlyName)),
                  device.comNumber)
            << device.friendlyName.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    NodeSets, AssignComNumbersTest,
    ::testing::Values(
        ComNumberCase{"Families",
                      {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyAMA2", "/dev/ttyACM0", "/dev/ttyS15"},
                      {"FT232R USB UART", "", "", "Arduino Uno", "16550A"},
                      {},
                      {{1, "/dev/ttyS0", "/dev/ttyS0 Serial Port (COM1)"},
                       {16, "/dev/ttyS15", "/dev/ttyS15 16550A (COM16)"},
                       {102, "/dev/ttyUSB1", "/dev/ttyUSB1 FT232R USB UART (COM102)"},
                       {201, "/dev/ttyACM0", "/dev/ttyACM0 Arduino Uno (COM201)"},
                       {303, "/dev/ttyAMA2", "/dev/ttyAMA2 Serial Port (COM303)"}}},
        ComNumberCase{"OtherNodesCountFrom401InNameOrder",
                      {"/dev/rfcomm0", "/dev/ttyUSB0", "/dev/ttyXRUSB0", "/dev/ttyMXC1"},
                      {"Bluetooth", "", "", ""},
                      {},
                      {{101, "/dev/ttyUSB0", "/dev/ttyUSB0 Serial Port (COM101)"},
                       {401, "/dev/rfcomm0", "/dev/rfcomm0 Bluetooth (COM401)"},
                       {402, "/dev/ttyMXC1", "/dev/ttyMXC1 Serial Port (COM402)"},
                       {403, "/dev/ttyXRUSB0", "/dev/ttyXRUSB0 Serial Port (COM403)"}}},
        ComNumberCase{"IndexOutsideItsBandOrWithLeadingZeroIsAnOtherNode",
                      {"/dev/ttyS100", "/dev/ttyUSB01", "/dev/ttyUSB99"},
                      {},
                      {},
                      {{200, "/dev/ttyUSB99", "/dev/ttyUSB99 Serial Port (COM200)"},
                       {401, "/dev/ttyS100", "/dev/ttyS100 Serial Port (COM401)"},
                       {402, "/dev/ttyUSB01", "/dev/ttyUSB01 Serial Port (COM402)"}}},
        ComNumberCase{"ExtraPathsFollowInTheirOrderFrom1001",
                      {"/dev/ttyS1"},
                      {"ttyS1"},
                      {"/tmp/vport-b", "/dev/pts/7"},
                      {{2, "/dev/ttyS1", "/dev/ttyS1 ttyS1 (COM2)"},
                       {1001, "/tmp/vport-b", "/tmp/vport-b Serial Port (COM1001)"},
                       {1002, "/dev/pts/7", "/dev/pts/7 Serial Port (COM1002)"}}},
        ComNumberCase{"ListedPathOfTheVariableStaysTheListedDevice",
                      {"/dev/ttyUSB0"},
                      {"CP2102"},
                      {"/dev/ttyUSB0", "/dev/pts/3", "/dev/pts/3"},
                      {{101, "/dev/ttyUSB0", "/dev/ttyUSB0 CP2102 (COM101)"},
                       {1002, "/dev/pts/3", "/dev/pts/3 Serial Port (COM1002)"}}},
        ComNumberCase{
            "ParenthesesOfAPathOrDescriptionBecomeBrackets",
            {"/dev/ttyUSB3", "/dev/ttyS0", "/dev/ttyACM1", "/dev/serial(2)"},
            {"USB-Serial Controller (Prolific)", "Serial Port (COM7)", "串口（COM9）", "a)b"},
            {"/tmp/port(a)", "/tmp/(b", "/tmp/c)"},
            {{1, "/dev/ttyS0", "/dev/ttyS0 Serial Port [COM7] (COM1)"},
             {104, "/dev/ttyUSB3", "/dev/ttyUSB3 USB-Serial Controller [Prolific] (COM104)"},
             {202, "/dev/ttyACM1", "/dev/ttyACM1 串口（COM9） (COM202)"},
             {401, "/dev/serial(2)", "/dev/serial[2] a]b (COM401)"},
             {1001, "/tmp/port(a)", "/tmp/port[a] Serial Port (COM1001)"},
             {1002, "/tmp/(b", "/tmp/[b Serial Port (COM1002)"},
             {1003, "/tmp/c)", "/tmp/c] Serial Port (COM1003)"}}},
        ComNumberCase{"NothingListed", {}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<ComNumberCase>& info) {
        // The case name becomes the instance's suffix in test listings, so case names must stay
        // unique and made of letters, digits and underscores, as gtest requires.
        return std::string(info.param.name);
    });

// Sets QUORVANE_SERIAL_PORTS for one test and restores the previous value afterwards.
class ScopedSerialPortsVariable {
public:
    // The earlier value is kept only when the variable was set, so the destructor can tell an
    // unset variable from an empty one.
    explicit ScopedSerialPortsVariable(const QByteArray& value) {
        if (qEnvironmentVariableIsSet(kName)) {
            m_previous = qgetenv(kName);
        }
        qputenv(kName, value);
    }
    // Restores the earlier value, or removes the variable if it was unset, so later tests see the
    // environment unchanged.
    ~ScopedSerialPortsVariable() {
        if (m_previous) {
            qputenv(kName, *m_previous);
        } else {
            qunsetenv(kName);
        }
    }
    // Copying is deleted, so only one object restores the variable.
    ScopedSerialPortsVariable(const ScopedSerialPortsVariable&) = delete;
    ScopedSerialPortsVariable& operator=(const ScopedSerialPortsVariable&) = delete;

private:
    static constexpr char kName[] = "QUORVANE_SERIAL_PORTS";
    std::optional<QByteArray> m_previous;
};

// The slave side of a fresh pseudo-terminal, as socat would give one.
class PseudoTerminal {
public:
    // posix_openpt, grantpt and unlockpt must all succeed before ptsname is read; any failure
    // leaves the slave path empty, which the test asserts against.
    PseudoTerminal() : m_master(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
        }
    }
    // The master descriptor stays open for the object's lifetime, so the slave path stays valid
    // throughout the test.
    ~PseudoTerminal() {
        if (m_master >= 0) {
            close(m_master);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    QString m_slavePath;
};

TEST(ListSerialDevicesTest, PathsOfTheVariableFollowTheSystemDevicesFrom1001) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slavePath().isEmpty());
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The bridge file is never created, so the test also requires that the variable's paths are
    // listed whether or not they exist.
    const QString bridge = directory.filePath(QStringLiteral("bridge"));

    // The empty entries at both ends and between the two paths must be skipped, leaving exactly
    // two extra devices, numbered 1001 and 1002.
    ScopedSerialPortsVariable variable(":" + terminal.slavePath().toLocal8Bit() +
                                       "::" + bridge.toLocal8Bit() + ":");

    const QList<SerialDevice> devices = ListSerialDevices();
    // The two variable paths come last; any system devices before them must have strictly rising
    // numbers.
    ASSERT_GE(devices.size(), 2);
    EXPECT_EQ(devices[devices.size() - 2],
              (SerialDevice{1001, terminal.slavePath(),
                            terminal.slavePath() + " Serial Port (COM1001)"}));
    EXPECT_EQ(devices.last(), (SerialDevice{1002, bridge, bridge + " Serial Port (COM1002)"}));
    // i + 2 < size stops before the two extra devices, so only neighbouring system devices are
    // compared.
    for (qsizetype i = 1; i + 2 < devices.size(); ++i) {
        EXPECT_LT(devices[i - 1].comNumber, devices[i].comNumber);
    }

    // Numbers resolve against the same listing: 1001 and 1002 give the two paths, and 1003, beyond
    // them, gives an empty string.
    EXPECT_EQ(DeviceNodeForComNumber(1001), terminal.slavePath());
    EXPECT_EQ(DeviceNodeForComNumber(1002), bridge);
    EXPECT_EQ(DeviceNodeForComNumber(1003), QString());
}

TEST(ListSerialDevicesTest, NumberThatNamesNoDeviceGivesEmptyNode) {
    // With an empty variable, no extra path takes 1001, and 0, negative or unassigned numbers name
    // no device either.
    ScopedSerialPortsVariable variable("");
    for (const int number : {0, -1, 1001, 999999}) {
        EXPECT_EQ(DeviceNodeForComNumber(number), QString()) << number;
    }
}

}  // namespace
}  // namespace quorvane::platform
