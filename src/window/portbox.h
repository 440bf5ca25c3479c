#pragma once

#include "serial/portdirectory.h"

#include <QLineEdit>

namespace quarvel {

// The port-number box. Its tooltip lists which device each number names right now,
// read when the tooltip is about to show.
class PortBox : public QLineEdit
{
    Q_OBJECT

public:
    PortBox(PortDirectory ports, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    PortDirectory m_ports;
};

} // namespace quarvel
