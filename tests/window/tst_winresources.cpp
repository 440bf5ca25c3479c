// The Windows resources of quarvel.exe (version information and icon), compiled from the
// generated .rc with mingw's windres and read back, since no Windows build exists here.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

constexpr quint16 kRtIcon = 3;
constexpr quint16 kRtGroupIcon = 14;
constexpr quint16 kRtVersion = 16;

struct Resource
{
    quint16 type;
    quint16 name;
    quint16 language;
    QByteArray data;
};

template <typename T>
T read(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// A .res file: entries of a header (sizes, type, name, flags, language) and data,
// each part aligned to four bytes. Only numeric types and names are used here.
QList<Resource> parseRes(const QByteArray &file)
{
    QList<Resource> resources;
    qsizetype at = 0;
    while (at + 32 <= file.size()) {
        const auto dataSize = read<quint32>(file, at);
        const auto headerSize = read<quint32>(file, at + 4);
        Resource r{};
        if (read<quint16>(file, at + 8) == 0xFFFF && read<quint16>(file, at + 12) == 0xFFFF) {
            r.type = read<quint16>(file, at + 10);
            r.name = read<quint16>(file, at + 14);
            r.language = read<quint16>(file, at + 22);
            r.data = file.mid(at + headerSize, dataSize);
            resources.append(r);
        }
        at += headerSize + dataSize;
        at = (at + 3) & ~qsizetype(3);
    }
    return resources;
}

QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2) + QByteArray(2, '\0');
}

// The value that follows a key in a version resource's string table.
QString versionString(const QByteArray &version, const QString &key)
{
    qsizetype at = version.indexOf(utf16(key));
    if (at < 0)
        return QStringLiteral("<missing>");
    at += utf16(key).size();
    at = (at + 3) & ~qsizetype(3);
    QString value;
    for (; at + 1 < version.size(); at += 2) {
        const auto c = read<quint16>(version, at);
        if (c == 0)
            break;
        value.append(QChar(c));
    }
    return value;
}

} // namespace

class TestWinResources : public QObject
{
    Q_OBJECT

    QList<Resource> m_resources;

    const Resource *find(quint16 type, quint16 name) const
    {
        for (const Resource &r : m_resources)
            if (r.type == type && r.name == name)
                return &r;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        const QString windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
        if (windres.isEmpty())
            QSKIP("mingw's windres is not installed (Debian: binutils-mingw-w64-x86-64)");
        QTemporaryDir dir;
        const QString res = dir.filePath(QStringLiteral("quarvel.res"));
        QProcess process;
        process.start(windres, {QStringLiteral("--preprocessor=cpp"), QStringLiteral("-O"), QStringLiteral("res"),
                                QStringLiteral("-i"), QStringLiteral(QUARVEL_RC_FILE), QStringLiteral("-o"), res});
        QVERIFY(process.waitForFinished());
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile file(res);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_resources = parseRes(file.readAll());
        QVERIFY(!m_resources.isEmpty());
    }

    void versionInformation()
    {
        const Resource *version = find(kRtVersion, 1);
        QVERIFY(version);
        const qsizetype fixed = version->data.indexOf(QByteArray::fromHex("bd04effe"));
        QVERIFY(fixed > 0);
        const auto field = [&](int index) { return read<quint32>(version->data, fixed + 4 * index); };
        QCOMPARE(field(2), 0x00010000u); // file version 1.0
        QCOMPARE(field(3), 0u);          //              .0.0
        QCOMPARE(field(4), 0x00010000u); // product version 1.0
        QCOMPARE(field(5), 0u);
        QCOMPARE(field(7), 0u); // no file flags
        QCOMPARE(field(8), 4u); // VOS__WINDOWS32
        QCOMPARE(field(9), 1u); // VFT_APP

        QVERIFY(version->data.contains(utf16(QStringLiteral("040904b0"))));
        const QList<QPair<QString, QString>> strings{
            {"CompanyName", "."},       {"ProductName", "quarvel"},   {"FileVersion", "1.00"},
            {"ProductVersion", "1.00"}, {"InternalName", "quarvel"}, {"OriginalFilename", "quarvel.exe"},
        };
        for (const auto &[key, value] : strings)
            QCOMPARE(versionString(version->data, key), value);
        // One translation: U.S. English, Unicode.
        const qsizetype translation = version->data.indexOf(utf16(QStringLiteral("Translation")));
        QVERIFY(translation > 0);
        const qsizetype value = (translation + utf16(QStringLiteral("Translation")).size() + 3) & ~qsizetype(3);
        QCOMPARE(read<quint16>(version->data, value), quint16(1033));
        QCOMPARE(read<quint16>(version->data, value + 2), quint16(1200));
    }

    void iconGroupOneWithItsThreeImages()
    {
        const Resource *group = find(kRtGroupIcon, 1);
        QVERIFY(group);
        QCOMPARE(read<quint16>(group->data, 2), quint16(1)); // icons, not cursors
        QCOMPARE(read<quint16>(group->data, 4), quint16(3));

        struct Expected
        {
            quint16 id;
            int size;
            int colours;
            int bits;
        };
        const QList<Expected> images{{30001, 32, 2, 1}, {30002, 32, 16, 4}, {30003, 16, 16, 4}};
        for (int i = 0; i < images.size(); ++i) {
            const Expected &e = images.at(i);
            const qsizetype entry = 6 + 14 * i;
            QCOMPARE(int(quint8(group->data.at(entry))), e.size);
            QCOMPARE(int(quint8(group->data.at(entry + 1))), e.size);
            QCOMPARE(int(quint8(group->data.at(entry + 2))), e.colours);
            QCOMPARE(int(read<quint16>(group->data, entry + 6)), e.bits);
            QCOMPARE(read<quint16>(group->data, entry + 12), e.id);

            const Resource *image = find(kRtIcon, e.id);
            QVERIFY2(image, qPrintable(QString::number(e.id)));
            QCOMPARE(qsizetype(read<quint32>(group->data, entry + 8)), image->data.size());
            QCOMPARE(read<qint32>(image->data, 4), e.size);
            QCOMPARE(read<qint32>(image->data, 8), 2 * e.size);
            QCOMPARE(int(read<quint16>(image->data, 14)), e.bits);
        }
    }
};

QTEST_GUILESS_MAIN(TestWinResources)
#include "tst_winresources.moc"
