// What the user sees and hears of the window on a desktop that is not the one it was
// drawn on: a dark colour scheme, text in any encoding, a screen reader, the keyboard
// alone, Qt's own texts. The whole program runs here under a dark Fusion desktop.

#include "common/showntext.h"
#include "support/controls.h"
#include "support/eventloop.h"
#include "support/windowrig.h"
#include "window/application.h"
#include "window/byteslabel.h"
#include "window/colours.h"
#include "window/shape.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <memory>

using namespace quarvel;
using test::control;
using test::WindowRig;

namespace {

// Setting a role without naming a colour group sets it for the active, inactive and disabled
// groups alike. A disabled control therefore gets the same light text (0xEE) from this palette as
// an enabled one, and a grey caption has to come from the window's own colours.
QPalette darkDesktop()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    dark.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    return dark;
}

// The pixels of one control in a picture of the whole window.
QImage part(const QImage &window, const QWidget *control)
{
    // The geometry is relative to the control's parent, so the rectangle fits the picture for
    // direct children of the window, and when one image pixel stands for one widget pixel.
    return window.copy(control->geometry());
}

int darkest(const QImage &image)
{
    // Starts from the lightest value, so an empty image gives 255 and fails a "dark enough" check.
    // One dark pixel is enough to bring the result down, which is how a caption of thin strokes is
    // found on a light ground.
    int lightness = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lightness = qMin(lightness, image.pixelColor(x, y).lightness());
    return lightness;
}

// How many pixels are mostly of the one channel (red or blue) the design colours text in.
int pixelsOf(const QImage &image, QRgb (*channel)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            // The channel has to outweigh the other two together. Pure blue (0, 0, 255) has 255
            // against 0 and counts, as does a smoothed edge like (100, 100, 255) with 255 against
            // 200. White has 255 against 510, and a grey of 200 has 200 against 400, so neither
            // counts.
            const int mine = int(channel(rgb));
            const int others = qRed(rgb) + qGreen(rgb) + qBlue(rgb) - mine;
            count += mine > 150 && others < mine;
        }
    return count;
}

// qRed and qBlue return int, which does not match the function pointer pixelsOf takes; these two
// wrappers give them the QRgb result it asks for.
QRgb redOf(QRgb rgb)
{
    return qRed(rgb);
}

QRgb blueOf(QRgb rgb)
{
    return qBlue(rgb);
}

// The tooltip on show, once there is one.
QWidget *visibleTip()
{
    // Qt keeps its tooltip widget's class private, so it is looked for by class name among the
    // top-level windows. A tip that exists but is hidden does not count, and the result is null
    // until one shows, so callers poll it.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    return nullptr;
}

QString accessible(QWidget *widget, QAccessible::Text what)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(what) : QStringLiteral("<none>");
}

// Whether a text on show holds a character that draws as nothing, reorders what follows
// it or breaks the line, which the naming would have shown by name; in Label1 an LF
// starts each received line.
bool hidesOrBreaks(const QString &text, const QString &label)
{
    // The check rests on naming being stable: a text already named, such as "A<NUL>B", comes out
    // of shownText unchanged, while a raw control character left in it would be replaced and make
    // the two differ. Splitting Label1 at its LFs first keeps its legitimate line breaks from
    // counting; any other label is tested whole, so an LF there does count.
    const QStringList lines = label == u"Label1" ? text.split(u'\n') : QStringList{text};
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) { return shownText(line) != line; });
}

// A tooltip as the user reads it: rich text where Qt takes it for rich text, as its
// tooltips do, and then with no markup of its own taken from the text.
QString tooltipRead(const QString &tooltip)
{
    // Qt makes the same guess when it shows a tooltip. Plain text is returned as it is, since
    // parsing it as HTML would swallow anything that looks like a tag.
    if (!Qt::mightBeRichText(tooltip))
        return tooltip;
    QTextDocument document;
    document.setHtml(tooltip);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Markup that came in with the data would show as bold, italic or a link on some fragment.
        // The sentence returned then matches no expected text, so the comparison in the caller
        // fails and says why.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.fontWeight() > QFont::Normal || format.fontItalic() || format.isAnchor())
                return QStringLiteral("<markup taken from the text>");
        }
    }
    // Entities are decoded by now and each paragraph or line break reads as an LF, so the result
    // can be compared with lines joined by LF.
    return document.toPlainText();
}

// Counts the events of one type an object receives.
class EventCounter : public QObject
{
public:
    // The counter writes through a reference to the caller's integer, which has to outlive it. The
    // tests declare the integer first and the counter after it, so the counter is destroyed first.
    EventCounter(QEvent::Type type, int &count)
        : m_type(type)
        , m_count(count)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The comparison adds 1 or 0. The base class then lets the event through, so the watched
        // object still handles it and behaves as it would without the counter.
        m_count += event->type() == m_type;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot of the same name ending
// in _data. The tests build their own WindowRig, BytesLabel or Program, so what they share is the
// application itself: its style, palette and font. QVERIFY and QCOMPARE return from the slot on
// failure. The QTRY forms keep the event loop turning while they wait, which is needed wherever a
// BytesLabel has yet to make its text.
class TestLook : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, so every window they build starts out under the dark
    // palette. Naming the style makes the pixel checks independent of the platform's default one.
    // The application takes ownership of the style object.
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkDesktop());
    }

    void readableUnderADarkDesktop()
    {
        WindowRig rig;
        rig.load("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n");
        QVERIFY(rig.start());
        rig.tick();
        rig.device().write("$RATTM,01,2.5,045.0,T,0.5,090.0,T,3.1,12.0,N,ALVO,T,,*00\r\n");
        // Each label makes its text at a frame of its own: the answer's may come first.
        QTRY_VERIFY(!control<BytesLabel>(rig.form(), "Label1")->text().isEmpty());
        QTRY_VERIFY(!control<BytesLabel>(rig.form(), "Label3")->text().isEmpty());
        // The speed label is empty until a speed is chosen, so without this click there would be
        // no red text to count below.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command4"), Qt::LeftButton);

        // One picture, taken once both received and sent lines are on show, serves all the label
        // and button checks that follow. The conversion drops alpha, so pixels compare as plain
        // opaque colours.
        const QImage window = rig.form().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(window.pixelColor(window.width() - 2, window.height() - 2), QColor(Qt::white));

        // Ordinary text is dark on the window's white.
        for (const char *name : {"Label3", "Label1", "Label5"}) {
            // The last pixel of the label stands for its background and the darkest one for its
            // text. Had the label taken the desktop's text colour, 0xEE, its darkest pixel would
            // have a lightness near 238 and fail the limit of 60.
            const QImage label = part(window, control<QLabel>(rig.form(), name));
            QCOMPARE(label.pixelColor(label.width() - 1, label.height() - 1), QColor(Qt::white));
            QVERIFY2(darkest(label) < 60, name);
        }
        // The design colours stay: blue headings, the red speed.
        QVERIFY(pixelsOf(part(window, control<QLabel>(rig.form(), "Label6")), blueOf) > 20);
        QVERIFY(pixelsOf(part(window, control<QLabel>(rig.form(), "Label4")), blueOf) > 20);
        QVERIFY(pixelsOf(part(window, control<QLabel>(rig.form(), "Label7")), redOf) > 20);

        // Buttons and text boxes are light, with dark text.
        for (const char *name : {"Command1", "Command3", "Text1", "Text2"}) {
            const QImage face = part(window, control<QWidget>(rig.form(), name));
            // The point sampled is at the middle of the width, three pixels down, which is past
            // the frame and above the caption.
            QVERIFY2(face.pixelColor(face.width() / 2, 3).lightness() > 200, name);
            // Three pixels are cut off every side, so that a dark frame cannot pass for dark text.
            QVERIFY2(darkest(face.copy(face.rect().adjusted(3, 3, -3, -3))) < 60, name);
        }

        // The indicator is its fill colour framed by one black pixel on its very edge, on
        // all four sides, whatever the desktop's palette.
        auto *shape = control<Shape>(rig.form(), "Shape1");
        const QImage indicator = shape->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor fill = fromBgr(shape->fillColour());
        // With a black fill, the frame and the inside could not be told apart and the checks below
        // would prove nothing.
        QVERIFY(fill != QColor(Qt::black));
        const int right = indicator.width() - 1;
        const int bottom = indicator.height() - 1;
        // The rows and columns at the very edge are checked over their full length, corners
        // included. A frame drawn one pixel inside, or missing on one side, fails here.
        for (int x = 0; x <= right; ++x) {
            QCOMPARE(indicator.pixelColor(x, 0), QColor(Qt::black));
            QCOMPARE(indicator.pixelColor(x, bottom), QColor(Qt::black));
        }
        for (int y = 0; y <= bottom; ++y) {
            QCOMPARE(indicator.pixelColor(0, y), QColor(Qt::black));
            QCOMPARE(indicator.pixelColor(right, y), QColor(Qt::black));
        }
        // The ring just inside the edge has to be fill already, which limits the frame to one
        // pixel. It runs from 1 to right - 1, leaving out the ends that belong to the black frame.
        for (int x = 1; x < right; ++x) {
            QCOMPARE(indicator.pixelColor(x, 1), fill);
            QCOMPARE(indicator.pixelColor(x, bottom - 1), fill);
        }
        for (int y = 1; y < bottom; ++y) {
            QCOMPARE(indicator.pixelColor(1, y), fill);
            QCOMPARE(indicator.pixelColor(right - 1, y), fill);
        }
    }

    // TRANSFERIR, disabled until a load, looks it: its caption is grey, not the black of
    // a button that answers.
    void aDisabledButtonLooksDisabledUnderADarkDesktop()
    {
        WindowRig rig;
        auto *transfer = control<QPushButton>(rig.form(), "Command2");
        // Takes a fresh picture at every call, so it follows the button's present state. The value
        // is the lightness of the darkest pixel inside the frame: a higher number means a paler
        // caption.
        const auto captionDarkness = [transfer] {
            const QImage face = transfer->grab().toImage();
            return darkest(face.copy(face.rect().adjusted(3, 3, -3, -3)));
        };
        // The two limits leave a gap on purpose: the disabled caption has to stay above 90 and the
        // enabled one go below 60, so no single shade can satisfy both halves.
        QVERIFY(!transfer->isEnabled());
        QVERIFY2(captionDarkness() > 90, qPrintable(QString::number(captionDarkness())));
        // Loading a file enables the button within the call, so the state is checked directly,
        // without waiting on the event loop.
        rig.load("A\n");
        QVERIFY(transfer->isEnabled());
        QVERIFY2(captionDarkness() < 60, qPrintable(QString::number(captionDarkness())));
    }

    // Text selected in a text box shows on the window's own blue, in white.
    void aSelectionShowsInTheWindowsOwnColours()
    {
        WindowRig rig;
        // Focus is given only in an active window, and a selection in an inactive one may be drawn
        // in the palette's inactive colours, so the test waits for both before it takes the
        // picture.
        QVERIFY(QTest::qWaitForWindowActive(&rig.form()));
        auto *text1 = control<QLineEdit>(rig.form(), "Text1");
        text1->setFocus();
        QTRY_VERIFY(text1->hasFocus());
        text1->selectAll();
        const QImage box = text1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int selected = 0;
        int selectedText = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                // Only exact matches count. Pixels blended along the edges of the letters are
                // neither the blue nor white, which is why the limits below are low, round numbers
                // instead of expected areas.
                selected += box.pixelColor(x, y) == QColor(0x30, 0x8C, 0xC6);
                selectedText += box.pixelColor(x, y) == QColor(Qt::white);
            }
        QVERIFY2(selected > 100, qPrintable(QString::number(selected)));
        QVERIFY2(selectedText > 20, qPrintable(QString::number(selectedText)));
    }

    // The device's answer starts at the top left of its box, as on a terminal, whatever
    // the box's height.
    void aReceivedLineShowsFromTheTopLeft()
    {
        WindowRig rig;
        auto *label1 = control<BytesLabel>(rig.form(), "Label1");
        label1->setCaption("$RATTM");
        QTRY_COMPARE(label1->text(), QStringLiteral("$RATTM"));
        const QImage shot = part(rig.form().grab().toImage(), label1);
        // The bounds of the dark pixels start inside out. If nothing was drawn, left stays at the
        // full width and top at the full height, so the first checks fail instead of passing on an
        // empty picture.
        int top = shot.height();
        int bottom = -1;
        int left = shot.width();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y).lightness() < 100) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                    left = qMin(left, x);
                }
        QVERIFY2(left < 4, qPrintable(QString::number(left)));
        // For the label's height of 33 pixels, the first dark row has to be above row 8 and the
        // last above row 24. A line centred in the box would start too low.
        QVERIFY2(top < shot.height() / 4, qPrintable(QString::number(top)));
        QVERIFY2(bottom < shot.height() * 3 / 4, qPrintable(QString::number(bottom)));
    }

    // A box and a tooltip are windows of their own; they keep the window's light look
    // instead of the desktop's dark one.
    void boxesAndTooltipsAreLightUnderADarkDesktop()
    {
        WindowRig rig;
        // Set before the click, because the click itself brings up the box, and the box has to be
        // still there when findChild looks for it on the next line.
        rig.desktop().leaveOpen = true;
        control<QLineEdit>(rig.form(), "Text1")->setText(rig.dir().devPath() + "/absent.nmea");
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
        auto *box = rig.form().findChild<QMessageBox *>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        const QImage boxShot = box->grab().toImage();
        QVERIFY2(boxShot.pixelColor(2, 2).lightness() > 200, qPrintable(boxShot.pixelColor(2, 2).name()));
        QVERIFY(darkest(boxShot) < 60); // its text
        // Closes the box that was left open before the tooltip is tried.
        box->done(QMessageBox::Ok);

        auto *text2 = control<QLineEdit>(rig.form(), "Text2");
        // A help event sent by hand brings up the tooltip without moving the pointer or waiting
        // for Qt's hover delay. The same pattern is used by the other tooltip tests.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), text2->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(text2, &hover);
        QWidget *tip = nullptr;
        // The assignment is part of the condition, so each retry looks again and the pointer holds
        // the tip as soon as one is visible.
        QTRY_VERIFY((tip = visibleTip()));
        const QImage tipShot = tip->grab().toImage();
        QVERIFY2(tipShot.pixelColor(tipShot.width() / 2, 2).lightness() > 200,
                 qPrintable(tipShot.pixelColor(tipShot.width() / 2, 2).name()));
        QVERIFY(darkest(tipShot) < 60);
    }

    // Boxes and tooltips are windows of their own, which take the desktop's font (here a
    // larger face, as desktops have by default); they are drawn in the window's face and
    // size instead.
    void boxesAndTooltipsTakeTheWindowsFont_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::newRow("a notice box") << "notice";
        QTest::newRow("the failed start's box") << "failed start";
        QTest::newRow("a tooltip") << "tooltip";
    }
    void boxesAndTooltipsTakeTheWindowsFont()
    {
        QFETCH(QString, shown);
        const QFont desktopFont = QApplication::font();
        // The desktop's font changes before the window is built, as it would be set before the
        // program starts. The guard puts it back on every way out, including a failed check that
        // returns early, because later tests run in the same application.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        WindowRig rig;
        // QFontInfo tells the font really used after matching, not the one asked for, so the
        // comparisons hold for what is drawn.
        const QFontInfo window(rig.form().font());
        // If both fonts had the same size, the comparison at the end would hold even for a box
        // that took the desktop's font.
        QVERIFY(QFontInfo(QApplication::font()).pointSizeF() != window.pointSizeF());

        QList<QWidget *> drawn;
        if (shown == u"tooltip") {
            auto *text2 = control<QLineEdit>(rig.form(), "Text2");
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), text2->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(text2, &hover);
            QWidget *tip = nullptr;
            QTRY_VERIFY((tip = visibleTip()));
            drawn.append(tip);
        } else {
            if (shown == u"notice") {
                rig.desktop().leaveOpen = true;
                control<QLineEdit>(rig.form(), "Text1")->setText(rig.dir().devPath() + "/absent.nmea");
                QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
            } else {
                // The rig starts out with one device, number 1, so a start on port 9 fails and
                // brings up its own box.
                rig.load("A\n");
                control<QLineEdit>(rig.form(), "Text2")->setText(QStringLiteral("9"));
                QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
            }
            auto *box = rig.form().findChild<QMessageBox *>();
            QVERIFY(box);
            // Its text, the text under it, its button.
            for (QLabel *label : box->findChildren<QLabel *>())
                drawn.append(label);
            for (QAbstractButton *button : box->buttons())
                drawn.append(button);
            // Guards the loop below, which would pass without checking anything if the box had
            // given no labels or buttons.
            QVERIFY(drawn.size() >= 2);
        }
        for (const QWidget *widget : std::as_const(drawn)) {
            const QFontInfo font(widget->font());
            QCOMPARE(font.family(), window.family());
            QCOMPARE(font.pointSizeF(), window.pointSizeF());
        }
    }

    void whatTheLabelsShow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");

        QTest::newRow("current line, UTF-8") << QByteArray("S\xc3\xa3o Paulo") << "Label3" << QStringLiteral("São Paulo");
        // The byte 0xE3 followed by "o" is not valid UTF-8, so the line is read as Latin-1 and
        // shows the same text as the row before.
        QTest::newRow("current line, Latin-1") << QByteArray("S\xe3o Paulo") << "Label3" << QStringLiteral("São Paulo");
        // The length is given because a NUL would otherwise end the array: A, NUL, B and ESC make
        // 4 bytes. The literal is split because B is a hex digit and would be taken into the \x00
        // escape; other rows split theirs for the same reason.
        QTest::newRow("current line, NUL and ESC shown by name")
            << QByteArray("A\x00" "B\x1b", 4) << "Label3" << QStringLiteral("A<NUL>B<ESC>");
        QTest::newRow("current line, a TAB shown by name") << QByteArray("A\tB") << "Label3"
                                                                  << QStringLiteral("A<HT>B");
        QTest::newRow("received, UTF-8") << QByteArray("S\xc3\xa3o Paulo") << "Label1" << QStringLiteral("São Paulo");
        QTest::newRow("received, Latin-1") << QByteArray("S\xe3o Paulo\xff") << "Label1" << QStringLiteral("São Pauloÿ");
        QTest::newRow("received, NUL") << QByteArray("A\x00" "B", 3) << "Label1" << QStringLiteral("A<NUL>B");
        // A break at the very end closes the last line and opens no new one, while the empty first
        // line in a later row is kept, since text follows it.
        QTest::newRow("received, a trailing CR LF adds no line") << QByteArray("$RATTM,01*00\r\n") << "Label1"
                                                                 << QStringLiteral("$RATTM,01*00");
        QTest::newRow("received, CR LF, LF and CR break lines") << QByteArray("one\r\ntwo\n") << "Label1"
                                                                << QStringLiteral("one\ntwo");
        QTest::newRow("received, a lone CR breaks too") << QByteArray("one\rtwo") << "Label1" << QStringLiteral("one\ntwo");
        // The box has room for two lines. The third is not shown, and the "…" that stands for it
        // goes on the end of the second.
        QTest::newRow("received, lines past the box: cut with …")
            << QByteArray("one\r\ntwo\r\nthree\r\n") << "Label1" << QStringLiteral("one\ntwo…");
        QTest::newRow("received, an empty line kept") << QByteArray("\r\ntwo") << "Label1" << QStringLiteral("\ntwo");

        // Nothing received or stored can reorder, hide or break the text on show: every
        // control and format character shows by its name.
        QTest::newRow("current line, right-to-left override") << QByteArray("ALVO\xe2\x80\xae" "21") << "Label3"
                                                              << QStringLiteral("ALVO<RLO>21");
        QTest::newRow("current line, embeddings and overrides")
            << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad") << "Label3"
            << QStringLiteral("<LRE><RLE><PDF><LRO>");
        QTest::newRow("current line, isolates") << QByteArray("\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9")
                                                << "Label3" << QStringLiteral("<LRI><RLI><FSI><PDI>");
        QTest::newRow("current line, line and paragraph separators")
            << QByteArray("A\xe2\x80\xa8" "B\xe2\x80\xa9" "C") << "Label3" << QStringLiteral("A<LS>B<PS>C");
        QTest::newRow("current line, C1 controls in UTF-8") << QByteArray("\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f")
                                                             << "Label3" << QStringLiteral("<PAD><NEL><CSI><APC>");
        // A lone 0x80 is not valid UTF-8, so each byte is read as the Latin-1 character of the
        // same value: 0x99 becomes the control <SGC>, not the trademark sign it is in
        // Windows-1252.
        QTest::newRow("current line, C1 controls in Latin-1") << QByteArray("A\x80\x85\x99\x9b\x9f") << "Label3"
                                                               << QStringLiteral("A<PAD><NEL><SGC><CSI><APC>");
        QTest::newRow("current line, DEL") << QByteArray("A\x7f" "B") << "Label3" << QStringLiteral("A<DEL>B");
        QTest::newRow("current line, zero-width characters and marks")
            << QByteArray("\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f") << "Label3"
            << QStringLiteral("<ZWSP><ZWNJ><ZWJ><LRM><RLM>");
        // The x in front keeps the byte order mark away from the start of the text, where a
        // decoder may take it for a sign of the encoding and drop it.
        QTest::newRow("current line, byte order mark, word joiner, Arabic letter mark")
            << QByteArray("x\xef\xbb\xbf\xe2\x81\xa0\xd8\x9c") << "Label3" << QStringLiteral("x<BOM><WJ><ALM>");
        QTest::newRow("current line, soft hyphen in Latin-1") << QByteArray("ca\xad" "bo") << "Label3"
                                                               << QStringLiteral("ca<SHY>bo");
        // Characters without a short name show as their code point in hex. The second is beyond
        // U+FFFF and takes two UTF-16 units, yet it has to come out as one name, <U+E0001>.
        QTest::newRow("current line, format characters without an abbreviation")
            << QByteArray("x\xe2\x81\xa2y\xf3\xa0\x80\x81") << "Label3" << QStringLiteral("x<U+2062>y<U+E0001>");
        QTest::newRow("current line, a no-break space and accents stay")
            << QByteArray("A\xc3\xa7" "a\xc3\xad 1\xc2\xa0km") << "Label3" << QString::fromUtf8("Açaí 1\u00a0km");
        QTest::newRow("received, right-to-left override") << QByteArray("ALVO\xe2\x80\xae" "12\r\n") << "Label1"
                                                          << QStringLiteral("ALVO<RLO>12");
        // In the received text CR, LF and the pair of them break a line. Other separators, here LS
        // and NEL in the next row, are named and leave the text on one line.
        QTest::newRow("received, a line separator breaks no line") << QByteArray("one\xe2\x80\xa8two") << "Label1"
                                                                   << QStringLiteral("one<LS>two");
        QTest::newRow("received, NEL in Latin-1 breaks no line") << QByteArray("one\x85two") << "Label1"
                                                                 << QStringLiteral("one<NEL>two");
        QTest::newRow("received, a C1 escape in UTF-8") << QByteArray("\xc2\x9b" "31m") << "Label1"
                                                        << QStringLiteral("<CSI>31m");
        QTest::newRow("received, DEL") << QByteArray("A\x7f") << "Label1" << QStringLiteral("A<DEL>");
    }
    void whatTheLabelsShow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, shown);

        WindowRig rig;
        auto *shownIn = control<BytesLabel>(rig.form(), qPrintable(label));
        // Each label is fed the way the program feeds it: Label3 by loading a file and sending its
        // line, Label1 by bytes written from the device's end.
        if (label == u"Label3") {
            rig.load(bytes + "\n");
            QVERIFY(rig.start());
            // What goes out is the stored bytes, not the text on show.
            QCOMPARE(rig.tick(), bytes + "\r\n");
        } else {
            rig.load("A\n");
            QVERIFY(rig.start());
            rig.device().write(bytes);
            // The bytes reach the label through the event loop, so the test waits for the caption
            // to be complete before it looks at the text made from it.
            QTRY_COMPARE(shownIn->caption(), bytes);
        }
        QCOMPARE(shownIn->caption(), bytes);
        QTRY_COMPARE(shownIn->text(), shown);
        // The description is built apart from the text on show and may hold more lines, so both
        // are checked for characters left unnamed.
        for (const QString &seen : {shownIn->text(), accessible(shownIn, QAccessible::Description)})
            QVERIFY2(!hidesOrBreaks(seen, label), qPrintable(seen));
    }

    // The tooltip and the accessible description hold the text up to about a kibibyte,
    // cut between whole characters and names, so that no line, however long, stalls the
    // window when the mouse rests on it.
    void longTextIsBoundedInTheTooltipAndDescription_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("begins");

        // The single A puts every pair at an odd offset. A and 511 pairs fill 1 + 2 * 511 = 1023
        // UTF-16 units, so the next pair straddles a bound of 1024: a cut by plain length would
        // keep half of it.
        QByteArray pairs = "A";
        for (int i = 0; i < 2000; ++i)
            pairs += "\xf0\x9f\x98\x80";
        // Names are longer than the bytes they stand for: "<SOH>" is 5 characters, so 204 of them
        // make 1020 and the next would cross 1024. The cut has to fall after a whole name, not
        // after the fourth character of one.
        QTest::newRow("64 KiB of control bytes received") << QByteArray(65536, '\x01') << "Label1"
                                                          << QStringLiteral("<SOH><SOH>");
        QTest::newRow("received lines of control bytes") << QByteArray(4096, '\x1b').append("\r\n").repeated(16)
                                                         << "Label1" << QStringLiteral("<ESC><ESC>");
        QTest::newRow("surrogate pairs across the bound") << pairs << "Label3" << QString::fromUtf8("A\U0001F600");
        QTest::newRow("bidi controls across the bound") << QByteArray("\xe2\x80\xae").repeated(4000) << "Label3"
                                                        << QStringLiteral("<RLO><RLO>");
    }
    void longTextIsBoundedInTheTooltipAndDescription()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, begins);

        WindowRig rig;
        auto *shownIn = control<BytesLabel>(rig.form(), qPrintable(label));
        shownIn->setCaption(bytes);
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), shownIn->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(shownIn, &hover);

        const QString described = accessible(shownIn, QAccessible::Description);
        QVERIFY2(described.startsWith(begins), qPrintable(described.left(40)));
        // 1024 characters of text and the closing "…".
        QVERIFY2(described.size() <= 1025, qPrintable(QString::number(described.size())));
        QVERIFY(described.endsWith(QChar(0x2026)));
        // With the "…" taken off, the last character kept shows where the cut fell. A high
        // surrogate there has lost its other half, and in the rows made of names anything but ">"
        // means a name was cut through.
        const QStringView cut = QStringView(described).chopped(1);
        QVERIFY2(!cut.back().isHighSurrogate(), "the cut split a surrogate pair");
        if (begins.startsWith(u'<'))
            QVERIFY2(cut.endsWith(u'>'), "the cut split a name");
        // The tooltip is parsed and read back as text, since its source is longer: every "<" of a
        // name is escaped in it.
        QTextDocument tooltip;
        tooltip.setHtml(shownIn->toolTip());
        const QString read = tooltip.toPlainText();
        QVERIFY2(read.startsWith(begins) && read.size() <= 1025, qPrintable(read.left(40)));
        // The bytes stay whole.
        QCOMPARE(shownIn->caption(), bytes);
    }

    // The description holds the received lines as they break, up to the bound, and ends
    // in "…" exactly when something was left out.
    void theDescriptionSaysWhatWasLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("described");
        QTest::newRow("three lines, one under the other") << QByteArray("one\r\ntwo\rthree") << "one\ntwo\nthree";
        // The first line fills the bound exactly, so nothing of it is lost, but the second line
        // has no room at all and the "…" has to say so.
        QTest::newRow("a line as long as the bound, then another")
            << QByteArray(1024, 'x') + "\r\ny" << QString(1024, u'x') + QChar(0x2026);
        // The last CR LF opens no new line, so 1025 of them make 1025 empty lines with 1024 breaks
        // between them, exactly the bound. The next row has one break more, which is dropped and
        // marked by "…".
        QTest::newRow("1.025 empty lines: 1.024 line breaks, nothing left out") << QByteArray("\r\n").repeated(1025)
                                                                               << QString(1024, u'\n');
        QTest::newRow("1.026 empty lines") << QByteArray("\r\n").repeated(1026) << QString(1024, u'\n') + QChar(0x2026);
    }
    void theDescriptionSaysWhatWasLeftOut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, described);
        WindowRig rig;
        auto *label1 = control<BytesLabel>(rig.form(), "Label1");
        label1->setCaption(bytes);
        QTRY_COMPARE(accessible(label1, QAccessible::Description), described);
    }

    // Setting a caption keeps its bytes; after a quiet spell the text on show follows at
    // the very next turn of the event loop, not a frame later.
    void aFirstCaptionShowsAtTheNextTurn()
    {
        BytesLabel label(BytesLabel::Lines::One);
        label.setCaption("$GPRMC");
        // The caption is stored at once but the text is not made within the call, so it is still
        // empty here.
        QVERIFY(label.text().isEmpty());
        // A few passes of the loop and then a plain comparison: QTRY_COMPARE would keep waiting
        // and so hide a text that came a frame late.
        test::runEventLoopPasses(3);
        QCOMPARE(label.text(), QStringLiteral("$GPRMC"));
    }

    // Once a caption is on show the label rests: no timer goes on waking it.
    void aShownCaptionLeavesTheLabelAtRest()
    {
        BytesLabel label(BytesLabel::Lines::One);
        int timerEvents = 0;
        EventCounter counter(QEvent::Timer, timerEvents);
        // The filter goes on before the caption is set, so that the timer event that makes the
        // text is counted too.
        label.installEventFilter(&counter);
        label.setCaption("$GPRMC");
        QTRY_COMPARE(label.text(), QStringLiteral("$GPRMC"));
        // Gives a timer that is still running the chance to fire again. The one event expected
        // below is the one that made the text.
        test::runEventLoopPasses();
        QCOMPARE(timerEvents, 1);
    }

    // However fast the captions come, the label makes its text at most about once a
    // frame (16 ms), not once for each caption. The bound is taken from the time the
    // burst took, so a loaded machine only loosens it.
    void aBurstOfCaptionsIsShownAtMostOnceAFrame()
    {
        BytesLabel label(BytesLabel::Lines::One);
        int timerEvents = 0;
        EventCounter counter(QEvent::Timer, timerEvents);
        label.installEventFilter(&counter);
        QElapsedTimer burst;
        burst.start();
        for (int i = 1; i <= 200; ++i) {
            label.setCaption("$RATTM," + QByteArray::number(i));
            // Each turn lets a timer that is due fire; without it no event would be delivered
            // during the loop and the count would say nothing.
            QCoreApplication::processEvents();
        }
        // Allows one event for every 10 ms, a little more than one a frame, and two more for the
        // first caption and the edges of the burst. A burst of 32 ms gives 32 / 10 + 2 = 5, where
        // a frame of 16 ms needs about 3 and one event for each caption would make 200.
        const qint64 bound = burst.elapsed() / 10 + 2;
        QVERIFY2(timerEvents <= bound, qPrintable(QStringLiteral("%1 > %2").arg(timerEvents).arg(bound)));
        QTRY_COMPARE(label.text(), QStringLiteral("$RATTM,200"));
    }

    // A label made wider shows more of a line that did not fit.
    void aWiderLabelShowsMoreOfTheLine()
    {
        BytesLabel label(BytesLabel::Lines::One);
        label.resize(100, 20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.setCaption(QByteArray("$GPGSV,") + QByteArray(300, 'x'));
        QTRY_VERIFY(label.text().endsWith(QChar(0x2026)));
        const qsizetype narrow = label.text().size();
        label.resize(400, 20);
        // Asks for more than ten extra characters, so that a small change in where the cut falls
        // does not pass for using the new width. The caption's 307 characters still do not fit in
        // 400 pixels, so the "…" has to remain.
        QTRY_VERIFY2(label.text().size() > narrow + 10, qPrintable(label.text()));
        QVERIFY(label.text().endsWith(QChar(0x2026)));
    }

    void whatDoesNotFitEndsInAnEllipsis_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("current line") << "Label3";
        QTest::newRow("received text") << "Label1";
    }
    void whatDoesNotFitEndsInAnEllipsis()
    {
        QFETCH(QString, label);
        WindowRig rig;
        auto *shownIn = control<BytesLabel>(rig.form(), qPrintable(label));
        // The line is 572 characters long: far too wide for either label, yet under the bound on
        // the tooltip and description, which must therefore hold it whole. END at its tail shows
        // that they reach the last character.
        const QByteArray line = "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74," + QByteArray(500, 'x')
            + "END";
        shownIn->setCaption(line);
        QTRY_VERIFY(!shownIn->text().isEmpty());

        const QString text = shownIn->text();
        QVERIFY2(text.startsWith(QStringLiteral("$GPGSV,3,1,11")), qPrintable(text));
        QVERIFY2(text.endsWith(QChar(0x2026)), qPrintable(text));
        // Measured in the label's own font, the shortened text with its "…" has to fit the width,
        // so the widget does not clip it a second time.
        QVERIFY(shownIn->fontMetrics().horizontalAdvance(text) <= shownIn->width());
        QCOMPARE(shownIn->geometry().size(),
                 label == u"Label3" ? QSize(513, 17) : QSize(577, 33)); // the label keeps its size
        // The whole text is a hover (or a screen reader) away.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), shownIn->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(shownIn, &hover);
        QVERIFY(shownIn->toolTip().contains(QStringLiteral("xxxEND")));
        QCOMPARE(accessible(shownIn, QAccessible::Description), QString::fromLatin1(line));
        QCOMPARE(shownIn->caption(), line);
    }

    // However fast the captions come, the text on show and the description end at the
    // latest, and the caption is each one exactly as it is set.
    void aBurstOfCaptionsEndsShowingTheLatest()
    {
        WindowRig rig;
        auto *label1 = control<BytesLabel>(rig.form(), "Label1");
        for (int i = 1; i <= 500; ++i) {
            const QByteArray piece = "$RATTM," + QByteArray::number(i) + "\r\n";
            label1->setCaption(piece);
            QCOMPARE(label1->caption(), piece);
            // The event loop turns just 5 times in 500 captions, so most are replaced before any
            // text is made of them. The caption itself has to be right at once, with no turn in
            // between.
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE(label1->text(), QStringLiteral("$RATTM,500"));
        QCOMPARE(accessible(label1, QAccessible::Description), QStringLiteral("$RATTM,500"));
    }

    void receivedMarkupIsNotRenderedInTheTooltip()
    {
        WindowRig rig;
        auto *label1 = control<BytesLabel>(rig.form(), "Label1");
        label1->setCaption("<b>ALVO</b> & <i>2</i>\r\nsegunda linha");
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), label1->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label1, &hover);
        // The tooltip's source is checked here, not its reading: every "<", ">" and "&" received
        // has to stand in it as an entity. The second line is looked for on its own, leaving open
        // how the break between them is written.
        QVERIFY2(label1->toolTip().contains(QStringLiteral("&lt;b&gt;ALVO&lt;/b&gt; &amp; &lt;i&gt;2&lt;/i&gt;")),
                 qPrintable(label1->toolTip()));
        QVERIFY(label1->toolTip().contains(QStringLiteral("segunda linha")));
    }

    void everyControlHasAPortugueseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("Text1") << "Text1" << QStringLiteral("Caminho do arquivo a reproduzir");
        QTest::newRow("Text2") << "Text2" << QStringLiteral("Número da porta serial");
        QTest::newRow("Shape1") << "Shape1" << QStringLiteral("Indicador de atividade da transferência");
        QTest::newRow("Label4") << "Label4" << QStringLiteral("Estado da transferência");
        QTest::newRow("Label3") << "Label3" << QStringLiteral("Última linha enviada");
        QTest::newRow("Label6") << "Label6" << QStringLiteral("Título da mensagem do radar");
        QTest::newRow("Label1") << "Label1" << QStringLiteral("Mensagem recebida do radar");
        QTest::newRow("Label5") << "Label5" << QStringLiteral("Título do número da porta");
        QTest::newRow("Label7") << "Label7" << QStringLiteral("Velocidade escolhida para a linha");
        QTest::newRow("Command1") << "Command1" << QStringLiteral("Carregar Arquivo");
        QTest::newRow("Command2") << "Command2" << QStringLiteral("TRANSFERIR");
        QTest::newRow("Command3") << "Command3" << QStringLiteral("Velocidade de 9600 bits por segundo");
        QTest::newRow("Command4") << "Command4" << QStringLiteral("Velocidade de 4800 bits por segundo");
    }
    void everyControlHasAPortugueseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        WindowRig rig;
        // Asked for as a plain QWidget because the rows cover labels, buttons, text boxes and the
        // indicator.
        QCOMPARE(accessible(control<QWidget>(rig.form(), qPrintable(name)), QAccessible::Name), spoken);
    }

    // A heading, named for what it heads, still says its caption to a screen reader.
    void aHeadingSaysItsCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("the received message's heading") << "Label6" << QStringLiteral("Mensagem do radar:");
        QTest::newRow("the port number's heading") << "Label5" << QStringLiteral("CommPort");
        QTest::newRow("the transfer state, before any start") << "Label4" << QStringLiteral("SERIAL TRANSFERINDO");
    }
    void aHeadingSaysItsCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        WindowRig rig;
        // The name says what the control is and stays the same; the description carries the
        // caption, so the two are asked for separately.
        QCOMPARE(accessible(control<QWidget>(rig.form(), qPrintable(name)), QAccessible::Description), says);
    }

    void aLabelSaysWhatItShowsAsItChanges()
    {
        WindowRig rig;
        rig.load("$GPRMC,1\n");
        QVERIFY(rig.start());
        rig.tick();
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command4"), Qt::LeftButton);
        // Label3 makes its text from the event loop and is waited for. The state and speed labels
        // change within the click and are compared directly.
        QTRY_COMPARE(accessible(control<QLabel>(rig.form(), "Label3"), QAccessible::Description), QStringLiteral("$GPRMC,1"));
        QCOMPARE(accessible(control<QLabel>(rig.form(), "Label4"), QAccessible::Description), QStringLiteral("SERIAL TRANSFERINDO"));
        QCOMPARE(accessible(control<QLabel>(rig.form(), "Label7"), QAccessible::Description), QStringLiteral("4800bps"));
        // The transfer is running, so this press of the same button stops it.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        QCOMPARE(accessible(control<QLabel>(rig.form(), "Label4"), QAccessible::Description), QStringLiteral("SERIAL PARADA"));
    }

    // The port box's tooltip and description list the numbers as they are when the user
    // looks: on a hover or as the box takes the focus, not as they were at start.
    void thePortBoxDescribesTheNumbersNow_data()
    {
        QTest::addColumn<QString>("change"); // made to the devices after the window opened
        QTest::addColumn<QString>("look");
        QTest::addColumn<QStringList>("described"); // %1: the device directory

        const QString one = QStringLiteral("1 = %1/ttyUSB0");
        const QString two = QStringLiteral("2 = %1/ttyACM0");
        // Neither a change nor a look: the text has to be there from the start, before any hover
        // or focus.
        QTest::newRow("as at start") << "" << "" << QStringList{one};
        QTest::newRow("the only device gone, on a hover") << "remove ttyUSB0" << "hover"
                                                          << QStringList{QStringLiteral("Nenhuma porta serial foi encontrada.")};
        QTest::newRow("a device added, on a hover") << "add ttyACM0" << "hover" << QStringList{one, two};
        QTest::newRow("a device added, on the focus") << "add ttyACM0" << "focus" << QStringList{one, two};
    }
    void thePortBoxDescribesTheNumbersNow()
    {
        QFETCH(QString, change);
        QFETCH(QString, look);
        QFETCH(QStringList, described);

        WindowRig rig;
        auto *text2 = control<QLineEdit>(rig.form(), "Text2");
        // Holds the pseudo-terminal that the added link points to, so it has to live until the
        // checks are done.
        test::PtyDevice second;
        if (change == u"remove ttyUSB0")
            QVERIFY(QFile::remove(rig.dir().devPath() + QStringLiteral("/ttyUSB0")));
        else if (change == u"add ttyACM0")
            rig.dir().link(QStringLiteral("ttyACM0"), second.slavePath());
        // The look comes after the change to the devices, since the hover or the focus is what
        // makes the box list them again.
        if (look == u"hover") {
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), text2->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(text2, &hover);
        } else if (look == u"focus") {
            text2->setFocus();
            QTRY_VERIFY(text2->hasFocus());
        }
        // The lines are joined first, so one arg call fills in the directory for every %1 among
        // them.
        const QString expected = described.join(u'\n').arg(rig.dir().devPath());
        QCOMPARE(accessible(text2, QAccessible::Description), expected);
        QCOMPARE(tooltipRead(text2->toolTip()), expected);
    }

    // What an adapter says of itself is data in the tooltip too: never read as markup,
    // shown by name where it would break the line, one port a line.
    void thePortBoxShowsWhatAnAdapterSaysAsText_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << QByteArray("<b>x</b> <a href=\"http://x\">y</a> &lt;") << "<b>x</b> <a href=\"http://x\">y</a> &lt;";
        // If the LF went through, the product's name would add a line that reads like a third
        // port. Shown as <LF> it stays within the line of its own port.
        QTest::newRow("a port of its own") << QByteArray("Cabo\n3 = /dev/ttyUSB9") << "Cabo<LF>3 = /dev/ttyUSB9";
        QTest::newRow("a paragraph separator") << QByteArray("Cabo\xe2\x80\xa9<i>3</i>") << "Cabo<PS><i>3</i>";
        QTest::newRow("an escape sequence") << QByteArray("\x1b[31mCabo") << "<ESC>[31mCabo";
        // What an adapter says is cut to 64 characters, with "…" for the rest.
        QTest::newRow("300 characters") << QByteArray(300, 'C') << QString(64, u'C') + QChar(0x2026);
    }
    void thePortBoxShowsWhatAnAdapterSaysAsText()
    {
        QFETCH(QByteArray, product);
        QFETCH(QString, shown);

        WindowRig rig;
        auto *text2 = control<QLineEdit>(rig.form(), "Text2");
        // The adapter first: Qt guesses markup from a tooltip's first line.
        QVERIFY(QFile::remove(rig.dir().devPath() + QStringLiteral("/ttyUSB0")));
        rig.dir().plugUsb(QStringLiteral("ttyACM0"), QStringLiteral("1-2"), QStringLiteral("1-2:1.0"),
                          {{"idVendor", "1546"}, {"idProduct", "01a8"}, {"manufacturer", "Acme"}, {"product", product}});
        // A second port with no adapter data follows the first, which shows that the adapter's
        // text ends on its own line and moves nothing on the next.
        rig.dir().addNode(QStringLiteral("ttyACM1"));
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), text2->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(text2, &hover);

        // Both values go in with a single arg call, so a percent sign in the adapter's text could
        // not be taken for a placeholder.
        const QString expected = QStringLiteral("1 = %1/ttyACM0 (Acme %2)\n2 = %1/ttyACM1").arg(rig.dir().devPath(), shown);
        QCOMPARE(tooltipRead(text2->toolTip()), expected);
        QCOMPARE(accessible(text2, QAccessible::Description), expected);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The speed label starts out empty and each speed button writes its own speed there, so
        // its text tells which button was pressed, if any.
        QTest::addColumn<QString>("speed"); // empty: the key pressed nothing
        QTest::newRow("Return on 4800bps") << "Command4" << int(Qt::Key_Return) << int(Qt::NoModifier) << "4800bps";
        // The keypad's key is a key of its own and comes with the keypad modifier set, so code
        // that accepts a bare Return alone would miss it.
        QTest::newRow("keypad Enter on 9600bps") << "Command3" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                 << "9600bps";
        QTest::newRow("Space, as ever") << "Command4" << int(Qt::Key_Space) << int(Qt::NoModifier) << "4800bps";
        QTest::newRow("Ctrl+Return presses nothing") << "Command4" << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                                     << "";
        QTest::newRow("a letter presses nothing") << "Command4" << int(Qt::Key_A) << int(Qt::NoModifier) << "";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, speed);
        WindowRig rig;
        QVERIFY(QTest::qWaitForWindowActive(&rig.form()));
        auto *pressed = control<QPushButton>(rig.form(), qPrintable(button));
        pressed->setFocus();
        QTRY_VERIFY(pressed->hasFocus());
        QTest::keyClick(pressed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(control<QLabel>(rig.form(), "Label7")->text(), speed);
    }

    // A key held down repeats its press; TRANSFERIR takes the first alone, so a held
    // Enter starts the transfer once instead of starting and stopping it over and over.
    void aHeldEnterPressesOnce()
    {
        WindowRig rig;
        // The button is disabled until a file is loaded, and a disabled button takes no focus.
        rig.load("A\n");
        QVERIFY(QTest::qWaitForWindowActive(&rig.form()));
        auto *transfer = control<QPushButton>(rig.form(), "Command2");
        transfer->setFocus();
        QTRY_VERIFY(transfer->hasFocus());
        const QSignalSpy clicks(transfer, &QPushButton::clicked);
        for (int press = 0; press < 6; ++press) {
            // Imitates a held key as a run of press and release pairs. The first press is a real
            // one and the other five are marked as repeats; the releases are repeats too, except
            // the last, when the key is let go.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), press > 0);
            QApplication::sendEvent(transfer, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), press < 5);
            QApplication::sendEvent(transfer, &up);
        }
        QCOMPARE(clicks.count(), 1);
        // The caption offers to stop, so the transfer is running after the one click. An even
        // number of clicks would have ended with it stopped.
        QCOMPARE(transfer->text(), QStringLiteral("PARAR"));
    }

    // As the program starts: its own start installs Qt's texts in Portuguese.
    void qtsOwnTextsArePortuguese()
    {
        // Checked first, so that a machine without the translation file fails with the package to
        // install and not with a puzzling menu text.
        QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pt_BR.qm"),
                 "Qt's Portuguese texts are missing: install qt6-translations-l10n");
        Program program;
        // The caller owns the menu. Declared after the program, it is destroyed before the text
        // box it was made for.
        const std::unique_ptr<QMenu> menu(control<QLineEdit>(program.window(), "Text1")->createStandardContextMenu());
        QStringList items;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                items.append(action->text().remove(u'&').section(u'\t', 0, 0));
        QVERIFY2(items.contains(QStringLiteral("Copiar")) && items.contains(QStringLiteral("Colar")),
                 qPrintable(items.join(u", ")));
        QVERIFY2(!items.contains(QStringLiteral("Copy")), qPrintable(items.join(u", ")));
        // The box is not shown; its standard button already has its translated text when it is
        // created.
        QCOMPARE(QMessageBox(QMessageBox::NoIcon, {}, {}, QMessageBox::Cancel).button(QMessageBox::Cancel)->text(),
                 QStringLiteral("Cancelar"));
    }
};

// Makes the QApplication that widgets need and runs the slots. The include after it brings in the
// meta-object code, which a class with Q_OBJECT declared in a source file needs there.
QTEST_MAIN(TestLook)
#include "tst_look.moc"
