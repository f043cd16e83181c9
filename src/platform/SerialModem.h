#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;

// The modem on a serial port, 9600 bits per second, 8 data bits, no parity,
// one stop bit. Port numbers 1 to 5 name devices kept as machine settings.
class SerialModem : public QObject
{
    Q_OBJECT
public:
    explicit SerialModem(QObject* parent = nullptr);
    ~SerialModem() override;

    // The device of a port number: the saved setting, else /dev/ttyS0 for 1
    // up to /dev/ttyS4 for 5.
    static QString DevicePath(int portNumber);
    static void SetDevicePath(int portNumber, const QString& path);
    // Serial devices on this machine: the five standard ones and the USB
    // modems present.
    static QStringList AvailableDevices();

    // Opens the port and writes the bytes. False with an error number and
    // description when the port is already open, missing, not permitted or
    // the write fails (the port is then closed again).
    bool OpenAndWrite(int portNumber, const QByteArray& bytes, int* errorNumber, QString* description);
    bool IsOpen() const;
    void Close();

private:
    QSerialPort* m_port;
};
