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
    // Never read as markup: the makers' strings in it are data. One port a line, none
    // wrapped, however long.
    setToolTip(QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(ports.toHtmlEscaped()));
    setAccessibleDescription(ports);
}

} // namespace quarvel
