#pragma once

#include <QObject>
#include <QSerialPort>

namespace quorvane::shell {

// The serial port component of the main window: four line settings that take effect at the
// next open, open/close, and one byteReceived() per received byte, in order of arrival.
class SerialPortComponent : public QObject {
    Q_OBJECT

public:
    explicit SerialPortComponent(QObject* parent = nullptr);
    ~SerialPortComponent() override;

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int number) { m_portNumber = number; }
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int rate) { m_baudRate = rate; }
    int dataBits() const { return m_dataBits; }
    void setDataBits(int bits) { m_dataBits = bits; }
    // 1 is one stop bit, 2 two stop bits.
    int furtherLineSetting() const { return m_furtherLineSetting; }
    void setFurtherLineSetting(int value) { m_furtherLineSetting = value; }

    // Opens the device that carries COM number portNumber(); false when it cannot be opened.
    bool open();
    // Closes the port; no byte event follows. Closing a closed port does nothing.
    void close();
    bool isOpen() const;

signals:
    void byteReceived(int value);
    // The open device failed (unplugged, its other end gone); raised once per opening, after
    // the failing call has returned, and only while the port is still open.
    void failed();

private:
    void deliverReceivedBytes();
    void noteError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    int m_portNumber = 1;
    int m_baudRate = 19200;
    int m_dataBits = 8;
    int m_furtherLineSetting = 1;
    bool m_opening = false;
    bool m_failed = false;
};

}  // namespace quorvane::shell
