/*
 * Wraps a QSerialPort so that received data is delivered one byte at a time and a failure is
 * reported at most once per opening. The constructor routes readyRead and errorOccurred to private
 * slots. open() maps the port number to a device node, opens it read-only and applies the line
 * settings, and closes the port again if any setting is refused. noteError filters out noise and
 * queues the failed signal.
 */
#include "shell/serial_port_component.h"

#include "platform/serial_devices.h"

namespace quorvane::shell {

namespace {

// Any bit count other than 5, 6 or 7, including 8 or a value outside the range, gives eight data
// bits.
QSerialPort::DataBits DataBitsSetting(int bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

}  // namespace

SerialPortComponent::SerialPortComponent(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortComponent::deliverReceivedBytes);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortComponent::noteError);
}

SerialPortComponent::~SerialPortComponent() {
    close();
}

bool SerialPortComponent::open() {
    // Closing first lets open() be called on a port that is already open, for example to switch to
    // another number.
    close();
    const QString node = platform::DeviceNodeForComNumber(m_portNumber);
    // An empty node means the number maps to no device; the port stays closed.
    if (node.isEmpty()) {
        return false;
    }
    m_port.setPortName(node);
    // Clearing m_failed lets a failure of this new opening be reported. m_opening makes noteError
    // ignore errors raised inside open(), which the false return already reports.
    m_failed = false;
    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadOnly);
    m_opening = false;
    if (!opened) {
        return false;
    }
    // The && chain stops at the first refused setting. Stop bits are two only when
    // m_furtherLineSetting is 2. Parity and flow control are always off.
    const bool configured = m_port.setBaudRate(m_baudRate) &&
                            m_port.setDataBits(DataBitsSetting(m_dataBits)) &&
                            m_port.setParity(QSerialPort::NoParity) &&
                            m_port.setStopBits(m_furtherLineSetting == 2 ? QSerialPort::TwoStop
                                                                         : QSerialPort::OneStop) &&
                            m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_port.close();
        return false;
    }
    return true;
}

void SerialPortComponent::close() {
    if (m_port.isOpen()) {
        m_port.close();
    }
}

bool SerialPortComponent::isOpen() const {
    return m_port.isOpen();
}

// Timeouts, errors during open(), errors on a closed port and every error after the first are
// dropped, so failed is emitted at most once per opening.
void SerialPortComponent::noteError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || m_opening ||
        !m_port.isOpen() || m_failed) {
        return;
    }
    m_failed = true;
    // Handlers may close the port, which must not happen inside the port's own notification.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again when the queued call runs, so a port closed in the meantime reports
            // nothing.
            if (m_port.isOpen() && m_failed) {
                emit failed();
            }
        },
        Qt::QueuedConnection);
}

void SerialPortComponent::deliverReceivedBytes() {
    // readAll takes every byte buffered so far. The cast to quint8 makes each emitted value 0 to
    // 255, never negative from a signed char.
    const QByteArray bytes = m_port.readAll();
    for (const char byte : bytes) {
        // A handler may close the port; nothing is delivered after that.
        if (!m_port.isOpen()) {
            return;
        }
        emit byteReceived(static_cast<quint8>(byte));
    }
}

}  // namespace quorvane::shell
