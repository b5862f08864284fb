/*
 * Runs a program through QProcess, blocks until it ends, and tells a failed start apart from a
 * crash and a normal exit code.
 */
#include "CShell.h"

#include <QProcess>

CShell::Outcome CShell::RunAndWait(
    const QString &program, const std::function<void()> &whileWaiting, const std::function<void()> &beforeStart)
{
    Outcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (beforeStart)
        process.setChildProcessModifier(beforeStart);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.error = process.errorString();
        return outcome;
    }
    outcome.started = true;
    if (whileWaiting) {
        // waitForFinished also returns false for a process that has already ended, so the state is
        // tested first to end the loop.
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(20))
            whileWaiting();
    } else {
        process.waitForFinished(-1);
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}
