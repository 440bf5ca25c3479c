#include "portdirectory.h"

#include "common/error.h"
#include "common/showntext.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace quarvel {

namespace {

// Natural order, a run of digits by its value (ttyUSB2 before ttyUSB10), whatever the
// user's locale: the C locale's collation ignores the numeric mode.
QCollator naturalOrder()
{
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    return collator;
}

// A sysfs attribute is at most a page; a file that says more is not one.
constexpr qint64 kSysfsMost = 4096;
// A maker's string longer than this tells the user nothing more about the adapter.
constexpr qsizetype kUsbStringLength = 64;

QByteArray readSysfs(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kSysfsMost).trimmed() : QByteArray();
}

// A string the adapter itself reports (maker, product, serial number): whoever made the
// adapter wrote it, so it is shown as data, bounded, on the port's one line.
QString usbString(const QString &path)
{
    return shownBytes(readSysfs(path), kUsbStringLength);
}

// The devices of the folder by their names, in the order given.
QStringList pathsIn(const QDir &dir, const QStringList &names)
{
    QStringList devices;
    for (const QString &name : names)
        devices.append(dir.filePath(name));
    return devices;
}

QStringList linuxDevices(const SystemPaths &paths)
{
    static constexpr std::array<QStringView, 5> kFamilies{u"ttyS", u"ttyUSB", u"ttyACM", u"ttyAMA",
                                                          u"rfcomm"};
    static const QRegularExpression kName(QStringLiteral("^(ttyS|ttyUSB|ttyACM|ttyAMA|rfcomm)\\d+$"));

    // A ttyS node exists for every possible UART; sysfs tells, without opening the
    // device, whether there is hardware behind it (type 0 means none).
    const auto hasUart = [&](const QString &name) {
        const QByteArray type = readSysfs(QStringLiteral("%1/class/tty/%2/type").arg(paths.sysfs, name));
        return !type.isEmpty() && type != "0";
    };
    const auto family = [](const QString &name) {
        return std::find_if(kFamilies.begin(), kFamilies.end(), [&](QStringView f) { return name.startsWith(f); })
            - kFamilies.begin();
    };

    QStringList names;
    const QDir dir(paths.devices);
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (kName.match(name).hasMatch() && (!name.startsWith(u"ttyS") || hasUart(name)))
            names.append(name);
    }
    const QCollator collator = naturalOrder();
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const auto familyA = family(a);
        const auto familyB = family(b);
        return familyA != familyB ? familyA < familyB : collator.compare(a, b) < 0;
    });
    return pathsIn(dir, names);
}

} // namespace

PortDirectory::PortDirectory(SystemPaths paths)
    : m_paths(std::move(paths))
{
}

QStringList PortDirectory::devices() const
{
    return linuxDevices(m_paths);
}

QString PortDirectory::deviceFor(int number) const
{
    const QStringList list = devices();
    if (number >= 1 && number <= list.size())
        return list.at(number - 1);
    const QStringList present = numbered();
    throw Error(ErrorCode::PortNotFound,
                present.isEmpty()
                    ? QStringLiteral("A porta %1 não existe; nenhuma porta serial foi encontrada.").arg(number)
                    : QStringLiteral("A porta %1 não existe; as portas encontradas são %2.")
                          .arg(QString::number(number), present.join(QStringLiteral(", "))));
}

QString PortDirectory::describe() const
{
    const QStringList lines = numbered();
    return lines.isEmpty() ? QStringLiteral("Nenhuma porta serial foi encontrada.") : lines.join(u'\n');
}

QStringList PortDirectory::numbered() const
{
    const QStringList list = devices();
    QStringList lines;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString known = whatItIs(list.at(i));
        lines.append(known.isEmpty() ? QStringLiteral("%1 = %2").arg(i + 1).arg(list.at(i))
                                     : QStringLiteral("%1 = %2 (%3)").arg(QString::number(i + 1), list.at(i), known));
    }
    return lines;
}

QString PortDirectory::whatItIs(const QString &device) const
{
    QStringList known;
    // The tty's device in sysfs sits below the USB interface; the USB device, with its
    // maker's strings, is the first folder up that has an idVendor.
    const QString sysRoot = QFileInfo(m_paths.sysfs).canonicalFilePath();
    QString usb = QFileInfo(QStringLiteral("%1/class/tty/%2/device").arg(m_paths.sysfs, QFileInfo(device).fileName()))
                      .canonicalFilePath();
    while (!usb.isEmpty() && usb.startsWith(sysRoot + u'/') && !QFileInfo::exists(usb + QStringLiteral("/idVendor")))
        usb = QFileInfo(usb).path();
    if (!usb.isEmpty() && QFileInfo::exists(usb + QStringLiteral("/idVendor"))) {
        const QString maker = usbString(usb + QStringLiteral("/manufacturer"));
        const QString product = usbString(usb + QStringLiteral("/product"));
        const QString name = (maker + u' ' + product).trimmed();
        known.append(!name.isEmpty() ? name
                                     : QStringLiteral("USB %1:%2")
                                           .arg(usbString(usb + QStringLiteral("/idVendor")),
                                                usbString(usb + QStringLiteral("/idProduct"))));
        if (const QString serial = usbString(usb + QStringLiteral("/serial")); !serial.isEmpty())
            known.append(QStringLiteral("nº de série %1").arg(serial));
    }

    // The name udev gives the device by what it is, which stays the same from port to port.
    const QString node = QFileInfo(device).canonicalFilePath();
    const QDir byId(m_paths.devices + QStringLiteral("/serial/by-id"));
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!node.isEmpty() && QFileInfo(byId.filePath(name)).canonicalFilePath() == node)
            known.append(shownText(byId.filePath(name)));
    }
    return known.join(QStringLiteral(", "));
}

} // namespace quarvel
