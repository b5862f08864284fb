/*
 * Keeps named values in a map where a missing name stands for its default, so a reader must pass
 * the same default as the writer.
 */
#include "PropertyBag.h"

PropertyBag::PropertyBag(const QVariantMap &values)
    : m_values(values)
{
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    return m_values.value(name, defaultValue);
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    // Removing matters: an older value left under the name would be read instead of the default.
    if (value == defaultValue)
        m_values.remove(name);
    else
        m_values.insert(name, value);
}

bool PropertyBag::contains(const QString &name) const
{
    return m_values.contains(name);
}

QVariantMap PropertyBag::values() const
{
    return m_values;
}
