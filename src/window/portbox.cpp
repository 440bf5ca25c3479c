/*
 * Keeps the tooltip and accessible description current by rebuilding both at construction and just
 * before the events that show them.
 */
#include "portbox.h"

#include <QEvent>

#include <utility>

namespace quarvel {

PortBox::PortBox(PortDirectory ports, QWidget *parent)
    : QLineEdit(parent)
    , m_ports(std::move(ports))
{
    describePorts();
}

bool PortBox::event(QEvent *event)
{
    // This must come before the base class, which shows the tooltip text already stored.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::FocusIn)
        describePorts();
    return QLineEdit::event(event);
}

void PortBox::describePorts()
{
    const QString ports = m_ports.describe();
    setToolTip(ports);
    setAccessibleDescription(ports);
}

} // namespace quarvel
