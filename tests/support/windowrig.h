#pragma once

#include "support/devicedir.h"
#include "support/fakedesktop.h"
#include "support/ptydevice.h"
#include "window/form1.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace quarvel::test {

// The real window, offscreen, with a pseudo-terminal as serial port 1 and a recording
// desktop. Clicks go through the window's own event routing; ticks are driven by the
// test, so a sequence never depends on the clock.
class WindowRig
{
public:
    WindowRig();

    Form1 &form() { return *m_form; }
    PtyDevice &device() { return m_device; }
    DeviceDir &dir() { return m_dir; }
    FakeDesktop &desktop() { return m_desktop; }

    // Writes a replay file with these bytes and clicks "Carregar Arquivo" on it.
    void load(const QByteArray &content);
    // Clicks "TRANSFERIR" and checks the transfer runs; then takes the ticks over from
    // the timer.
    bool start();
    // Runs one tick and returns the bytes it put on the line.
    QByteArray tick();
    // What arrived at the device since it was last taken.
    QByteArray takeReceived(PtyDevice &device);

private:
    QTemporaryDir m_files;
    int m_fileCount = 0;
    PtyDevice m_device;
    DeviceDir m_dir;
    FakeDesktop m_desktop;
    std::unique_ptr<Form1> m_form;
};

} // namespace quarvel::test
