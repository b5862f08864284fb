#include "cDaskrel.h"

class cDaskrel::Private
{
};

cDaskrel::cDaskrel(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

cDaskrel::~cDaskrel() = default;

qint32 cDaskrel::DatabaseExist(const QString &Server, const QString &, const QString &, const QString &)
{
    Q_EMIT daskrelError(0, QString(),
                        QStringLiteral("OpenConnection: Verbindeung zu Server ") + Server
                            + QStringLiteral(" konnte nciht hergestellt werden"),
                        QString());
    return ConnectionFailed;
}

qint32 cDaskrel::UpdateDatabase(const QString &Server, const QString &, const QString &, const QString &,
                                const QString &)
{
    Q_EMIT daskrelError(0, QString(),
                        QStringLiteral("OpenConnection: Verbindeung zu Server ") + Server
                            + QStringLiteral(" konnte nciht hergestellt werden"),
                        QString());
    return ConnectionFailed;
}
