#include "UnattendedRun.h"

#include <ScriptedPrompts.h>
#include <Startup.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

UnattendedRun::UnattendedRun()
{
    if (qEnvironmentVariable("TABULO_UNATTENDED") != QLatin1String("1"))
        return;
    m_prompts = std::make_unique<ScriptedPrompts>();
    modGeneral::setOptionsDialogRunner([] {});
    // Runs once the event loop does: the main window is shown by then.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget *window = modGeneral::mainWindow())
            window->close();
    });
}

UnattendedRun::~UnattendedRun()
{
    if (!m_prompts)
        return;
    for (const ScriptedPrompts::Prompt &prompt : m_prompts->prompts())
        std::fprintf(stderr, "Meldung [%s]: %s\n", qUtf8Printable(prompt.title), qUtf8Printable(prompt.text));
}
