#pragma once

#include "cExecute.h"

#include <cDaskrel.h>
#include <cDownLoad.h>

#include <QHash>
#include <QPointer>

#include <memory>

class cExecute::Private
{
public:
    QPointer<cDownLoad> downLoader;
    std::unique_ptr<cDaskrel> wm;
    QList<Update> pending;
    /** Per program, the path of the description on the server that DataDownload fetched. */
    QHash<QString, QString> servedDescriptions;
    quint64 nextId = 1;
    bool databaseFailed = false;
    bool serverUnreachable = false;
    bool descriptionFailed = false;
    bool readFailed = false;
    bool stopRequested = false;
    /** While a database script runs: the script as the server names it and its local copy, and what the
     *  maintenance component told of its failure (where and why). */
    QString runningScript;
    QString runningCopy;
    QString scriptFailure;
};
