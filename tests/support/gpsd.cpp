#include "support/gpsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quarvel::test {

namespace {

constexpr std::chrono::seconds kStartDeadline{30};
constexpr std::chrono::seconds kStopDeadline{10};
// Whatever becomes of the test, gpsd is gone after this.
const QString kLifetime = QStringLiteral("600");
// Tolerance on a position: gpsd prints nine decimals of a degree.
constexpr double kDegrees = 1e-7;
// gpsd prints three decimals of a heading.
constexpr double kHeadingDegrees = 1e-3;

// ddmm.mmmm (or dddmm.mmmm) and its hemisphere, in signed degrees.
std::optional<double> degrees(const QByteArray &value, const QByteArray &hemisphere, int degreeDigits)
{
    bool wholeOk = false;
    bool minutesOk = false;
    const double whole = value.left(degreeDigits).toDouble(&wholeOk);
    const double minutes = value.mid(degreeDigits).toDouble(&minutesOk);
    if (!wholeOk || !minutesOk || (hemisphere != "N" && hemisphere != "S" && hemisphere != "E" && hemisphere != "W"))
        return std::nullopt;
    const double result = whole + minutes / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -result : result;
}

QTime timeOfDay(const QByteArray &hhmmss)
{
    if (hhmmss.size() < 6)
        return QTime();
    const double seconds = hhmmss.mid(4).toDouble();
    return QTime(hhmmss.left(2).toInt(), hhmmss.mid(2, 2).toInt(), int(seconds), qRound((seconds - int(seconds)) * 1000));
}

// Debian's gpsd packages unpacked, not installed (tools/dev test puts them in the build
// tree and the test registration names the folder), so that nothing of gpsd's is enabled
// on the machine. Without it, a gpsd the machine has installed.
QString unpackedRoot()
{
    return qEnvironmentVariable("QUARVEL_GPSD_ROOT");
}

QString gpsdProgram()
{
    const QString root = unpackedRoot();
    if (!root.isEmpty()) {
        const QString program = root + QStringLiteral("/usr/sbin/gpsd");
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    // gpsd lives in sbin, which a test's PATH may lack.
    return QStandardPaths::findExecutable(QStringLiteral("gpsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                   QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// The unpacked gpsd finds its libraries (libbluetooth, libusb) beside it.
QProcessEnvironment gpsdEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString root = unpackedRoot();
    if (root.isEmpty())
        return environment;
    QStringList libraries;
    const QDir lib(root + QStringLiteral("/usr/lib"));
    for (const QString &folder : lib.entryList({QStringLiteral("*-linux-*")}, QDir::Dirs))
        libraries.append(lib.filePath(folder));
    if (environment.contains(QStringLiteral("LD_LIBRARY_PATH")))
        libraries.append(environment.value(QStringLiteral("LD_LIBRARY_PATH")));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.join(u':'));
    return environment;
}

} // namespace

Gpsd::~Gpsd()
{
    stop();
}

QString Gpsd::missing()
{
    if (gpsdProgram().isEmpty() && !unpackedRoot().isEmpty())
        return QStringLiteral("no gpsd in %1 (tools/dev test unpacks it there)").arg(unpackedRoot());
    if (gpsdProgram().isEmpty())
        return QStringLiteral("no gpsd: tools/dev test unpacks one into the build tree");
    for (const char *tool : {"timeout", "unshare"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    return QString();
}

bool Gpsd::start(const QString &devicePath)
{
    // A port the system just gave out and took back is free for gpsd a moment later.
    QTcpServer probe;
    if (!m_dir.isValid() || !probe.listen(QHostAddress::LocalHost, 0)) {
        m_errors = "no scratch folder or no free loopback port";
        return false;
    }
    m_port = probe.serverPort();
    probe.close();

    // The signal reaches `timeout`, which passes it on to gpsd; gpsd itself drops its
    // privileges as root, and that clears such a wish in it.
    m_process.setProcessEnvironment(gpsdEnvironment());
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Only root may make an IPC namespace; another user's gpsd cannot touch root's
    // shared-memory exports anyway.
    QStringList command{kLifetime};
    if (::geteuid() == 0)
        command << QStringLiteral("unshare") << QStringLiteral("--ipc");
    command << gpsdProgram() << QStringLiteral("-N") << QStringLiteral("-n") << QStringLiteral("-b")
            << QStringLiteral("-F") << m_dir.filePath(QStringLiteral("gpsd.sock")) << QStringLiteral("-S")
            << QString::number(m_port) << devicePath;
    m_process.start(QStringLiteral("timeout"), command);
    if (!m_process.waitForStarted()) {
        m_errors = "gpsd did not start: " + m_process.errorString().toLocal8Bit();
        return false;
    }
    qInfo("gpsd: %s", qPrintable(gpsdProgram()));
    connect(&m_client, &QTcpSocket::readyRead, this, &Gpsd::readReports);
    const QDeadlineTimer deadline(kStartDeadline);
    while (!connectClient()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_errors = "gpsd did not take a client: " + m_process.readAllStandardError();
            return false;
        }
        QTest::qWait(100);
    }
    m_client.write(R"(?WATCH={"enable":true,"json":true};)"
                   "\n");
    return true;
}

bool Gpsd::connectClient()
{
    m_client.abort();
    m_client.connectToHost(QHostAddress::LocalHost, m_port);
    return m_client.waitForConnected(1000);
}

void Gpsd::readReports()
{
    while (m_client.canReadLine()) {
        const QJsonDocument report = QJsonDocument::fromJson(m_client.readLine());
        if (report.isObject())
            m_reports.append(report.object());
    }
}

void Gpsd::stop()
{
    m_client.abort();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // `timeout` leads a process group of its own, gpsd in it: end them both.
    const qint64 leader = m_process.processId();
    ::kill(pid_t(-leader), SIGTERM);
    if (!m_process.waitForFinished(int(std::chrono::milliseconds(kStopDeadline).count()))) {
        ::kill(pid_t(-leader), SIGKILL);
        m_process.waitForFinished();
    }
    m_errors += m_process.readAllStandardError();
}

NmeaFixes NmeaFixes::parse(const QByteArray &sentences)
{
    NmeaFixes result;
    for (QByteArray line : sentences.split('\n')) {
        line = line.trimmed();
        const qsizetype star = line.indexOf('*');
        if (!line.startsWith('$') || star < 0)
            continue;
        const QList<QByteArray> fields = line.mid(1, star - 1).split(',');
        const QByteArray type = fields.first().right(3);
        if (type == "RMC" && fields.size() > 9 && fields[2] == "A") {
            const auto lat = degrees(fields[3], fields[4], 2);
            const auto lon = degrees(fields[5], fields[6], 3);
            if (lat && lon)
                result.fixes.append({timeOfDay(fields[1]), QPointF(*lon, *lat)});
            const QByteArray &date = fields[9];
            if (date.size() == 6)
                result.dates.append(QDate(2000 + date.mid(4, 2).toInt(), date.mid(2, 2).toInt(), date.left(2).toInt()));
        } else if (type == "GGA" && fields.size() > 6 && !fields[6].isEmpty() && fields[6] != "0") {
            const auto lat = degrees(fields[2], fields[3], 2);
            const auto lon = degrees(fields[4], fields[5], 3);
            if (lat && lon)
                result.fixes.append({timeOfDay(fields[1]), QPointF(*lon, *lat)});
        } else if (type == "HDT" && fields.size() > 2 && fields[2] == "T") {
            bool ok = false;
            const double heading = fields[1].toDouble(&ok);
            if (ok)
                result.headings.append(heading);
        } else if (type == "GSV" && fields.size() > 3) {
            result.satellitesInView = fields[3].toInt();
        }
    }
    return result;
}

bool NmeaFixes::has(const QPointF &position, const QTime &time) const
{
    return std::any_of(fixes.begin(), fixes.end(), [&](const Fix &fix) {
        return (!time.isValid() || fix.time == time) && qAbs(fix.position.x() - position.x()) < kDegrees
            && qAbs(fix.position.y() - position.y()) < kDegrees;
    });
}

bool NmeaFixes::hasHeading(double heading) const
{
    return std::any_of(headings.begin(), headings.end(), [&](double h) { return qAbs(h - heading) < kHeadingDegrees; });
}

} // namespace quarvel::test
