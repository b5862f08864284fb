#include <QtTest>

class LegacyRuntimeTest : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(LegacyRuntimeTest)
#include "LegacyRuntimeTest.moc"
