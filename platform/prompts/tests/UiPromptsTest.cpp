#include <QtTest>

class UiPromptsTest : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(UiPromptsTest)
#include "UiPromptsTest.moc"
