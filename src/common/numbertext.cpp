#include "common/numbertext.h"

#include <QLocale>
#include <QString>

namespace quarvel {

QString countText(qint64 count)
{
    static const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);
    return kBrazil.toString(count);
}

} // namespace quarvel
