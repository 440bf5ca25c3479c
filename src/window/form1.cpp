#include "form1.h"

#include "error.h"
#include "quarvel/version.h"
#include "replay/replayfile.h"
#include "replay/replaytick.h"
#include "serial/mscomm.h"
#include "serial/portnumber.h"
#include "window/colours.h"
#include "window/desktop.h"
#include "window/portbox.h"
#include "window/shape.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <utility>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kTickInterval = 1000ms;
constexpr int kTwipsPerPixel = 15;

constexpr int kWhite = 0xFFFFFF;
constexpr int kBlue = 0xFF0000;
constexpr int kRed = 0x0000FF;

// Places a control by its position and size in twips.
void place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                         height / kTwipsPerPixel);
}

void setTextColour(QWidget *control, int bgr)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, fromBgr(bgr));
    control->setPalette(palette);
}

// "MS Sans Serif" where it exists; elsewhere a face of the same metrics, so captions
// fit the boxes they were laid out for.
QFont msSansSerif(qreal pointSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QLabel *makeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    // Lines and received text are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString defaultReplayPath()
{
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kSampleReplayFile))));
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QUARVEL"));
    setWindowIcon(QIcon(QStringLiteral(":/quarvel.png")));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, fromBgr(kWhite));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(msSansSerif(8, QFont::Normal));
    setFixedSize(10815 / kTwipsPerPixel, 3795 / kTwipsPerPixel);

    m_shape1 = new Shape(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    place(m_shape1, 120, 0, 495, 375);
    m_shape1->hide();

    m_label4 = makeLabel(this, QStringLiteral("SERIAL TRANSFERINDO"));
    m_label4->setObjectName(QStringLiteral("Label4"));
    place(m_label4, 720, 120, 2055, 255);
    setTextColour(m_label4, kBlue);
    m_label4->hide();

    m_label3 = makeLabel(this, QString());
    m_label3->setObjectName(QStringLiteral("Label3"));
    place(m_label3, 3000, 120, 7695, 255);

    m_label6 = makeLabel(this, QStringLiteral("Mensagem do radar:"));
    m_label6->setObjectName(QStringLiteral("Label6"));
    place(m_label6, 240, 840, 1695, 375);
    setTextColour(m_label6, kBlue);

    m_label1 = makeLabel(this, QString());
    m_label1->setObjectName(QStringLiteral("Label1"));
    place(m_label1, 2040, 840, 8655, 495);
    m_label1->setFont(msSansSerif(9.75, QFont::Normal));

    m_command2 = new QPushButton(QStringLiteral("TRANSFERIR"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    place(m_command2, 8760, 1440, 1935, 375);
    m_command2->setEnabled(false);

    m_command3 = new QPushButton(QStringLiteral("9600bps"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    place(m_command3, 5160, 1680, 1335, 495);

    m_command4 = new QPushButton(QStringLiteral("4800bps"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    place(m_command4, 6600, 1680, 1335, 495);

    m_text2 = new PortBox(ports, this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setText(QStringLiteral("1"));
    place(m_text2, 3360, 1800, 375, 375);

    m_label5 = makeLabel(this, QStringLiteral("CommPort"));
    m_label5->setObjectName(QStringLiteral("Label5"));
    place(m_label5, 3960, 1800, 855, 375);

    m_label7 = makeLabel(this, QString());
    m_label7->setObjectName(QStringLiteral("Label7"));
    place(m_label7, 8880, 1920, 1815, 375);
    setTextColour(m_label7, kRed);
    m_label7->setFont(msSansSerif(9.75, QFont::Bold));

    m_text1 = new QLineEdit(defaultReplayPath(), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    place(m_text1, 600, 2400, 8055, 495);

    m_command1 = new QPushButton(QStringLiteral("Carregar Arquivo"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    place(m_command1, 8760, 2520, 1935, 375);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setTimerType(Qt::PreciseTimer);
    m_timer1->setInterval(kTickInterval);

    m_mscomm1 = new MSComm(std::move(ports), this);
    m_mscomm1->setObjectName(QStringLiteral("MSComm1"));

    setTabOrder(m_text1, m_command1);
    setTabOrder(m_command1, m_command2);
    setTabOrder(m_command2, m_text2);
    setTabOrder(m_text2, m_command3);
    setTabOrder(m_command3, m_command4);
    m_text1->setFocus();

    connect(m_command1, &QPushButton::clicked, this, [this] { deliver(&Form1::Command1_Click); });
    connect(m_command2, &QPushButton::clicked, this, [this] { deliver(&Form1::Command2_Click); });
    connect(m_command3, &QPushButton::clicked, this, [this] { deliver(&Form1::Command3_Click); });
    connect(m_command4, &QPushButton::clicked, this, [this] { deliver(&Form1::Command4_Click); });
    connect(m_mscomm1, &MSComm::OnComm, this, [this] { deliver(&Form1::MSComm1_OnComm); });
    connect(m_timer1, &QTimer::timeout, this, [this] { deliver(&Form1::Timer1_Timer); });
}

Form1::~Form1() = default;

void Form1::deliver(Handler handler)
{
    if (m_ending)
        return;
    try {
        (this->*handler)();
    } catch (const Error &error) {
        showMessage(QMessageBox::Warning, QStringLiteral("Erro %1: %2").arg(error.number()).arg(error.text()));
    }
}

void Form1::showMessage(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QLatin1String(kApplicationName), text, QMessageBox::Ok, this);
    m_desktop->runModal(box);
}

void Form1::Command1_Click()
{
    const QString path = m_text1->text();
    const LoadResult result = loadReplayFile(path, m_list1);
    m_module1.LineCursor = static_cast<qint16>(m_list1.count());
    m_command2->setEnabled(true);

    if (result.limit != LoadLimit::None)
        showMessage(QMessageBox::Information, loadLimitText(result, path));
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
        m_label4->setText(QStringLiteral("SERIAL TRANSFERINDO"));
    } catch (const Error &) {
        m_ending = true;
        showMessage(QMessageBox::NoIcon, QStringLiteral("Não foi possível abrir a porta serial."));
        m_desktop->endProgram(1);
    }
}

void Form1::Command3_Click()
{
    chooseSpeed(QStringLiteral("9600,n,8,1"), QStringLiteral("9600bps"));
}

void Form1::Command4_Click()
{
    chooseSpeed(QStringLiteral("4800,n,8,1"), QStringLiteral("4800bps"));
}

void Form1::MSComm1_OnComm()
{
    switch (m_mscomm1->CommEvent()) {
    case MSComm::kEvReceive:
        m_module1.ReceivedText = m_mscomm1->Input();
        m_label1->setText(QString::fromLatin1(m_module1.ReceivedText));
        break;
    case MSComm::kEvDeviceFailed:
        // The component has closed the port already; stop as "PARAR" would, keeping the
        // replay where it is, and tell the user once.
        stopTransfer();
        throw Error(ErrorCode::DeviceFailed,
                    QStringLiteral("a comunicação com a porta serial falhou (%1). A transferência foi "
                                   "parada; ligue o dispositivo de novo e clique em TRANSFERIR.")
                        .arg(m_mscomm1->failureText()));
    default:
        break;
    }
}

void Form1::Timer1_Timer()
{
    if (const std::optional<QByteArray> line = takeNextLine(m_list1, m_module1.LineCursor)) {
        m_label3->setText(QString::fromLatin1(*line));
        m_shape1->setFillColour(toggledIndicator(m_shape1->fillColour()));
    }
    m_mscomm1->setOutput(wireLine(m_label3->text().toLatin1()));
}

void Form1::stopTransfer()
{
    m_timer1->stop();
    m_mscomm1->setPortOpen(false);
    m_command2->setText(QStringLiteral("TRANSFERIR"));
    m_label4->setText(QStringLiteral("SERIAL PARADA"));
}

void Form1::chooseSpeed(const QString &settings, const QString &caption)
{
    m_mscomm1->setSettings(settings);
    m_label7->setText(caption);
}

} // namespace quarvel
