#pragma once

namespace Db {

/** The two engines Tabulo's data can live in. */
enum class Engine { None, Sqlite, Postgres };

} // namespace Db
