#include "linesettings.h"

#include "error.h"

#include <array>

namespace quarvel {

namespace {

constexpr std::array<qint32, 2> kSpeeds{9600, 4800};

} // namespace

LineSettings LineSettings::parse(QStringView text)
{
    for (const qint32 speed : kSpeeds) {
        const LineSettings settings{speed};
        if (text == settings.toString())
            return settings;
    }
    throw Error(ErrorCode::SettingsInvalid,
                QStringLiteral("configuração de linha inválida “%1”: use 9600,n,8,1 ou 4800,n,8,1.")
                    .arg(text.toString()));
}

QString LineSettings::toString() const
{
    return QStringLiteral("%1,n,8,1").arg(baudRate);
}

bool LineSettings::applyTo(QSerialPort &port) const
{
    return port.setBaudRate(baudRate) && port.setParity(QSerialPort::NoParity)
        && port.setDataBits(QSerialPort::Data8) && port.setStopBits(QSerialPort::OneStop);
}

} // namespace quarvel
