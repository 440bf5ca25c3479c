#include "linesettings.h"

#include "error.h"

#include <QList>

#include <algorithm>
#include <array>
#include <optional>

namespace quarvel {

namespace {

constexpr std::array<qint32, 14> kBaudRates{110,   300,   600,   1200,  2400,   4800,   9600,
                                            14400, 19200, 38400, 57600, 115200, 128000, 256000};

struct ParityLetter
{
    char letter;
    QSerialPort::Parity parity;
};
constexpr std::array<ParityLetter, 5> kParities{{{'n', QSerialPort::NoParity},
                                                 {'e', QSerialPort::EvenParity},
                                                 {'o', QSerialPort::OddParity},
                                                 {'m', QSerialPort::MarkParity},
                                                 {'s', QSerialPort::SpaceParity}}};

// Plain ASCII digits only: no sign, no spaces, no leading zero, at most seven of them.
std::optional<qint32> parseDigits(QStringView text)
{
    if (text.isEmpty() || text.size() > 7 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    qint32 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

[[noreturn]] void refuse(QStringView text, const QString &why)
{
    throw Error(ErrorCode::SettingsInvalid,
                QStringLiteral("configuração de linha inválida \"%1\": %2.").arg(text.toString(), why));
}

} // namespace

LineSettings LineSettings::parse(QStringView text)
{
    const QList<QStringView> fields = text.split(u',');
    if (fields.size() != 4)
        refuse(text, QStringLiteral("use velocidade,paridade,bits de dados,bits de parada, como 9600,n,8,1"));

    LineSettings settings;

    const std::optional<qint32> speed = parseDigits(fields[0]);
    if (!speed || std::find(kBaudRates.begin(), kBaudRates.end(), *speed) == kBaudRates.end())
        refuse(text, QStringLiteral("velocidade desconhecida \"%1\"").arg(fields[0].toString()));
    settings.baudRate = *speed;

    const auto parity = std::find_if(kParities.begin(), kParities.end(), [&](const ParityLetter &p) {
        return fields[1].size() == 1 && fields[1].front().toLower() == QLatin1Char(p.letter);
    });
    if (parity == kParities.end())
        refuse(text, QStringLiteral("paridade desconhecida \"%1\" (n, e, o, m ou s)").arg(fields[1].toString()));
    settings.parity = parity->parity;

    const std::optional<qint32> data = fields[2].size() == 1 ? parseDigits(fields[2]) : std::nullopt;
    if (!data || *data < 5 || *data > 8)
        refuse(text, QStringLiteral("bits de dados \"%1\" (5 a 8)").arg(fields[2].toString()));
    settings.dataBits = static_cast<QSerialPort::DataBits>(*data);

    if (fields[3] == u"1")
        settings.stopBits = QSerialPort::OneStop;
    else if (fields[3] == u"1.5")
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (fields[3] == u"2")
        settings.stopBits = QSerialPort::TwoStop;
    else
        refuse(text, QStringLiteral("bits de parada \"%1\" (1, 1.5 ou 2)").arg(fields[3].toString()));

    return settings;
}

QString LineSettings::toString() const
{
    const auto parityLetter = std::find_if(kParities.begin(), kParities.end(),
                                           [&](const ParityLetter &p) { return p.parity == parity; });
    const char *stop = stopBits == QSerialPort::OneStop          ? "1"
                       : stopBits == QSerialPort::OneAndHalfStop ? "1.5"
                                                                 : "2";
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudRate)
        .arg(QLatin1Char(parityLetter->letter))
        .arg(int(dataBits))
        .arg(QLatin1String(stop));
}

bool LineSettings::applyTo(QSerialPort &port) const
{
    return port.setBaudRate(baudRate) && port.setParity(parity) && port.setDataBits(dataBits)
        && port.setStopBits(stopBits);
}

} // namespace quarvel
