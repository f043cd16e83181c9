/*
 * Writes a byte string to a modem on a serial device that is chosen by a port number from 1 to 5.
 * Each port number's device path is kept in the program's settings under Modem/PortN; when none is
 * saved it falls back to /dev/ttyS(N-1). OpenAndWrite resolves the path, configures the
 * QSerialPort and leaves it open after a successful write. Further OpenAndWrite calls fail until
 * Close, which the destructor also calls.
 */
#include "platform/SerialModem.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>

namespace {
QString settingName(int portNumber)
{
    // For example, port 3 gives the key Modem/Port3.
    return QStringLiteral("Modem/Port%1").arg(portNumber);
}
} // namespace

SerialModem::SerialModem(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
}

SerialModem::~SerialModem()
{
    Close();
}

QString SerialModem::DevicePath(int portNumber)
{
    const QSettings s(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk"));
    const QString saved = s.value(settingName(portNumber)).toString();
    // An empty saved value counts as no setting.
    if (!saved.isEmpty())
        return saved;
    // Port 1 gives /dev/ttyS0 and port 5 gives /dev/ttyS4.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

void SerialModem::SetDevicePath(int portNumber, const QString& path)
{
    QSettings s(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk"));
    s.setValue(settingName(portNumber), path);
    // sync writes the value out at once rather than when the QSettings object is destroyed.
    s.sync();
}

QStringList SerialModem::AvailableDevices()
{
    QStringList devices;
    // The five standard devices are listed whether or not they exist on this machine.
    for (int i = 0; i < 5; ++i)
        devices.append(QStringLiteral("/dev/ttyS%1").arg(i));
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are not regular files, so QDir::System is needed to list them; the entries come
    // sorted by name.
    for (const QString& name : dev.entryList(
             { QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*") }, QDir::System | QDir::Files, QDir::Name))
        devices.append(dev.filePath(name));
    return devices;
}

bool SerialModem::OpenAndWrite(int portNumber, const QByteArray& bytes, int* errorNumber, QString* description)
{
    // Both output pointers are written without a null check, so callers must pass them.
    if (m_port->isOpen()) {
        *errorNumber = QSerialPort::OpenError;
        *description = QStringLiteral("The modem port is already open: the last call has not been hung up yet.");
        return false;
    }
    // The same range that DevicePath maps onto ttyS0 to ttyS4.
    if (portNumber < 1 || portNumber > 5) {
        *errorNumber = QSerialPort::DeviceNotFoundError;
        *description = QStringLiteral("Invalid port number %1.").arg(portNumber);
        return false;
    }
    const QString path = DevicePath(portNumber);
    // Checking for the device first gives a plainer message than the one open would report.
    if (!QFileInfo::exists(path)) {
        *errorNumber = QSerialPort::DeviceNotFoundError;
        *description = QStringLiteral("There is no device %1 for port %2.").arg(path).arg(portNumber);
        return false;
    }
    m_port->setPortName(path);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        *errorNumber = m_port->error();
        if (m_port->error() == QSerialPort::PermissionError)
            *description = QStringLiteral("You have no permission to use %1. Ask for membership in the "
                                          "\"dialout\" group (sudo adduser $USER dialout), then log in again.")
                               .arg(path);
        else
            *description = QStringLiteral("%1: %2").arg(path, m_port->errorString());
        return false;
    }
    // A short write, or data not written out within 2000 ms, counts as failure; the port is then
    // closed so a later call can open it again.
    if (m_port->write(bytes) != bytes.size() || !m_port->waitForBytesWritten(2000)) {
        *errorNumber = QSerialPort::WriteError;
        *description = QStringLiteral("%1: %2").arg(path, m_port->errorString());
        m_port->close();
        return false;
    }
    // On success the port stays open until Close.
    return true;
}

bool SerialModem::IsOpen() const
{
    return m_port->isOpen();
}

void SerialModem::Close()
{
    // Calling Close on a closed port does nothing.
    if (m_port->isOpen())
        m_port->close();
}
