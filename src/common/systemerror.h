#pragma once

#include <QAbstractSocket>
#include <QSerialPort>

class QString;

namespace quarvel {

// What an error code means, in the Portuguese the user reads in the program's messages:
// the causes people meet with files, serial ports and the network get a phrase of their
// own, any other cause reads with its code, "erro do sistema (código N)". Never the
// system's or Qt's English text, which only comes in Portuguese where Qt's translations
// are installed.

// A system error number (errno).
QString systemErrorText(int error);

// Qt SerialPort's code for what went wrong with a port.
QString serialPortErrorText(QSerialPort::SerialPortError error);

// Qt Network's code for a socket that could not listen; says what to do about it.
QString socketErrorText(QAbstractSocket::SocketError error);

} // namespace quarvel
