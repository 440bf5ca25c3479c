/*
 * Paints a black outline around the fill and asks for a repaint when the colour changes.
 */
#include "shape.h"

#include "window/colours.h"

#include <QPainter>

namespace quarvel {

Shape::Shape(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Shape::setFillColour(int bgr)
{
    if (bgr == m_fillColour)
        return;
    m_fillColour = bgr;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(fromBgr(m_fillColour));
    // A one-pixel outline reaches one past the rectangle's width and height, so both shrink by 1
    // to keep it inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace quarvel
