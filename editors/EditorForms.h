#pragma once

#include "EditorDescription.h"

#include <QStringList>

/** The descriptions of the record editors, by form name. */
class EditorForms
{
public:
    /** The description of a form, or nullptr when the program has no such editor. */
    static const EditorDescription *find(const QString &form);
    /** Every form with a description. */
    static QStringList names();
};
