// Loads generated tables into an SQLite database, for comparing our engine with SQLite on the same rows.
// Character, date and logical fields become TEXT, numbers with decimals REAL, other numbers INTEGER;
// deleted rows are left out, as our engine hides them by default.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "common/status.h"
#include "gendata/gendata.h"

namespace pendrel::gendata {

// Creates one table per generated table and inserts its rows, in one transaction. Any SQLite failure
// is returned with SQLite's message.
Status LoadIntoSqlite(const std::vector<TableData>& tables, sqlite3* db);

}  // namespace pendrel::gendata
