#include "form1.h"

#include "quarvel/version.h"
#include "serial/mscomm.h"
#include "window/byteslabel.h"
#include "window/colours.h"
#include "window/commandbutton.h"
#include "window/desktop.h"
#include "window/linelist.h"
#include "window/module1.h"
#include "window/pathbox.h"
#include "window/portbox.h"
#include "window/shape.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <array>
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

// Names a control, places it by its position and size in twips and gives it the name a
// screen reader says, where its caption does not say it.
template<typename Control>
Control *named(Control *control, const char *name, const QRect &twips, const char *spoken = nullptr)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twips.x() / kTwipsPerPixel, twips.y() / kTwipsPerPixel, twips.width() / kTwipsPerPixel,
                         twips.height() / kTwipsPerPixel);
    if (spoken)
        control->setAccessibleName(QString::fromUtf8(spoken));
    return control;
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

QString defaultReplayPath()
{
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kSampleReplayFile))));
}

} // namespace

void Form1::shapeTheWindow()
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
    // Tooltips are windows of their own, which take the desktop's look and font.
    QToolTip::setPalette(palette);
    QToolTip::setFont(font());
    setFixedSize(10815 / kTwipsPerPixel, 3795 / kTwipsPerPixel);
}

void Form1::makeTheTransferRow()
{
    m_shape1 = named(new Shape(this), "Shape1", {120, 0, 495, 375}, "Indicador de atividade da transferência");
    m_shape1->hide();

    m_label4 = named(makeLabel(this, QStringLiteral("SERIAL TRANSFERINDO")), "Label4", {720, 120, 2055, 255},
                     "Estado da transferência");
    setTextColour(m_label4, kBlue);
    m_label4->hide();

    m_label3 = named(new BytesLabel(BytesLabel::Lines::One, this), "Label3", {3000, 120, 7695, 255},
                     "Última linha enviada");
}

void Form1::makeTheReceivedRow()
{
    QLabel *label6 = named(makeLabel(this, QStringLiteral("Mensagem do radar:")), "Label6", {240, 840, 1695, 375},
                           "Título da mensagem do radar");
    setTextColour(label6, kBlue);

    m_label1 = named(new BytesLabel(BytesLabel::Lines::AsReceived, this), "Label1", {2040, 840, 8655, 495},
                     "Mensagem recebida do radar");
    m_label1->setFont(msSansSerif(9.75, QFont::Normal));
}

void Form1::makeThePortAndSpeedRow(const PortDirectory &ports)
{
    m_command2 = named(new CommandButton(QStringLiteral("TRANSFERIR"), this), "Command2", {8760, 1440, 1935, 375});
    m_command2->setEnabled(false);
    m_command3 = named(new CommandButton(QStringLiteral("9600bps"), this), "Command3", {5160, 1680, 1335, 495},
                       "Velocidade de 9600 bits por segundo");
    m_command4 = named(new CommandButton(QStringLiteral("4800bps"), this), "Command4", {6600, 1680, 1335, 495},
                       "Velocidade de 4800 bits por segundo");

    m_text2 = named(new PortBox(ports, this), "Text2", {3360, 1800, 375, 375}, "Número da porta serial");
    m_text2->setText(QStringLiteral("1"));
    named(makeLabel(this, QStringLiteral("CommPort")), "Label5", {3960, 1800, 855, 375}, "Título do número da porta");

    m_label7 = named(makeLabel(this, QString()), "Label7", {8880, 1920, 1815, 375}, "Velocidade escolhida para a linha");
    setTextColour(m_label7, kRed);
    m_label7->setFont(msSansSerif(9.75, QFont::Bold));
}

void Form1::makeTheFileRow()
{
    m_text1 = named(new PathBox(defaultReplayPath(), this), "Text1", {600, 2400, 8055, 495},
                    "Caminho do arquivo a reproduzir");
    m_command1 = named(new CommandButton(QStringLiteral("Carregar Arquivo"), this), "Command1", {8760, 2520, 1935, 375});
}

void Form1::makeTheHiddenParts(PortDirectory ports)
{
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
}

void Form1::orderTheFocus()
{
    // The whole chain, whatever order the controls were made in; Tab goes from the last
    // back to the first.
    const std::array<QWidget *, 6> chain{m_text1, m_command1, m_command2, m_text2, m_command3, m_command4};
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    m_text1->setFocus();
}

} // namespace quarvel
