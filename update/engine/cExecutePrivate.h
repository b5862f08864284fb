#pragma once

#include "cExecute.h"

#include <cDaskrel.h>
#include <cDownLoad.h>

#include <QPointer>

#include <memory>

class cExecute::Private
{
public:
    QPointer<cDownLoad> downLoader;
    std::unique_ptr<cDaskrel> wm;
    QList<Update> pending;
    quint64 nextId = 1;
    bool databaseFailed = false;
    bool serverUnreachable = false;
    bool descriptionFailed = false;
    bool readFailed = false;
    bool stopRequested = false;
};
