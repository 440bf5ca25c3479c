#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace quarvel::test {

// A control of the window found by its object name ("Command2", "Label3", ...), the way
// any Qt tool finds it; a missing or mistyped name stops the test at once.
template<typename T>
T *control(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the window has no control named %s of the expected type", name);
    return found;
}

} // namespace quarvel::test
