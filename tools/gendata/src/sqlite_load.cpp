/*
 * Copies in-memory tables into an SQLite database inside a single BEGIN/COMMIT transaction. For
 * each table it builds a CREATE TABLE statement and a matching INSERT with one ? placeholder per
 * field, prepares the INSERT once, then binds and steps it for every row not marked deleted,
 * resetting it between rows. Column types come from the field spec: types C, D and L become TEXT,
 * fields with decimals REAL, all others INTEGER. Any failure returns a status carrying the sqlite
 * error message.
 */
#include "gendata/sqlite_load.h"

#include <string>

namespace pendrel::gendata {
namespace {

bool IsText(const FieldSpec& f) { return f.type == 'C' || f.type == 'D' || f.type == 'L'; }

Status Failed(sqlite3* db, const std::string& what) {
  return Status::Internal("sqlite: " + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

Status LoadIntoSqlite(const std::vector<TableData>& tables, sqlite3* db) {
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Failed(db, "BEGIN");
  for (const auto& t : tables) {
    std::string ddl = "CREATE TABLE " + t.name + " (", ins = "INSERT INTO " + t.name + " VALUES (";
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const auto& f = t.fields[i];
      const char* type = IsText(f) ? "TEXT" : f.decimals > 0 ? "REAL" : "INTEGER";
      ddl += (i ? ", " : "") + f.name + " " + type;
      ins += i ? ", ?" : "?";
    }
    if (sqlite3_exec(db, (ddl + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return Failed(db, ddl);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (ins + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) return Failed(db, ins);
    for (size_t r = 0; r < t.rows.size(); ++r) {
      // Rows flagged in t.deleted are skipped, so deleted needs an entry for every row index.
      if (t.deleted[r]) continue;
      for (size_t i = 0; i < t.fields.size(); ++i) {
        const auto& f = t.fields[i];
        const auto& v = t.rows[r][i];
        int col = static_cast<int>(i + 1);
        // A missing value binds NULL, while an empty numeric string binds 0; SQLITE_TRANSIENT
        // makes SQLite copy the text.
        if (!v) sqlite3_bind_null(st, col);
        else if (IsText(f)) sqlite3_bind_text(st, col, v->c_str(), -1, SQLITE_TRANSIENT);
        else if (f.decimals > 0) sqlite3_bind_double(st, col, v->empty() ? 0 : std::stod(*v));
        else sqlite3_bind_int64(st, col, v->empty() ? 0 : std::stoll(*v));
      }
      if (sqlite3_step(st) != SQLITE_DONE) {
        // The message is read before finalize so it reports the failed step.
        Status st_fail = Failed(db, "insert into " + t.name);
        sqlite3_finalize(st);
        return st_fail;
      }
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Failed(db, "COMMIT");
  return Status::Ok();
}

}  // namespace pendrel::gendata
