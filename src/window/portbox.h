#pragma once

#include "serial/portdirectory.h"

#include <QLineEdit>

namespace quarvel {

// The port-number box. Its tooltip, which is also its accessible description, lists
// which device each number names right now: read again when the tooltip is about to
// show and whenever the box takes the focus, where a screen reader reads it. The
// tooltip is the list as plain text, whatever the devices call themselves.
class PortBox : public QLineEdit
{
    Q_OBJECT

public:
    PortBox(PortDirectory ports, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    void describePorts();

    PortDirectory m_ports;
};

} // namespace quarvel
