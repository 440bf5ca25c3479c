#pragma once

#include "replay/linestore.h"
#include "serial/portdirectory.h"
#include "window/module1.h"

#include <QMessageBox>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quarvel {

class Desktop;
class MSComm;
class Shape;

// The program's one window. It owns its controls and the line store; everything the
// program does happens in the six handlers below, each run to its end on the
// user-interface thread.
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

    QLineEdit *Text1() const { return m_text1; }
    QLineEdit *Text2() const { return m_text2; }
    QPushButton *Command1() const { return m_command1; }
    QPushButton *Command2() const { return m_command2; }
    QPushButton *Command3() const { return m_command3; }
    QPushButton *Command4() const { return m_command4; }
    QLabel *Label1() const { return m_label1; }
    QLabel *Label3() const { return m_label3; }
    QLabel *Label4() const { return m_label4; }
    QLabel *Label5() const { return m_label5; }
    QLabel *Label6() const { return m_label6; }
    QLabel *Label7() const { return m_label7; }
    Shape *Shape1() const { return m_shape1; }
    const LineStore &List1() const { return m_list1; }
    QTimer *Timer1() const { return m_timer1; }
    MSComm *MSComm1() const { return m_mscomm1; }
    const Module1 &module1() const { return m_module1; }

private:
    using Handler = void (Form1::*)();

    // Runs a handler for an event; a failure that leaves it is shown to the user once,
    // and what the handler had done stays in place.
    void deliver(Handler handler);
    void stopTransfer();
    void chooseSpeed(const QString &settings, const QString &caption);
    void showMessage(QMessageBox::Icon icon, const QString &text);

    std::unique_ptr<Desktop> m_ownDesktop;
    Desktop *m_desktop = nullptr;
    // Set once a failed start has begun to end the program: no further event is handled.
    bool m_ending = false;

    Shape *m_shape1 = nullptr;
    QLabel *m_label4 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label6 = nullptr;
    QLabel *m_label1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QPushButton *m_command3 = nullptr;
    QPushButton *m_command4 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label7 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    LineStore m_list1;
    QTimer *m_timer1 = nullptr;
    MSComm *m_mscomm1 = nullptr;
    Module1 m_module1;
};

} // namespace quarvel
