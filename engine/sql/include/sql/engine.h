// The SQL engine over a directory of DBF tables.
//
//   auto conn = Connection::Open("/data/firma", Settings{});      // directory and session settings
//   auto rs = (*conn)->Execute("select * from clientes");       // runs the whole statement once
//   rs->columns(); rs->row_count(); rs->row(i);                  // a cursor over the computed rows
//
// A statement is parsed, bound, planned and run to completion inside Execute; its rows are then held
// by the ResultSet, so moving to the first and then the last row costs nothing more. Errors in the SQL
// text carry their position as "line L, column C: ..." at the start of the message.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "sql/block_cache.h"
#include "sql/table_source.h"
#include "sql/value.h"

namespace pendrel::sql {

struct Settings {
  // How text compared with a date is read: letters d, m, y (any case), e.g. "dd/MM/yyyy", "m/d/yyyy".
  std::string date_format = "dd/MM/yyyy";
  bool show_deleted = false;  // false: rows flagged deleted are invisible to every statement
  // Code page of tables that carry no code-page mark: the OEM one when oem_translate, else the ANSI one.
  // A table's own mark always wins.
  bool oem_translate = true;
  int oem_code_page = 850;
  int ansi_code_page = 1252;
};

struct ColumnInfo {
  std::string name;
  SqlType type;
  char dbf_type = 'C';  // C N F D L: the nearest stored field type
  int width = 0;
  int decimals = 0;
};

// The values of one result row, in column order.
struct RowView {
  const Value* p;
  size_t n;
  size_t size() const { return n; }
  const Value& operator[](size_t i) const { return p[i]; }
  const Value* begin() const { return p; }
  const Value* end() const { return p + n; }
};

class ResultSet {
 public:
  const std::vector<ColumnInfo>& columns() const { return columns_; }
  int64_t row_count() const { return rows_; }
  // Row i, 0-based; i must be below row_count(). Text values stay valid while the ResultSet lives.
  RowView row(int64_t i) const {
    if (!sorted_.empty()) return {sorted_[static_cast<size_t>(i)], width_};
    return {values_.data() + static_cast<size_t>(i) * width_, width_};
  }
  // Copies up to n rows starting at `first` into out; returns how many (0 past the end).
  int64_t Fetch(int64_t first, int64_t n, std::vector<Row>* out) const;

 private:
  friend class Connection;
  std::vector<ColumnInfo> columns_;
  std::vector<Value, CachedAllocator<Value>> values_;  // width_ values per row
  // A sorted result keeps the sort's rows where they are: row i starts at sorted_[i].
  std::vector<const Value*, CachedAllocator<const Value*>> sorted_;
  std::shared_ptr<void> sorted_rows_;  // owns the values sorted_ points at
  size_t width_ = 0;
  int64_t rows_ = 0;
  std::shared_ptr<void> keep_;  // the arena and mapped tables that text values point into
};

class Connection {
 public:
  // Opens a session on a directory of .dbf files. A directory typed with blanks around it is found
  // when the text as typed does not name one.
  static Result<std::unique_ptr<Connection>> Open(const std::string& directory, const Settings& settings);
  static Result<std::unique_ptr<Connection>> Open(std::unique_ptr<Catalog> catalog, const Settings& settings);

  // Parses, plans and runs one SELECT (or EXPLAIN SELECT, which returns the plan as rows of text).
  Result<std::unique_ptr<ResultSet>> Execute(std::string_view sql);

  // Plans a statement and returns the plan tree as text without running it.
  Result<std::string> Explain(std::string_view sql);

  // Asks the running statement to stop; safe from any thread. Execute then fails with
  // "statement cancelled". The flag is cleared when the next statement starts.
  void Cancel() { cancel_.store(true); }

  const Settings& settings() const { return settings_; }

 private:
  Connection(std::unique_ptr<Catalog> catalog, const Settings& settings)
      : catalog_(std::move(catalog)), settings_(settings) {}
  std::unique_ptr<Catalog> catalog_;
  Settings settings_;
  std::atomic<bool> cancel_{false};
};

// Reads "line L, column C:" from the start of an error message; false when it has none.
bool ErrorPosition(const Status& status, int* line, int* col);

}  // namespace pendrel::sql
