#pragma once

#include <QByteArray>
#include <QString>

namespace quarvel {

// Between two fields of the status line.
inline const QString kStatusFieldSeparator = QStringLiteral(" · ");

// Where the replay tells what happens as it plays: the bytes the far sides send back,
// notices for the user, and a status line of fields joined by kStatusFieldSeparator.
class ReplayReport
{
public:
    virtual ~ReplayReport() = default;

    virtual void copyReceived(const QByteArray &bytes) = 0;
    virtual void message(const QString &text) = 0;
    // Whether a status line is shown at all, so that none is made for nobody.
    virtual bool showsStatus() const = 0;
    virtual void setStatus(const QString &text) = 0;
};

} // namespace quarvel
