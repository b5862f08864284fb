#include "CShell.h"

#include <QProcess>

CShell::Outcome CShell::RunAndWait(
    const QString &program, const std::function<void()> &whileWaiting, const std::function<void(qint64)> &started)
{
    Outcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.error = process.errorString();
        return outcome;
    }
    outcome.started = true;
    if (started)
        started(process.processId());
    if (whileWaiting) {
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(20))
            whileWaiting();
    } else {
        process.waitForFinished(-1);
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}
