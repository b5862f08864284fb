/*
 * Keeps typed values in one hash of hashes held for the whole process. Writers end in setValue and
 * readers build their keys the same way, so spelling differences in case or slashes reach the same
 * entry.
 */
#include "Registry.h"

#include <QHash>

namespace {

using ValueMap = QHash<QString, Registry::Value>;

QHash<QString, ValueMap> &store()
{
    static QHash<QString, ValueMap> keys;
    return keys;
}

// Example: root 0x80000001 with "Software/Test/" gives "80000001:software\test".
QString keyId(quint32 root, const QString &keyName)
{
    QString name = keyName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    return QString::number(root, 16) + QLatin1Char(':') + name.toCaseFolded();
}

} // namespace

bool Registry::keyExists(quint32 root, const QString &keyName)
{
    return store().contains(keyId(root, keyName));
}

std::optional<Registry::Value> Registry::queryValue(quint32 root, const QString &keyName, const QString &valueName)
{
    const auto key = store().constFind(keyId(root, keyName));
    if (key == store().constEnd())
        return std::nullopt;
    const auto value = key->constFind(valueName.toCaseFolded());
    if (value == key->constEnd())
        return std::nullopt;
    return *value;
}

void Registry::setValue(quint32 root, const QString &keyName, const QString &valueName, const Value &value)
{
    // The first value written creates the key; parent keys are not created, so keyExists stays
    // false for them.
    store()[keyId(root, keyName)].insert(valueName.toCaseFolded(), value);
}

void Registry::setString(quint32 root, const QString &keyName, const QString &valueName, const QString &text)
{
    setValue(root, keyName, valueName, {REG_SZ, text.toUtf8() + '\0'});
}

void Registry::setDword(quint32 root, const QString &keyName, const QString &valueName, quint32 number)
{
    QByteArray bytes;
    // Lowest byte first: 258 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((number >> (8 * i)) & 0xFF));
    setValue(root, keyName, valueName, {REG_DWORD, bytes});
}

void Registry::clear()
{
    store().clear();
}
