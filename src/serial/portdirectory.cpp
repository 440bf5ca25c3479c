#include "portdirectory.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>
#include <utility>

namespace quarvel {

namespace {

[[maybe_unused]] QStringList linuxDevices(const QString &deviceDir, const QString &sysRoot)
{
    static constexpr std::array<QStringView, 5> kFamilies{u"ttyS", u"ttyUSB", u"ttyACM", u"ttyAMA",
                                                          u"rfcomm"};
    static const QRegularExpression kName(QStringLiteral("^(ttyS|ttyUSB|ttyACM|ttyAMA|rfcomm)(\\d+)$"));

    // A ttyS node exists for every possible UART; sysfs tells, without opening the
    // device, whether there is hardware behind it (type 0 means none).
    const auto hasUart = [&](const QString &name) {
        QFile type(QStringLiteral("%1/class/tty/%2/type").arg(sysRoot, name));
        if (!type.open(QIODevice::ReadOnly))
            return false;
        const QByteArray value = type.readAll().trimmed();
        return !value.isEmpty() && value != "0";
    };

    struct Found
    {
        qsizetype family;
        qulonglong number;
        QString name;
    };
    std::vector<Found> found;
    const QStringList names = QDir(deviceDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = kName.match(name);
        if (!match.hasMatch())
            continue;
        const QStringView family = match.capturedView(1);
        if (family == u"ttyS" && !hasUart(name))
            continue;
        const qsizetype familyIndex =
            std::find(kFamilies.begin(), kFamilies.end(), family) - kFamilies.begin();
        found.push_back({familyIndex, match.capturedView(2).toULongLong(), name});
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return std::tie(a.family, a.number) < std::tie(b.family, b.number);
    });

    QStringList devices;
    for (const Found &f : found)
        devices.append(QDir(deviceDir).filePath(f.name));
    return devices;
}

[[maybe_unused]] QStringList macDevices(const QString &deviceDir)
{
    QStringList names = QDir(deviceDir).entryList({QStringLiteral("cu.*")}, QDir::System | QDir::NoDotAndDotDot);
    // Natural order: a run of digits compares by its value, so cu.usb2 comes before cu.usb10.
    static const QRegularExpression kTrailingNumber(QStringLiteral("^(.*?)(\\d+)$"));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QRegularExpressionMatch ma = kTrailingNumber.match(a);
        const QRegularExpressionMatch mb = kTrailingNumber.match(b);
        if (ma.hasMatch() && mb.hasMatch() && ma.capturedView(1) == mb.capturedView(1))
            return ma.capturedView(2).toULongLong() < mb.capturedView(2).toULongLong();
        return a < b;
    });
    QStringList devices;
    for (const QString &name : std::as_const(names))
        devices.append(QDir(deviceDir).filePath(name));
    return devices;
}

} // namespace

PortDirectory::PortDirectory(QString deviceDir, QString sysRoot)
    : m_deviceDir(std::move(deviceDir))
    , m_sysRoot(std::move(sysRoot))
{
}

QStringList PortDirectory::devices() const
{
#if defined(Q_OS_WIN)
    // COMN for every N: Windows itself says at opening whether the port exists.
    return {};
#elif defined(Q_OS_MACOS)
    return macDevices(m_deviceDir);
#else
    return linuxDevices(m_deviceDir, m_sysRoot);
#endif
}

QString PortDirectory::deviceFor(int number) const
{
#if defined(Q_OS_WIN)
    if (number >= 1)
        return QStringLiteral("COM%1").arg(number);
    throw Error(ErrorCode::PortNotFound, QStringLiteral("A porta %1 não existe.").arg(number));
#else
    const QStringList list = devices();
    if (number >= 1 && number <= list.size())
        return list.at(number - 1);
    QStringList present;
    for (qsizetype i = 0; i < list.size(); ++i)
        present.append(QStringLiteral("%1 = %2").arg(i + 1).arg(list.at(i)));
    throw Error(ErrorCode::PortNotFound,
                present.isEmpty()
                    ? QStringLiteral("A porta %1 não existe; nenhuma porta serial presente.").arg(number)
                    : QStringLiteral("A porta %1 não existe; portas presentes: %2.")
                          .arg(QString::number(number), present.join(QStringLiteral(", "))));
#endif
}

QString PortDirectory::describe() const
{
#if defined(Q_OS_WIN)
    return QStringLiteral("O número N abre a porta COMN.");
#else
    const QStringList list = devices();
    if (list.isEmpty())
        return QStringLiteral("nenhuma porta serial encontrada");
    QStringList lines;
    for (qsizetype i = 0; i < list.size(); ++i)
        lines.append(QStringLiteral("%1 — %2").arg(i + 1).arg(list.at(i)));
    return lines.join(u'\n');
#endif
}

} // namespace quarvel
