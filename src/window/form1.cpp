#include "form1.h"

#include "error.h"
#include "quarvel/version.h"
#include "replay/replayfile.h"
#include "replay/replaytick.h"
#include "serial/mscomm.h"
#include "serial/portnumber.h"
#include "window/byteslabel.h"
#include "window/colours.h"
#include "window/commandbutton.h"
#include "window/desktop.h"
#include "window/linelist.h"
#include "window/module1.h"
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

// The cause under which the notices of a load share one box.
constexpr int kLoadNotice = 0;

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

// The window is white by design, so it brings its whole light look along instead of
// taking the desktop's: under a dark theme the desktop's near-white text would vanish
// on the white window and its buttons and boxes would turn dark. Every role is set, so
// nothing of the desktop's palette shows through.
QPalette lightLook()
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor grey(0x78, 0x78, 0x78);
    // Shades of a light grey button face, with black text on it.
    QPalette palette(QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::WindowText, black);
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, black);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    palette.setColor(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, grey);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grey);
    return palette;
}

QLabel *makeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleDescription(text);
    return label;
}

// A screen reader names a label by its role; what it shows is the description.
void setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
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
    QIcon icon;
    for (const QString &png : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        icon.addFile(QStringLiteral(":/icons/") + png);
    setWindowIcon(icon);
    QPalette palette = lightLook();
    palette.setColor(QPalette::Window, fromBgr(kWhite));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(msSansSerif(8, QFont::Normal));
    setFixedSize(10815 / kTwipsPerPixel, 3795 / kTwipsPerPixel);

    m_shape1 = new Shape(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    place(m_shape1, 120, 0, 495, 375);
    m_shape1->setAccessibleName(QStringLiteral("Indicador de atividade da transferência"));
    m_shape1->hide();

    m_label4 = makeLabel(this, QStringLiteral("SERIAL TRANSFERINDO"));
    m_label4->setObjectName(QStringLiteral("Label4"));
    place(m_label4, 720, 120, 2055, 255);
    setTextColour(m_label4, kBlue);
    m_label4->setAccessibleName(QStringLiteral("Estado da transferência"));
    m_label4->hide();

    m_label3 = new BytesLabel(BytesLabel::Lines::One, this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    place(m_label3, 3000, 120, 7695, 255);
    m_label3->setAccessibleName(QStringLiteral("Linha enviada por último"));

    m_label6 = makeLabel(this, QStringLiteral("Mensagem do radar:"));
    m_label6->setObjectName(QStringLiteral("Label6"));
    place(m_label6, 240, 840, 1695, 375);
    setTextColour(m_label6, kBlue);
    m_label6->setAccessibleName(QStringLiteral("Título da mensagem do radar"));

    m_label1 = new BytesLabel(BytesLabel::Lines::AsReceived, this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    place(m_label1, 2040, 840, 8655, 495);
    m_label1->setFont(msSansSerif(9.75, QFont::Normal));
    m_label1->setAccessibleName(QStringLiteral("Mensagem recebida do radar"));

    m_command2 = new CommandButton(QStringLiteral("TRANSFERIR"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    place(m_command2, 8760, 1440, 1935, 375);
    m_command2->setEnabled(false);

    m_command3 = new CommandButton(QStringLiteral("9600bps"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    place(m_command3, 5160, 1680, 1335, 495);
    m_command3->setAccessibleName(QStringLiteral("Velocidade de 9600 bits por segundo"));

    m_command4 = new CommandButton(QStringLiteral("4800bps"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    place(m_command4, 6600, 1680, 1335, 495);
    m_command4->setAccessibleName(QStringLiteral("Velocidade de 4800 bits por segundo"));

    m_text2 = new PortBox(ports, this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setText(QStringLiteral("1"));
    place(m_text2, 3360, 1800, 375, 375);
    m_text2->setAccessibleName(QStringLiteral("Número da porta serial"));

    m_label5 = makeLabel(this, QStringLiteral("CommPort"));
    m_label5->setObjectName(QStringLiteral("Label5"));
    place(m_label5, 3960, 1800, 855, 375);
    m_label5->setAccessibleName(QStringLiteral("Título do número da porta"));

    m_label7 = makeLabel(this, QString());
    m_label7->setObjectName(QStringLiteral("Label7"));
    place(m_label7, 8880, 1920, 1815, 375);
    setTextColour(m_label7, kRed);
    m_label7->setFont(msSansSerif(9.75, QFont::Bold));
    m_label7->setAccessibleName(QStringLiteral("Velocidade da linha escolhida"));

    m_text1 = new QLineEdit(defaultReplayPath(), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    place(m_text1, 600, 2400, 8055, 495);
    m_text1->setAccessibleName(QStringLiteral("Caminho do arquivo de reprodução"));

    m_command1 = new CommandButton(QStringLiteral("Carregar Arquivo"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    place(m_command1, 8760, 2520, 1935, 375);

    m_list1 = new LineList(this);
    m_list1->setObjectName(QStringLiteral("List1"));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setTimerType(Qt::PreciseTimer);
    m_timer1->setInterval(kTickInterval);

    m_mscomm1 = new MSComm(std::move(ports), this);
    m_mscomm1->setObjectName(QStringLiteral("MSComm1"));

    m_module1 = new Module1(this);
    m_module1->setObjectName(QStringLiteral("Module1"));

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
        showBox(error.number(), QMessageBox::Warning,
                QStringLiteral("Erro %1: %2").arg(error.number()).arg(error.text()));
    }
}

void Form1::showMessage(QMessageBox::Icon icon, const QString &text)
{
    showBox(kLoadNotice, icon, text);
}

void Form1::showBox(int cause, QMessageBox::Icon icon, const QString &text)
{
    if (QMessageBox *open = m_openBoxes.value(cause)) {
        open->setText(text);
        return;
    }
    auto *box = new QMessageBox(icon, QLatin1String(kApplicationName), text, QMessageBox::Ok, this);
    m_openBoxes.insert(cause, box);
    connect(box, &QDialog::finished, this, [this, cause, box] {
        m_openBoxes.remove(cause);
        box->deleteLater();
    });
    m_desktop->open(*box);
}

void Form1::showFailedStart(const Error &error)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(kApplicationName),
                    QStringLiteral("Não foi possível abrir a porta serial."), QMessageBox::Ok, this);
    // What the typed number named and why it failed, so the user need not guess.
    box.setInformativeText(error.text());
    m_desktop->runModal(box);
}

void Form1::Command1_Click()
{
    const QString path = m_text1->text();
    const LoadResult result = loadReplayFile(path, m_list1->store());
    m_module1->LineCursor = static_cast<qint16>(m_list1->store().count());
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
        setCaption(m_label4, QStringLiteral("SERIAL TRANSFERINDO"));
    } catch (const Error &error) {
        m_ending = true;
        showFailedStart(error);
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
                    QStringLiteral("%1. A transferência foi parada; conecte o dispositivo de novo e clique "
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

void Form1::chooseSpeed(const QString &settings, const QString &caption)
{
    m_mscomm1->setSettings(settings);
    setCaption(m_label7, caption);
}

} // namespace quarvel
