#include "platform/serial_devices.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace quorvane::platform {

namespace {

constexpr int kFirstOtherComNumber = 401;
constexpr int kFirstExtraPathComNumber = 1001;

const QString kDefaultDescription = QStringLiteral("Serial Port");
const char kExtraPathsVariable[] = "QUORVANE_SERIAL_PORTS";

// The fixed number of a node of a known family; none for any other node. Each family owns a
// band of 100 numbers, so an index beyond 99 (or one with a leading zero) counts as another node.
std::optional<int> FamilyComNumber(const QString& node) {
    static const QRegularExpression pattern(
        QStringLiteral("^/dev/tty(S|USB|ACM|AMA)(0|[1-9][0-9]?)$"));
    const QRegularExpressionMatch match = pattern.match(node);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString family = match.captured(1);
    const int index = match.captured(2).toInt();
    if (family == QLatin1String("S")) {
        return 1 + index;
    }
    if (family == QLatin1String("USB")) {
        return 101 + index;
    }
    if (family == QLatin1String("ACM")) {
        return 201 + index;
    }
    return 301 + index;
}

// Parentheses of a path or description would hide the COM number from the port-number rule,
// which reads the first parenthesised part of the friendly name; square brackets stand in.
QString WithoutParentheses(QString text) {
    text.replace(QLatin1Char('('), QLatin1Char('['));
    text.replace(QLatin1Char(')'), QLatin1Char(']'));
    return text;
}

// The node leads, so that the narrow port box still tells two chosen ports apart.
SerialDevice MakeDevice(int comNumber, const QString& node, const QString& description) {
    const QString shownDescription = description.isEmpty() ? kDefaultDescription : description;
    return SerialDevice{comNumber, node,
                        WithoutParentheses(node) + QLatin1Char(' ') +
                            WithoutParentheses(shownDescription) + QStringLiteral(" (COM") +
                            QString::number(comNumber) + QLatin1Char(')')};
}

QList<QString> ExtraPathsFromEnvironment() {
    const QString value = qEnvironmentVariable(kExtraPathsVariable);
    return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace

QList<SerialDevice> AssignComNumbers(const QList<QString>& listedNodes,
                                     const QList<QString>& listedDescriptions,
                                     const QList<QString>& extraPaths) {
    QList<SerialDevice> listed;
    QList<qsizetype> otherIndices;
    QSet<QString> seen;
    for (qsizetype i = 0; i < listedNodes.size(); ++i) {
        const QString& node = listedNodes[i];
        if (node.isEmpty() || seen.contains(node)) {
            continue;
        }
        seen.insert(node);
        const QString description =
            i < listedDescriptions.size() ? listedDescriptions[i] : QString();
        if (const std::optional<int> number = FamilyComNumber(node)) {
            listed.append(MakeDevice(*number, node, description));
        } else {
            otherIndices.append(i);
        }
    }

    std::sort(otherIndices.begin(), otherIndices.end(),
              [&](qsizetype a, qsizetype b) { return listedNodes[a] < listedNodes[b]; });
    int nextOther = kFirstOtherComNumber;
    for (const qsizetype i : otherIndices) {
        const QString description =
            i < listedDescriptions.size() ? listedDescriptions[i] : QString();
        listed.append(MakeDevice(nextOther++, listedNodes[i], description));
    }
    std::stable_sort(
        listed.begin(), listed.end(),
        [](const SerialDevice& a, const SerialDevice& b) { return a.comNumber < b.comNumber; });

    // A path keeps its number whether or not the system lists a path before it.
    for (qsizetype i = 0; i < extraPaths.size(); ++i) {
        const QString& path = extraPaths[i];
        if (path.isEmpty() || seen.contains(path)) {
            continue;
        }
        seen.insert(path);
        listed.append(MakeDevice(kFirstExtraPathComNumber + static_cast<int>(i), path, QString()));
    }
    return listed;
}

QList<SerialDevice> ListSerialDevices() {
    QList<QString> nodes;
    QList<QString> descriptions;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        nodes.append(port.systemLocation());
        descriptions.append(port.description());
    }
    return AssignComNumbers(nodes, descriptions, ExtraPathsFromEnvironment());
}

QString DeviceNodeForComNumber(int comNumber) {
    const QList<SerialDevice> devices = ListSerialDevices();
    for (const SerialDevice& device : devices) {
        if (device.comNumber == comNumber) {
            return device.deviceNode;
        }
    }
    return QString();
}

}  // namespace quorvane::platform
