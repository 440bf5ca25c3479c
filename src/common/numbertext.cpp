/*
 * Words numbers and lists for Brazilian readers, whatever the system's locale.
 */
#include "common/numbertext.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quarvel {

QString countText(qint64 count)
{
    static const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);
    return kBrazil.toString(count);
}

QString alternativesText(const QStringList &choices)
{
    // A single choice comes back alone and an empty list gives an empty string; last() below needs
    // an element.
    if (choices.size() < 2)
        return choices.join(QString());
    return choices.first(choices.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" ou ") + choices.last();
}

} // namespace quarvel
