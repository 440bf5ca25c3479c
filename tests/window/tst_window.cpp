#include "quarvel/version.h"
#include "replay/replayfile.h"
#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/devicedir.h"
#include "support/fakedesktop.h"
#include "support/windowrig.h"
#include "window/form1.h"
#include "window/linelist.h"
#include "window/module1.h"
#include "window/shape.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quarvel;
using test::control;

namespace {

QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    return QString();
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

    test::DeviceDir m_dir;
    test::FakeDesktop m_desktop;
    std::unique_ptr<Form1> m_form;

private slots:
    void init()
    {
        m_desktop = {};
        m_form = std::make_unique<Form1>(m_dir.ports(), &m_desktop);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void opensInItsDesignState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // pixels: the layout's twips divided by 15
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("textColour"); // invalid: the toolkit's ordinary colour
        QTest::addColumn<qreal>("pointSize");   // of "MS Sans Serif" or a sans face like it
        QTest::addColumn<bool>("bold");

        const QColor plain;
        const QColor blue(0, 0, 255);
        const QColor red(255, 0, 0);
        QTest::newRow("Shape1") << "Shape1" << QRect(8, 0, 33, 25) << "" << false << true << plain << 8.0 << false;
        QTest::newRow("Label4") << "Label4" << QRect(48, 8, 137, 17) << "SERIAL TRANSFERINDO" << false << true
                                << blue << 8.0 << false;
        QTest::newRow("Label3") << "Label3" << QRect(200, 8, 513, 17) << "" << true << true << plain << 8.0 << false;
        QTest::newRow("Label6") << "Label6" << QRect(16, 56, 113, 25) << "Mensagem do radar:" << true << true << blue
                                << 8.0 << false;
        QTest::newRow("Label1") << "Label1" << QRect(136, 56, 577, 33) << "" << true << true << plain << 9.75 << false;
        // Disabled: a click on TRANSFERIR before any load does nothing.
        QTest::newRow("Command2") << "Command2" << QRect(584, 96, 129, 25) << "TRANSFERIR" << true << false << plain
                                  << 8.0 << false;
        QTest::newRow("Command3") << "Command3" << QRect(344, 112, 89, 33) << "9600bps" << true << true << plain
                                  << 8.0 << false;
        QTest::newRow("Command4") << "Command4" << QRect(440, 112, 89, 33) << "4800bps" << true << true << plain
                                  << 8.0 << false;
        QTest::newRow("Text2") << "Text2" << QRect(224, 120, 25, 25) << "1" << true << true << plain << 8.0 << false;
        QTest::newRow("Label5") << "Label5" << QRect(264, 120, 57, 25) << "CommPort" << true << true << plain << 8.0
                                << false;
        QTest::newRow("Label7") << "Label7" << QRect(592, 128, 121, 25) << "" << true << true << red << 9.75 << true;
        const QString sample = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/quarvel/sample.nmea");
        QTest::newRow("Text1") << "Text1" << QRect(40, 160, 537, 33) << sample << true << true << plain << 8.0 << false;
        QTest::newRow("Command1") << "Command1" << QRect(584, 168, 129, 25) << "Carregar Arquivo" << true << true
                                  << plain << 8.0 << false;
    }
    void opensInItsDesignState()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(QColor, textColour);
        QFETCH(qreal, pointSize);
        QFETCH(bool, bold);

        QWidget *widget = m_form->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(textOf(widget), text);
        QCOMPARE(widget->isVisible(), visible);
        QCOMPARE(widget->isEnabled(), enabled);
        const QColor ordinary = m_form->palette().color(QPalette::Active, QPalette::WindowText);
        QCOMPARE(widget->palette().color(QPalette::Active, QPalette::WindowText), textColour.isValid() ? textColour : ordinary);
        QCOMPARE(widget->font().families().value(0), QStringLiteral("MS Sans Serif"));
        // Where none of the faces asked for exists, the desktop still picks a sans-serif one.
        QCOMPARE(widget->font().styleHint(), QFont::SansSerif);
        QCOMPARE(widget->font().pointSizeF(), pointSize);
        QCOMPARE(widget->font().bold(), bold);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->autoFillBackground());
        }
    }

    void theWindowItself()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("QUARVEL"));
        QCOMPARE(m_form->size(), QSize(721, 253));
        QCOMPARE(m_form->minimumSize(), QSize(721, 253));
        QCOMPARE(m_form->maximumSize(), QSize(721, 253));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(m_form->autoFillBackground());
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(m_form->windowIcon().availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));

        QCOMPARE(control<LineList>(*m_form, "List1")->store().count(), 0);
        QCOMPARE(control<Module1>(*m_form, "Module1")->LineCursor, qint16(0));
        QVERIFY(control<Module1>(*m_form, "Module1")->ReceivedText.isEmpty());
        QVERIFY(!control<QTimer>(*m_form, "Timer1")->isActive());
        QCOMPARE(control<QTimer>(*m_form, "Timer1")->interval(), 1000);
        QCOMPARE(control<QTimer>(*m_form, "Timer1")->timerType(), Qt::PreciseTimer);
        QVERIFY(!control<MSComm>(*m_form, "MSComm1")->PortOpen());
        // The line store is nowhere to be seen: its place in the layout is the window's white.
        const QImage window = m_form->grab().toImage();
        const QRect list1(8, 208, 705, 30);
        for (int y = list1.top(); y <= list1.bottom(); ++y)
            for (int x = list1.left(); x <= list1.right(); ++x)
                QCOMPARE(window.pixelColor(x, y), QColor(Qt::white));
    }

    void defaultPathIsTheShippedSample()
    {
        const QFileInfo sample(control<QLineEdit>(*m_form, "Text1")->text());
        QVERIFY2(sample.isFile(), qPrintable(sample.filePath()));
        QCOMPARE(sample.fileName(), QStringLiteral("sample.nmea"));
        QCOMPARE(sample.absolutePath(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/quarvel"));
    }

    void tabOrderAndFocus()
    {
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(*m_form, "Text1"));
        const auto chain = [](int steps) {
            QStringList seen;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen.append(QApplication::focusWidget()->objectName());
            }
            return seen;
        };
        QCOMPARE(chain(5), (QStringList{"Command1", "Text2", "Command3", "Command4", "Text1"}));

        control<QPushButton>(*m_form, "Command2")->setEnabled(true);
        QCOMPARE(chain(6), (QStringList{"Command1", "Command2", "Text2", "Command3", "Command4", "Text1"}));
    }

    void aBoxWaitsForTheUserWithoutHoldingTheProgram()
    {
        m_desktop.leaveOpen = true;
        auto *text1 = control<QLineEdit>(*m_form, "Text1");
        auto *load = control<QPushButton>(*m_form, "Command1");
        const auto onShow = [this] {
            QList<QMessageBox *> shown;
            for (QMessageBox *box : m_form->findChildren<QMessageBox *>())
                if (box->isVisible())
                    shown.append(box);
            return shown;
        };

        // Were the box to run an event loop of its own inside the handler, this would run
        // inside the click; it then closes the box, so that the test ends either way.
        bool clicked = false;
        bool ranInsideTheClick = false;
        bool ran = false;
        QTimer::singleShot(0, m_form.get(), [&] {
            ran = true;
            ranInsideTheClick = !clicked;
            if (ranInsideTheClick)
                for (QMessageBox *box : onShow())
                    box->reject();
        });
        text1->setText(m_dir.devPath() + "/first.nmea");
        load->click();
        clicked = true;
        QTRY_VERIFY(ran);
        QVERIFY(!ranInsideTheClick);

        QCOMPARE(onShow().size(), 1);
        QMessageBox *box = onShow().first();
        // Nothing of the window is held: no window is modal.
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);
        QVERIFY(box->text().contains(QStringLiteral("first.nmea")));

        // A second failure of the same cause under the open box: no second box; the one
        // on show says the newest.
        text1->setText(m_dir.devPath() + "/second.nmea");
        load->click();
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(onShow(), QList<QMessageBox *>{box});
        QVERIFY(box->text().contains(QStringLiteral("second.nmea")));

        // Once the user has closed it, the next failure has a box of its own.
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(onShow().isEmpty());
        // Closed, it is gone, not kept hidden for the rest of the program's life.
        QTRY_VERIFY(m_form->findChildren<QMessageBox *>().isEmpty());
        load->click();
        QCOMPARE(m_desktop.boxes.size(), 2);
        QCOMPARE(onShow().size(), 1);
        QVERIFY(m_desktop.endings.isEmpty());
    }

    // A box shows a typed path or port number as it was typed: a name with markup in it
    // is a name, not formatting.
    void aBoxShowsWhatWasTypedAsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("port");
        QTest::newRow("a path with markup") << "<b>rota</b> & <i>volta</i>.nmea" << "1";
        QTest::newRow("a port number with markup") << "" << "<b>1</b>";
    }
    void aBoxShowsWhatWasTypedAsWritten()
    {
        QFETCH(QString, path);
        QFETCH(QString, port);
        test::WindowRig rig;
        rig.load("A\n");
        if (!path.isEmpty()) {
            control<QLineEdit>(rig.form(), "Text1")->setText(rig.dir().devPath() + u'/' + path);
            QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
        } else {
            control<QLineEdit>(rig.form(), "Text2")->setText(port);
            QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        }
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const test::FakeDesktop::Box &box = rig.desktop().boxes.first();
        QVERIFY((box.text + box.detail).contains(path.isEmpty() ? port : path));
        QVERIFY(!box.markupTaken);
    }

    // The notice of a device that does not keep up has a box of its own: a load's
    // notice on show keeps its text, and both wait for the user.
    void theSlowDeviceNoticeHasABoxOfItsOwn()
    {
        test::WindowRig rig;
        rig.desktop().leaveOpen = true;
        QByteArray file;
        for (int i = 0; i < 200; ++i)
            file += QByteArray("$SEQ,").leftJustified(1024, 'x') + '\n';
        rig.load(file + QByteArray(kMaxLineLength + 1, 'x') + '\n');
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const QString loadNotice = rig.desktop().boxes.first().text;
        QVERIFY(rig.start());

        rig.device().setReading(false);
        for (int k = 0; k < 200 && rig.desktop().boxes.size() < 2; ++k) {
            QMetaObject::invokeMethod(control<QTimer>(rig.form(), "Timer1"), "timeout");
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.desktop().boxes.size(), 2);
        QCOMPARE(rig.desktop().boxes.last().text, control<MSComm>(rig.form(), "MSComm1")->transmitFullText());
        QStringList onShow;
        for (const QMessageBox *box : rig.form().findChildren<QMessageBox *>())
            if (box->isVisible())
                onShow.append(box->text());
        onShow.sort();
        QStringList expected{loadNotice, rig.desktop().boxes.last().text};
        expected.sort();
        QCOMPARE(onShow, expected);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
