#pragma once

#include "Engine.h"
#include "Translation.h"

#include <QString>

namespace Db {

class Catalog;

/**
 * The reading of an update script's statements, written for SQL Server: the text of one statement in,
 * the statement the engine runs out, or a German refusal (DbError) that names the part not carried,
 * before anything is changed. The program's own statements never pass through it.
 */
namespace ScriptReader {

Translation read(const QString &sql, Engine engine, const Catalog &catalog);

} // namespace ScriptReader

} // namespace Db
