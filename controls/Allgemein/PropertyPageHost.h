#pragma once

#include "PelliconExport.h"

#include <QList>

class QObject;

/** What a property page needs of the tool that shows it: the controls being edited and where to report pending changes.
 */
class PELLICON_EXPORT PropertyPageHost
{
public:
    virtual ~PropertyPageHost();

    /** The selected controls; the page edits only the first. */
    virtual QList<QObject *> SelectedControls() const = 0;
    /** The page has (or no longer has) changes for Apply to write. */
    virtual void setChanged(bool changed) = 0;
};
