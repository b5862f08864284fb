#pragma once

#include <QString>
#include <QTemporaryDir>

/** A small file system of its own (tmpfs), mounted while the object lives, for tests that fill a disk.
 *  Needs the rights to mount; a test that gets no mount skips. */
class SmallDisk
{
public:
    /** size as mount takes it: "1m", "700k" … */
    explicit SmallDisk(const QString &size);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    /** Every entry on the disk, hidden ones included, for checking that nothing half-made was left. */
    QStringList entries() const;
    bool makeReadOnly() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
