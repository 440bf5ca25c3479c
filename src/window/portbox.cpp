#include "portbox.h"

#include <QEvent>

#include <utility>

namespace quarvel {

PortBox::PortBox(PortDirectory ports, QWidget *parent)
    : QLineEdit(parent)
    , m_ports(std::move(ports))
{
}

bool PortBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        setToolTip(m_ports.describe());
    return QLineEdit::event(event);
}

} // namespace quarvel
