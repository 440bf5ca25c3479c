#pragma once

#include "replay/linestore.h"

#include <QObject>

namespace quarvel {

// The hidden list List1: the line store as a part of the window, found by name like
// the controls. It has nothing to draw, so it is no widget.
class LineList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    LineStore &store() { return m_store; }
    const LineStore &store() const { return m_store; }

private:
    LineStore m_store;
};

} // namespace quarvel
