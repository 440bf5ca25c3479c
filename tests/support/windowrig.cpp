/*
 * Drives the real window from test code. The constructor links a pseudo-terminal under ttyUSB0 and
 * shows the form; load() and start() press its buttons; tick() calls the timer's handler itself
 * and collects the bytes sent. start() goes before tick(), as it stops the timer, which would
 * otherwise add ticks of its own.
 */
#include "windowrig.h"

#include "serial/mscomm.h"
#include "support/controls.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace quarvel::test {

WindowRig::WindowRig()
{
    m_dir.link(QStringLiteral("ttyUSB0"), m_device.slavePath());
    m_form = std::make_unique<Form1>(m_dir.ports(), &m_desktop);
    m_form->show();
}

void WindowRig::load(const QByteArray &content)
{
    // The counter gives a second load a new name, so it does not overwrite the first file.
    const QString path = m_files.filePath(QStringLiteral("replay-%1.nmea").arg(++m_fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a replay file");
    file.write(content);
    file.close();
    control<QLineEdit>(*m_form, "Text1")->setText(path);
    QTest::mouseClick(control<QPushButton>(*m_form, "Command1"), Qt::LeftButton);
}

bool WindowRig::start()
{
    QTest::mouseClick(control<QPushButton>(*m_form, "Command2"), Qt::LeftButton);
    auto *timer = control<QTimer>(*m_form, "Timer1");
    if (!control<MSComm>(*m_form, "MSComm1")->PortOpen() || !timer->isActive())
        return false;
    timer->stop();
    return true;
}

QByteArray WindowRig::tick()
{
    m_form->Timer1_Timer();
    return takeReceived(m_device);
}

// On a timeout it returns what has come so far and leaves it in the device.
QByteArray WindowRig::takeReceived(PtyDevice &device)
{
    // Every tick ends its line with CR LF; wait for the line to be whole, however busy
    // the machine.
    if (!QTest::qWaitFor([&] { return device.received().endsWith("\r\n"); }, 30000))
        return device.received();
    const QByteArray bytes = device.received();
    device.clearReceived();
    return bytes;
}

} // namespace quarvel::test
