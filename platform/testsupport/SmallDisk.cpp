/*
 * Mounts a tmpfs of the given size over a temporary folder, lists or write-protects it on request,
 * and unmounts it when the object goes.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

SmallDisk::SmallDisk(const QString &size)
{
    m_mounted = m_dir.isValid()
        && QProcess::execute(QStringLiteral("mount"),
               { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=") + size,
                   QStringLiteral("tmpfs"), m_dir.path() })
            == 0;
}

SmallDisk::~SmallDisk()
{
    // The lazy unmount (-l) detaches the folder even while a file on it is open. It runs before
    // m_dir's own destructor, which removes the folder.
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_dir.path() });
}

QStringList SmallDisk::entries() const
{
    QStringList found;
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(m_dir.path());
    while (it.hasNext())
        found << base.relativeFilePath(it.next());
    // The iterator promises no order; sorted, the list can be compared with an expected one.
    found.sort();
    return found;
}

bool SmallDisk::makeReadOnly() const
{
    // A read-only bind remount also works in a user and mount namespace, where a plain remount is refused.
    return QProcess::execute(
               QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), m_dir.path() })
        == 0;
}
