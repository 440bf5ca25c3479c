/*
 * Drives the window's load path as a user does: a path is typed or dropped into Text1, Command1 is
 * clicked, and the checks read what came of it in List1's store, LineCursor, Command2 and the
 * boxes the fake desktop collected. The fixture files are made once, in a temporary directory the
 * tests share, while a test builds its own WindowRig, so nothing loaded in one row is seen in the
 * next. Two outcomes are kept apart throughout: lines being stored, and the replay being armed. A
 * load cut short by a limit does both; one whose read fails may store lines without arming.
 */
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "support/controls.h"
#include "support/crossingfile.h"
#include "support/readfault.h"
#include "support/storelines.h"
#include "support/windowrig.h"
#include "support/wirelines.h"
#include "window/byteslabel.h"
#include "window/linelist.h"
#include "window/module1.h"
#include "window/shape.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quarvel;
using test::control;
using test::kCrossingLineLength;
using test::kCrossingLinesKept;
using test::numberedLines;
using test::positions;
using test::WindowRig;
using test::writeFileCrossingTheTextCapacity;

namespace {

// The store belongs to the form's List1, so the reference must not outlive the rig. Position 0 is
// the newest line and count() - 1 the oldest.
const LineStore &list1(WindowRig &rig)
{
    return control<LineList>(rig.form(), "List1")->store();
}
// Widened to int so that it compares directly with the int columns of the data tables.
int lineCursor(WindowRig &rig)
{
    return control<Module1>(rig.form(), "Module1")->LineCursor;
}

// Types a path into Text1, key by key in place of what it held, and clicks "Carregar
// Arquivo".
void loadPath(WindowRig &rig, const QString &path)
{
    auto *text1 = control<QLineEdit>(rig.form(), "Text1");
    // With everything selected, the first key replaces the old text. Without this the path would
    // be typed into the path Text1 already holds.
    text1->selectAll();
    QTest::keyClicks(text1, path);
    // The callers check the result right after this click without waiting, so they rely on the
    // load being finished when it returns.
    QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
}

// Opening with WriteOnly truncates, so a row that writes the same name again starts from an empty
// file. The QFile closes, and so flushes, on return; a load must come after that. A failure ends
// the whole program, because a QVERIFY here would leave this function and not the test that called
// it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A socket's name in the file system, bound and left so.
int bindSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so that the name copied in below is followed by a NUL without one being written.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The length is counted in encoded bytes, not characters. Using >= keeps one byte for the
    // closing NUL: where sun_path has 108 bytes, a name of 107 fits and one of 108 is refused.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        qFatal("cannot make a socket at %s", qPrintable(path));
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        qFatal("cannot bind a socket at %s", qPrintable(path));
    // The caller owns the descriptor and has to close it. Nothing listens on the socket; the tests
    // need just its name in the directory.
    return fd;
}

// Paths relative to the working directory are taken from here while this lives.
class WorkingDirectory
{
public:
    // The old directory is read in the initialiser, before setCurrent changes it. The working
    // directory belongs to the whole process, so objects of this class must be destroyed in the
    // reverse order of their making.
    explicit WorkingDirectory(const QString &path)
        : m_previous(QDir::currentPath())
    {
        if (!QDir::setCurrent(path))
            qFatal("cannot change to %s", qPrintable(path));
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    // A copy would put the old directory back a second time, perhaps after another change.
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    QString m_previous;
};

// XORs the bytes between '$' and '*' and writes the result as two upper-case hex digits. For "AB",
// 0x41 ^ 0x42 is 3, padded to "03"; for "J", "4a" becomes "4A". An empty body gives "00".
QByteArray nmeaChecksum(QByteArrayView body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

} // namespace

// QtTest runs the private slots: initTestCase before the rest, then a test's _data function, then
// the test once per row. The _data functions may therefore use the fixture files.
class TestLoading : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Holds -1 until initTestCase binds the socket; the descriptor then stays open until
    // cleanupTestCase.
    int m_socket = -1;

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
        // here. A load that simply opened this path would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(m_files.filePath(QStringLiteral("no-writer.fifo"))).constData(), 0600),
                 0);
        m_socket = bindSocket(m_files.filePath(QStringLiteral("a.socket")));
        writeFile(m_files.filePath(QStringLiteral("long-line.nmea")),
                  "A\n" + QByteArray(kMaxLineLength + 1, 'x') + "\nB\n");
        writeFileCrossingTheTextCapacity(m_files.filePath(QStringLiteral("crossing.nmea")));
        writeFile(m_files.filePath(QStringLiteral("plain.nmea")), "plain\n");
        // A directory really named ":". From inside m_files the relative path ":/on-disk.nmea"
        // then names a file on the disk, though Qt's file classes would read it as a resource.
        QVERIFY(QDir().mkdir(m_files.path() + QStringLiteral("/:")));
        // Spelt out: QDir takes a name beginning with ':' for a resource path.
        writeFile(m_files.path() + QStringLiteral("/:/on-disk.nmea"), "from the disk\n");
        // The program's own resources hold this name; the load must not look there.
        QVERIFY(QFile::exists(QStringLiteral(":/icons/quarvel-16.png")));
        // Three names that differ by one space, with different contents. If a load trimmed the
        // path, it would open the third file and show the wrong line, instead of merely failing.
        writeFile(m_files.filePath(QStringLiteral("name.nmea ")), "ends in a space\n");
        writeFile(m_files.filePath(QStringLiteral(" name.nmea")), "begins with a space\n");
        writeFile(m_files.filePath(QStringLiteral("name.nmea")), "no space\n");
    }

    // This closes the descriptor alone; the socket's name goes when QTemporaryDir removes the
    // directory.
    void cleanupTestCase() { ::close(m_socket); }

    void aLoadArmsTheReplay_data()
    {
        // The files of a row are loaded in order into one window, and the cursor is the total
        // after the last: 3 + 2 gives 5, and the same three lines twice give 6, since duplicates
        // are stored again.
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("cursor");
        QTest::newRow("A, B, C") << QList<QByteArray>{"A\r\nB\r\nC\r\n"} << 3;
        QTest::newRow("an empty file still enables TRANSFERIR") << QList<QByteArray>{""} << 0;
        QTest::newRow("the whole count after a second load") << QList<QByteArray>{"A\nB\nC\n", "D\nE\n"} << 5;
        QTest::newRow("the same file twice") << QList<QByteArray>{"A\nB\nC\n", "A\nB\nC\n"} << 6;
    }
    void aLoadArmsTheReplay()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, cursor);
        WindowRig rig;
        for (const QByteArray &file : files)
            rig.load(file);
        // After a complete load the cursor equals the store's count, whichever way the lines
        // ended, "\r\n" or "\n".
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), cursor);
        QCOMPARE(int(control<Module1>(rig.form(), "Module1")->LineCursor), cursor);
        QVERIFY(control<QPushButton>(rig.form(), "Command2")->isEnabled());
        // A load touches nothing of the replay's display.
        QVERIFY(control<BytesLabel>(rig.form(), "Label3")->text().isEmpty());
        QVERIFY(!control<Shape>(rig.form(), "Shape1")->isVisible());
        QVERIFY(rig.desktop().boxes.isEmpty());
    }

    // A file that cannot be opened changes nothing: what was loaded stays, armed or not
    // as it was; one box says why, and the window answers on.
    void aFileThatCannotBeOpenedChangesNothing_data()
    {
        // Empty means that no load came before. The same emptiness later tells whether Command2
        // should be enabled.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("stored");
        QTest::newRow("into an empty store") << QByteArray() << 0;
        QTest::newRow("after a load") << QByteArray("A\nB\n") << 2;
    }
    void aFileThatCannotBeOpenedChangesNothing()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, stored);
        WindowRig rig;
        if (!before.isEmpty())
            rig.load(before);
        const QString path = rig.dir().devPath() + QStringLiteral("/absent.nmea");
        loadPath(rig, path);

        QCOMPARE(list1(rig).count(), stored);
        QCOMPARE(lineCursor(rig), stored);
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->isEnabled(), !before.isEmpty());
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const test::FakeDesktop::Box &box = rig.desktop().boxes.first();
        QCOMPARE(box.text, QStringLiteral("Erro 101: não foi possível abrir o arquivo “%1”: o arquivo não existe.").arg(path));
        QCOMPARE(box.title, QStringLiteral("quarvel"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QVERIFY(rig.desktop().endings.isEmpty());

        // A click on another button must still take effect, and must not bring a second box.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command4"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(rig.form(), "Label7")->text(), QStringLiteral("4800bps"));
        QCOMPARE(rig.desktop().boxes.size(), 1);
    }

    void aLoadAlwaysEndsAndSaysWhy_data()
    {
        // An empty message means that no box may appear. The newest line is compared at position 0
        // and is ignored when nothing is stored.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QByteArray>("newest");
        QTest::addColumn<bool>("armed");

        // Both values go into one arg() call, which fills the places in a single pass. Chained
        // calls would replace a "%2" that came in with the path.
        const auto cannotOpen = [](const QString &path, const char *reason) {
            return QStringLiteral("Erro 101: não foi possível abrir o arquivo “%1”: %2.")
                .arg(path, QString::fromUtf8(reason));
        };
        const QString fifo = m_files.filePath(QStringLiteral("no-writer.fifo"));
        const QString socket = m_files.filePath(QStringLiteral("a.socket"));
        const QString longLine = m_files.filePath(QStringLiteral("long-line.nmea"));
        const QString crossing = m_files.filePath(QStringLiteral("crossing.nmea"));
        // The name is 300 + 5 = 305 bytes long, over the 255 that Linux file systems commonly
        // allow for one name.
        const QString tooLong = m_files.filePath(QStringLiteral("n").repeated(300) + QStringLiteral(".nmea"));
        // plain.nmea is a regular file, so it cannot serve as a directory on the way to x.nmea.
        const QString throughFile = m_files.filePath(QStringLiteral("plain.nmea/x.nmea"));

        QTest::newRow("a FIFO without a writer")
            << fifo << cannotOpen(fifo, "o caminho é um pipe nomeado (FIFO), não um arquivo comum") << 0
            << QByteArray() << false;
        QTest::newRow("/dev/zero") << "/dev/zero"
                                   << cannotOpen("/dev/zero", "o caminho é um dispositivo de caracteres, não um "
                                                              "arquivo comum")
                                   << 0 << QByteArray() << false;
        QTest::newRow("a directory") << m_files.path()
                                     << cannotOpen(m_files.path(), "o caminho é uma pasta, não um arquivo") << 0
                                     << QByteArray() << false;
        QTest::newRow("a socket") << socket << cannotOpen(socket, "o caminho é um socket, não um arquivo comum") << 0
                                  << QByteArray() << false;
        // Hitting a limit is not a failed read: the one line before the long one is kept, and the
        // replay is armed with it.
        QTest::newRow("a line of 64 KiB + 1")
            << longLine
            << QStringLiteral("A linha 2 do arquivo “%1” passa do limite de 64 KiB (65.536 bytes) por linha: foi "
                              "carregada 1 linha dele, e o restante do arquivo foi descartado.")
                   .arg(longLine)
            << 1 << QByteArray("A") << true;
        // A path is shown as it is, even one that looks like a placeholder.
        const QString big = m_files.filePath(QStringLiteral("big %2%3.nmea"));
        // Three lines more than the store takes. The newest one kept is therefore number
        // kCapacity, at index kCapacity - 1, and the last three must be missing.
        const QList<QByteArray> numbered = numberedLines(LineStore::kCapacity + 3, 0);
        writeFile(big, numbered.join("\r\n") + "\r\n");
        QTest::newRow("a file over 32.767 lines")
            << big
            << QStringLiteral("O arquivo “%1” passa do limite de 32.767 linhas na memória: foram carregadas 32.767 "
                              "linhas dele, e o restante do arquivo foi descartado.")
                   .arg(big)
            << LineStore::kCapacity << numbered.at(LineStore::kCapacity - 1) << true;
        // The expected line consists of NUL bytes, so the comparison goes by the full length and
        // not by where a C string would end.
        QTest::newRow("a file crossing 256 MiB of text")
            << crossing
            << QStringLiteral("O arquivo “%1” passa do limite de 256 MiB de texto na memória: foram carregadas 4.096 "
                              "linhas dele, e o restante do arquivo foi descartado.")
                   .arg(crossing)
            << int(kCrossingLinesKept) << QByteArray(kCrossingLineLength, '\0') << true;
        QTest::newRow("a ':' path on the disk") << ":/on-disk.nmea" << QString() << 1 << QByteArray("from the disk")
                                                << true;
        // No such file lies under the ":" directory, but the program's resources do hold the name.
        // The "does not exist" answer shows that the load looked on the disk alone.
        QTest::newRow("a ':' path in Qt's resources only")
            << ":/icons/quarvel-16.png" << cannotOpen(":/icons/quarvel-16.png", "o arquivo não existe") << 0 << QByteArray() << false;
        QTest::newRow("a too-long name")
            << tooLong << cannotOpen(tooLong, "o caminho ou um dos nomes nele é longo demais") << 0 << QByteArray()
            << false;
        QTest::newRow("a path through a file")
            << throughFile << cannotOpen(throughFile, "uma parte do caminho não é uma pasta") << 0 << QByteArray()
            << false;
        // Files under /proc report a size of 0 although they have content, so a load that trusted
        // the size would find nothing here.
        QTest::newRow("a /proc file") << "/proc/sys/kernel/ostype" << QString() << 1 << QByteArray("Linux") << true;
        // This file opens, but reading it from offset 0 fails, because nothing is mapped at that
        // address. The error is thus 102, a failed read, and not 101, a failed open.
        QTest::newRow("a /proc file that fails to read")
            << "/proc/self/mem"
            << QStringLiteral("Erro 102: a leitura do arquivo “/proc/self/mem” falhou depois de 0 linhas: falha de "
                              "entrada e saída; o dispositivo foi desconectado ou deixou de responder.")
            << 0 << QByteArray() << false;
        QTest::newRow("a name that ends in a space")
            << m_files.filePath(QStringLiteral("name.nmea ")) << QString() << 1 << QByteArray("ends in a space")
            << true;
        // The path has to be relative: an absolute one begins with '/', so its first character
        // could never be the space.
        QTest::newRow("a name that begins with a space")
            << " name.nmea" << QString() << 1 << QByteArray("begins with a space") << true;
    }

    void aLoadAlwaysEndsAndSaysWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(int, stored);
        QFETCH(QByteArray, newest);
        QFETCH(bool, armed);
        // Lets the relative paths of the table resolve among the fixtures. As a local object it
        // restores the old directory even when a failed check returns early.
        const WorkingDirectory here(m_files.path());
        WindowRig rig;
        loadPath(rig, path);
        // An unexpected box fails the row with the box's own text, which says more than a wrong
        // count would.
        if (message.isEmpty()) {
            if (!rig.desktop().boxes.isEmpty())
                QFAIL(qPrintable(rig.desktop().boxes.first().text));
        } else {
            QCOMPARE(rig.desktop().boxes.size(), 1);
            QCOMPARE(rig.desktop().boxes.first().text, message);
            QCOMPARE(rig.desktop().boxes.first().title, QStringLiteral("quarvel"));
        }
        QCOMPARE(list1(rig).count(), stored);
        // An empty store has no position 0 to read.
        if (stored > 0)
            QCOMPARE(list1(rig).at(0), newest);
        // The store starts empty in each row, so an armed load puts the cursor at the stored
        // count, and an unarmed one leaves it at 0.
        QCOMPARE(lineCursor(rig), armed ? stored : 0);
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->isEnabled(), armed);

        // The window answers at once.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command4"), Qt::LeftButton);
        QCOMPARE(control<QWidget>(rig.form(), "Label7")->property("text").toString(), QStringLiteral("4800bps"));
    }

    // A file dropped from a file manager names its path in Text1; nothing loads until
    // "Carregar Arquivo".
    void aDroppedFileNamesThePath_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        // In the plain text row, which has no URL, this is also the text expected in the box.
        QTest::addColumn<QString>("alsoAsText"); // what a file manager puts beside the URLs
        QTest::addColumn<bool>("taken");
        const QUrl file = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("plain.nmea")));
        QTest::newRow("a file URL") << QList<QUrl>{file} << QString() << true;
        QTest::newRow("a file URL, also as text") << QList<QUrl>{file} << file.toString() << true;
        QTest::newRow("a name that begins with a space")
            << QList<QUrl>{QUrl::fromLocalFile(m_files.filePath(QStringLiteral(" name.nmea")))} << QString() << true;
        QTest::newRow("a web address is refused")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.com/track.nmea"))} << QString() << false;
        QTest::newRow("two files are refused") << QList<QUrl>{file, file} << QString() << false;
        // Plain text, no URL, goes in as into any text box; a file's name here, so it loads.
        QTest::newRow("plain text is inserted") << QList<QUrl>{} << file.toLocalFile() << true;
    }
    void aDroppedFileNamesThePath()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, alsoAsText);
        QFETCH(bool, taken);
        WindowRig rig;
        auto *text1 = control<QLineEdit>(rig.form(), "Text1");
        // Plain text goes in where it is dropped: into an empty box, it is the whole text.
        if (urls.isEmpty())
            text1->clear();
        const QString before = text1->text();
        QMimeData data;
        // The URL list is set only when there is one, so that the plain text row carries text and
        // nothing else.
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!alsoAsText.isEmpty())
            data.setText(alsoAsText);

        // The drop comes while another control has the focus; a file taken gives it to Text1.
        QVERIFY(QTest::qWaitForWindowActive(&rig.form()));
        auto *elsewhere = control<QPushButton>(rig.form(), "Command4");
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());

        const QPoint at = text1->rect().center();
        // The three events are made by hand and sent in the order of a real drag: enter, move,
        // drop. They share one QMimeData, which must outlive them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text1, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // As the mouse moves over the box, the answer stays the same.
        QDragMoveEvent move(at + QPoint(1, 0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text1, &move);
        QCOMPARE(move.isAccepted(), taken);
        // A drop the box refused, should it come all the same, changes nothing.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text1, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        // Three cases: a refused drop leaves the old text, plain text goes in as it is, and a file
        // URL becomes its local path.
        QCOMPARE(text1->text(), !taken ? before : urls.isEmpty() ? alsoAsText : urls.first().toLocalFile());
        if (taken && !urls.isEmpty()) {
            // The answer must be a copy: after a move, the program the file came from would be
            // free to delete it.
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
            QTRY_VERIFY(text1->hasFocus());
        }
        QCOMPARE(list1(rig).count(), 0);
        QVERIFY(!control<QPushButton>(rig.form(), "Command2")->isEnabled());

        if (taken) {
            QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
            // The count is 1 because the accepted rows all name a file of a single line.
            QCOMPARE(list1(rig).count(), 1);
            QVERIFY(rig.desktop().boxes.isEmpty());
        }
    }

    // A read that fails part-way keeps the lines before it, and the replay is not armed
    // by that load: LineCursor and TRANSFERIR stay as they were.
    void aReadFailingPartWayDoesNotArmTheReplay_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("cursor");
        QTest::newRow("into an empty store") << QByteArray() << 0;
        QTest::newRow("after a load") << QByteArray("A\nB\n") << 2;
    }

    void aReadFailingPartWayDoesNotArmTheReplay()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, cursor);
        WindowRig rig;
        if (!before.isEmpty())
            rig.load(before);
        const QString path = m_files.filePath(QStringLiteral("flaky.nmea"));
        writeFile(path, "C\nD\nE\nhalf a line\nF\n");
        // "C", "D" and "E" with their line ends take 6 bytes, so byte 8 falls inside "half a
        // line". Three whole lines are stored, and the torn piece is not. The fault has to be in
        // place before the load and stay until it ends.
        const test::ReadFault fault(path, 8);

        loadPath(rig, path);
        // After the earlier load of two lines this is 2 + 3 = 5 stored, while the cursor checked
        // below stays at 2. Here the count and the cursor part.
        QCOMPARE(list1(rig).count(), cursor + 3);
        QCOMPARE(positions(list1(rig)).mid(0, 3), (QList<QByteArray>{"E", "D", "C"}));
        QCOMPARE(lineCursor(rig), cursor);
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->isEnabled(), !before.isEmpty());
        QCOMPARE(rig.desktop().boxes.size(), 1);
        QCOMPARE(rig.desktop().boxes.first().text,
                 QStringLiteral("Erro 102: a leitura do arquivo “%1” falhou depois de 3 linhas: falha de entrada e "
                                "saída; o dispositivo foi desconectado ou deixou de responder.")
                     .arg(path));
    }

    // Spaces are part of a line, at either end and alone.
    void aLoadKeepsEverySpace()
    {
        WindowRig rig;
        loadPath(rig, QFINDTESTDATA("fixtures/spaces.nmea"));
        QVERIFY(rig.desktop().boxes.isEmpty());
        // Positions run from the newest line to the oldest, so this list is the fixture read from
        // its last line up. Comparing the whole list also shows that the line made of spaces alone
        // was not dropped as blank.
        QCOMPARE(positions(list1(rig)),
                 (QList<QByteArray>{" ", "\t$HEHDT,45.0,T*1E \t", "   ", "$GPVTG,45.0,T,66.5,M,8.0,N,14.8,K,A*12  ",
                                    " $GPGGA,120000.00,2359.2500,S,04618.1860,W,1,09,0.9,4.1,M,-5.2,M,,*71"}));
    }

    // A new user's first "Carregar Arquivo" loads the sample that ships with the program.
    void theDefaultPathLoadsTheShippedSample()
    {
        WindowRig rig;
        // Nothing is typed first: the click uses the path Text1 holds when the window opens.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
        QVERIFY(rig.desktop().boxes.isEmpty());
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), 901);

        QStringList kinds;
        // Counting down from the highest position visits the lines in the order of the file.
        for (int p = control<LineList>(rig.form(), "List1")->store().count() - 1; p >= 0; --p) {
            const QByteArray line = control<LineList>(rig.form(), "List1")->store().at(p);
            // The '*' must be third from the end, before the two checksum digits. The '$' is
            // tested first, so an empty line fails there and at() is not called with a negative
            // index.
            QVERIFY2(line.startsWith('$') && line.at(line.size() - 3) == '*', line.constData());
            // The body leaves out the '$' in front and the '*' with its two digits behind, four
            // bytes in all. For "$AB*03", of size 6, sliced(1, 2) gives "AB", whose checksum is
            // "03".
            QCOMPARE(line.right(2), nmeaChecksum(QByteArrayView(line).sliced(1, line.size() - 4)));
            // Skips '$' and the two letters after it: "$GPGGA" gives "GGA".
            kinds.append(QString::fromLatin1(line.mid(3, 3)));
        }
        for (const char *kind : {"GGA", "RMC", "VTG", "HDT", "GSA", "GSV"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    }
};

// Creates the application object before the tests run, which widgets need. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
