#pragma once

#include "serial/portdirectory.h"

#include <QHash>
#include <QMessageBox>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QLabel;
class QTimer;

namespace quarvel {

class BytesLabel;
class Desktop;
class Error;
class LineList;
class Module1;
class MSComm;
class Shape;

// The program's one window. It owns its controls, the line store (the hidden List1)
// and the shared state Module1, each a child found by its name. Everything the program
// does happens in the six handlers below, each run to its end on the user-interface
// thread.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    // Tests name the device directory the port numbers run over, and a stand-in for
    // the message boxes and the end of the program.
    Form1(PortDirectory ports, Desktop *desktop, QWidget *parent = nullptr);
    ~Form1() override;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void MSComm1_OnComm();
    void Timer1_Timer();

private:
    using Handler = void (Form1::*)();

    // The window's making, row by row from the top as the layout gives it.
    void shapeTheWindow();
    void makeTheTransferRow();
    void makeTheReceivedRow();
    void makeThePortAndSpeedRow(const PortDirectory &ports);
    void makeTheFileRow();
    void makeTheHiddenParts(PortDirectory ports);
    void orderTheFocus();
    void routeTheEvents();

    // Runs a handler for an event; a failure that leaves it is shown to the user, and
    // what the handler had done stays in place.
    void deliver(Handler handler);
    void stopTransfer();
    void chooseSpeed(qint32 bitsPerSecond);
    // A box with the application title, an OK button and the window's look, which
    // deletes itself once closed.
    QMessageBox *makeBox(QMessageBox::Icon icon, const QString &text);
    // Shows a box over the window without waiting for it. While the box of a cause is
    // open, a new message of that cause replaces its text instead of stacking a second.
    void showBox(int cause, QMessageBox::Icon icon, const QString &text);
    void showFailedStart(const Error &error);

    std::unique_ptr<Desktop> m_ownDesktop;
    Desktop *m_desktop = nullptr;
    // Set once a failed start has begun to end the program: no further event is handled.
    bool m_ending = false;
    // The boxes on show, by cause: an error's number, the slow-device event, or 0 for
    // the notices of a load. A box leaves at its closing and deletes itself.
    QHash<int, QMessageBox *> m_openBoxes;

    Shape *m_shape1 = nullptr;
    QLabel *m_label4 = nullptr;
    BytesLabel *m_label3 = nullptr;
    BytesLabel *m_label1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QPushButton *m_command3 = nullptr;
    QPushButton *m_command4 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QLabel *m_label7 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    LineList *m_list1 = nullptr;
    QTimer *m_timer1 = nullptr;
    MSComm *m_mscomm1 = nullptr;
    Module1 *m_module1 = nullptr;
};

} // namespace quarvel
