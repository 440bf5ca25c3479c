/*
 * Turns a settings string into a LineSettings and back, and hands the result to a QSerialPort. The
 * speed tables below decide both what parsing accepts and what its error message lists, so a speed
 * added to a table changes the two together.
 */
#include "linesettings.h"

#include "common/error.h"
#include "common/numbertext.h"

#include <QSerialPort>
#include <QStringList>

#include <array>

namespace quarvel {

namespace {

constexpr std::array<qint32, 2> kWindowSpeeds{4800, 9600};
constexpr std::array<qint32, 6> kReplaySpeeds{4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

QList<qint32> LineSettings::offered(Speeds speeds)
{
    if (speeds == Speeds::Window)
        return QList<qint32>(kWindowSpeeds.cbegin(), kWindowSpeeds.cend());
    return QList<qint32>(kReplaySpeeds.cbegin(), kReplaySpeeds.cend());
}

QString LineSettings::offeredText(Speeds speeds)
{
    QStringList texts;
    for (const qint32 speed : offered(speeds))
        texts.append(QString::number(speed));
    return alternativesText(texts);
}

LineSettings LineSettings::parse(QStringView text, Speeds speeds)
{
    // Compares the text with what toString writes for each offered speed, so the match is exact:
    // "9600,N,8,1" or a space after a comma throws, and so does 19200 under Speeds::Window.
    for (const qint32 speed : offered(speeds)) {
        const LineSettings settings{speed};
        if (text == settings.toString())
            return settings;
    }
    // The window's choices as the speed buttons write them, the usual one first.
    QStringList settings;
    // Prepending reverses the ascending table: 4800 then 9600 gives "9600,n,8,1" before
    // "4800,n,8,1".
    for (const qint32 speed : offered(speeds))
        settings.prepend(LineSettings{speed}.toString());
    const QString choices = speeds == Speeds::Window ? alternativesText(settings)
                                                     : offeredText(speeds) + QStringLiteral(", com n,8,1");
    throw Error(ErrorCode::SettingsInvalid,
                QStringLiteral("configuração de linha inválida “%1”: use %2.").arg(text.toString(), choices));
}

QString LineSettings::toString() const
{
    return QStringLiteral("%1,n,8,1").arg(baudRate);
}

bool LineSettings::applyTo(QSerialPort &port) const
{
    // Stops at the first refusal, so the settings before it have already been handed over when
    // this returns false.
    return port.setBaudRate(baudRate) && port.setParity(QSerialPort::NoParity)
        && port.setDataBits(QSerialPort::Data8) && port.setStopBits(QSerialPort::OneStop);
}

} // namespace quarvel
