#include "form1.h"

#include "common/error.h"
#include "quarvel/version.h"
#include "replay/replayfile.h"
#include "replay/replaytick.h"
#include "serial/linesettings.h"
#include "serial/mscomm.h"
#include "serial/portnumber.h"
#include "window/byteslabel.h"
#include "window/desktop.h"
#include "window/linelist.h"
#include "window/module1.h"
#include "window/shape.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace quarvel {

namespace {

// The cause under which the notices of a load share one box.
constexpr int kLoadNotice = 0;

// A screen reader names a label by its role; what it shows is the description.
void setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

} // namespace

Form1::Form1(QWidget *parent)
    : Form1(PortDirectory(), nullptr, parent)
{
}

Form1::Form1(PortDirectory ports, Desktop *desktop, QWidget *parent)
    : QWidget(parent)
    , m_ownDesktop(desktop ? nullptr : std::make_unique<Desktop>())
    , m_desktop(desktop ? desktop : m_ownDesktop.get())
{
    shapeTheWindow();
    makeTheTransferRow();
    makeTheReceivedRow();
    makeThePortAndSpeedRow(ports);
    makeTheFileRow();
    makeTheHiddenParts(std::move(ports));
    orderTheFocus();
    routeTheEvents();
}

Form1::~Form1() = default;

void Form1::routeTheEvents()
{
    connect(m_command1, &QPushButton::clicked, this, [this] { deliver(&Form1::Command1_Click); });
    connect(m_command2, &QPushButton::clicked, this, [this] { deliver(&Form1::Command2_Click); });
    connect(m_command3, &QPushButton::clicked, this, [this] { deliver(&Form1::Command3_Click); });
    connect(m_command4, &QPushButton::clicked, this, [this] { deliver(&Form1::Command4_Click); });
    connect(m_mscomm1, &MSComm::OnComm, this, [this] { deliver(&Form1::MSComm1_OnComm); });
    connect(m_timer1, &QTimer::timeout, this, [this] { deliver(&Form1::Timer1_Timer); });
}

void Form1::deliver(Handler handler)
{
    if (m_ending)
        return;
    try {
        (this->*handler)();
    } catch (const Error &error) {
        showBox(error.number(), QMessageBox::Warning, userMessage(error, MessageForm::Box));
    }
}

QMessageBox *Form1::makeBox(QMessageBox::Icon icon, const QString &text)
{
    auto *box = new QMessageBox(icon, QLatin1String(kApplicationName), text, QMessageBox::Ok, this);
    // A box is a window of its own, which takes the desktop's look and font; it keeps the
    // window's.
    box->setPalette(palette());
    box->setFont(font());
    // Its texts carry what the user typed (a path, a port number): shown as written, never
    // read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void Form1::showBox(int cause, QMessageBox::Icon icon, const QString &text)
{
    if (QMessageBox *open = m_openBoxes.value(cause)) {
        open->setText(text);
        return;
    }
    QMessageBox *box = makeBox(icon, text);
    m_openBoxes.insert(cause, box);
    connect(box, &QDialog::finished, this, [this, cause] { m_openBoxes.remove(cause); });
    m_desktop->open(*box);
}

void Form1::showFailedStart(const Error &error)
{
    QMessageBox *box = makeBox(QMessageBox::NoIcon, QStringLiteral("Não foi possível abrir a porta serial."));
    // What the typed number named and why it failed, so the user need not guess, and
    // what the button does.
    box->setInformativeText(error.text()
                            + QStringLiteral("\n\nAo clicar em OK, o programa será encerrado; na próxima vez, será "
                                             "preciso carregar o arquivo de novo."));
    // The informative text has a label of its own, made by the line above, which the
    // box's text format does not reach; style sheets know it by this name.
    if (auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        detail->setTextFormat(Qt::PlainText);
    m_desktop->runModal(*box);
}

void Form1::Command1_Click()
{
    const QString path = m_text1->text();
    const LoadResult result = loadReplayFile(path, m_list1->store());
    m_module1->LineCursor = static_cast<qint16>(m_list1->store().count());
    m_command2->setEnabled(true);

    if (result.limit != LoadLimit::None)
        showBox(kLoadNotice, QMessageBox::Information, loadLimitText(result, path));
}

void Form1::Command2_Click()
{
    if (m_mscomm1->PortOpen()) {
        stopTransfer();
        return;
    }

    try {
        m_mscomm1->setCommPort(parsePortNumber(m_text2->text()));
        m_mscomm1->setPortOpen(true);
        m_shape1->setFillColour(kIndicatorDark);
        m_shape1->show();
        m_label4->show();
        m_timer1->start();
        m_command2->setText(QStringLiteral("PARAR"));
        setCaption(m_label4, QStringLiteral("SERIAL TRANSFERINDO"));
    } catch (const Error &error) {
        m_ending = true;
        showFailedStart(error);
        m_desktop->endProgram(1);
    }
}

void Form1::Command3_Click()
{
    chooseSpeed(9600);
}

void Form1::Command4_Click()
{
    chooseSpeed(4800);
}

void Form1::MSComm1_OnComm()
{
    switch (m_mscomm1->CommEvent()) {
    case MSComm::kEvReceive:
        m_module1->ReceivedText = m_mscomm1->Input();
        m_label1->setCaption(m_module1->ReceivedText);
        break;
    case MSComm::kEvTransmitFull:
        // The component skips whole lines while the device does not keep up, and says
        // so once per opening; the transfer goes on.
        showBox(MSComm::kEvTransmitFull, QMessageBox::Information, m_mscomm1->transmitFullText());
        break;
    case MSComm::kEvDeviceFailed:
        // The component has closed the port already; stop as "PARAR" would, keeping the
        // replay where it is, and tell the user once.
        stopTransfer();
        throw Error(ErrorCode::DeviceFailed,
                    QStringLiteral("%1. A transferência foi interrompida; conecte o dispositivo de novo e clique "
                                   "em TRANSFERIR.")
                        .arg(m_mscomm1->failureText()));
    default:
        break;
    }
}

void Form1::Timer1_Timer()
{
    if (std::optional<QByteArray> line = takeNextLine(m_list1->store(), m_module1->LineCursor)) {
        m_label3->setCaption(std::move(*line));
        m_shape1->setFillColour(toggledIndicator(m_shape1->fillColour()));
    }
    // The bytes behind the caption, not the text on show, go out.
    m_mscomm1->setOutput(wireLine(m_label3->caption()));
}

void Form1::stopTransfer()
{
    m_timer1->stop();
    m_mscomm1->setPortOpen(false);
    m_command2->setText(QStringLiteral("TRANSFERIR"));
    setCaption(m_label4, QStringLiteral("SERIAL PARADA"));
}

void Form1::chooseSpeed(qint32 bitsPerSecond)
{
    m_mscomm1->setSettings(LineSettings{bitsPerSecond}.toString());
    // Only once the port has taken the speed: a refusal leaves the caption as it was.
    setCaption(m_label7, QStringLiteral("%1bps").arg(bitsPerSecond));
}

} // namespace quarvel
