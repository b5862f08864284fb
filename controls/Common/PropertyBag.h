#pragma once

#include "PelliconExport.h"

#include <QString>
#include <QVariantMap>

/**
 * The store in which a host keeps the design-time properties of its controls, under each
 * property's own name. A value equal to its default is not written, so a missing name always
 * reads as the default.
 */
class PELLICON_EXPORT PropertyBag
{
public:
    PropertyBag() = default;
    explicit PropertyBag(const QVariantMap &values);

    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const;
    /** Stores the value, or drops the name when the value equals the default. */
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue = QVariant());

    bool contains(const QString &name) const;
    QVariantMap values() const;

private:
    QVariantMap m_values;
};
