#include <QtTest>

class PlatformFoldersTest : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(PlatformFoldersTest)
#include "PlatformFoldersTest.moc"
