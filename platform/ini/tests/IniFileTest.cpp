#include <QtTest>

class IniFileTest : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
