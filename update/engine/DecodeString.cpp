#include "DecodeString.h"

#include <qvWinSock.h>

QString DecodeString(const QString &Text, const QString &Key, bool *ok)
{
    if (ok)
        *ok = true;
    if (Key.isEmpty())
        return Text;
    // Every character scrambles to as many hex digits as the key number has decimal digits.
    const qsizetype width = qvWinSock::ScrambleSetting(QStringLiteral("A"), Key).size();
    if (width == 0) {
        if (ok)
            *ok = false;
        return QString();
    }
    return qvWinSock::UnscrambleSetting(Text.left(Text.size() - Text.size() % width), Key, ok);
}
