// The SQL entry points: thin wrappers that check their arguments, call the engine and turn its Status
// (or any escaping exception) into a status code and the thread's error text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "capi/sql.h"
#include "capi_error.h"
#include "sql/engine.h"

// The opaque handle given to C callers. It owns the engine connection, and pd_sql_disconnect ends
// that connection by deleting the handle.
struct pd_sql_connection {
  std::unique_ptr<pendrel::sql::Connection> conn;
};

// Column names and texts handed out by pd_sql_column_info and pd_sql_fetch point into this result
// set, so they last until pd_sql_close.
struct pd_sql_result {
  std::unique_ptr<pendrel::sql::ResultSet> rs;  // texts handed out point into its rows
};

namespace {

using pendrel::Status;
using pendrel::capi::Fail;
using pendrel::capi::Guard;

// Reads a number after an optional CP prefix in either letter case. "CP850" and "cp850" give 850
// and "1252" gives 1252. NULL, "" or a name with no positive number after the prefix, such as
// "CP", gives fallback.
int CodePageNumber(const char* name, int fallback) {
  if (name == nullptr || *name == '\0') return fallback;
  const char* p = name;
  if ((p[0] == 'C' || p[0] == 'c') && (p[1] == 'P' || p[1] == 'p')) p += 2;
  int n = std::atoi(p);
  return n > 0 ? n : fallback;
}

}  // namespace

extern "C" {

PD_API int pd_sql_connect(const char* directory, const pd_sql_settings* settings, pd_sql_connection** out) {
  // Checked before Guard, and out comes first because it is cleared on the next line.
  if (out == nullptr || directory == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_connect: NULL argument");
  *out = nullptr;
  return Guard([&]() -> Status {
    pendrel::sql::Settings s;
    if (settings != nullptr) {
      // An empty date_format counts as none and leaves the Settings default in place.
      if (settings->date_format != nullptr && *settings->date_format != '\0') s.date_format = settings->date_format;
      s.show_deleted = settings->show_deleted != 0;
      s.oem_translate = settings->oem_translate != 0;
      // The 850 and 1252 fallbacks apply only when a settings struct is passed. With settings
      // NULL, every member of Settings keeps its constructed value.
      s.oem_code_page = CodePageNumber(settings->oem_codepage, 850);
      s.ansi_code_page = CodePageNumber(settings->ansi_codepage, 1252);
    }
    auto conn = pendrel::sql::Connection::Open(directory, s);
    if (!conn.ok()) return conn.status();
    // The handle is made only after Open succeeded, so on any failure *out stays the nullptr set
    // above.
    auto* h = new pd_sql_connection;
    h->conn = std::move(*conn);
    *out = h;
    return Status::Ok();
  });
}

PD_API void pd_sql_disconnect(pd_sql_connection* conn) { delete conn; }

PD_API int pd_sql_execute(pd_sql_connection* conn, const char* sql, pd_sql_result** out) {
  if (out == nullptr || conn == nullptr || sql == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_execute: NULL argument");
  *out = nullptr;
  return Guard([&]() -> Status {
    // The whole statement runs inside this call, and the result handle is built only after it
    // succeeds.
    auto rs = conn->conn->Execute(sql);
    if (!rs.ok()) return rs.status();
    auto* h = new pd_sql_result;
    h->rs = std::move(*rs);
    *out = h;
    return Status::Ok();
  });
}

PD_API int pd_sql_cancel(pd_sql_connection* conn) {
  if (conn == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_cancel: NULL connection");
  // Runs without Guard and leaves the calling thread's last error as it was.
  conn->conn->Cancel();
  return PD_OK;
}

PD_API int pd_sql_error_position(int* line, int* column) {
  int l = 0, c = 0;
  // Rebuilds a Status from the stored text and lets ErrorPosition read the position from it. Any
  // failure code qualifies, and when ErrorPosition finds no position both numbers are 0. Nothing
  // is recorded, so the call can be repeated.
  if (pd_last_error_code() != PD_OK) {
    try {
      Status st = Status::InvalidInput(pd_last_error());
      if (!pendrel::sql::ErrorPosition(st, &l, &c)) l = c = 0;
    } catch (...) {
      l = c = 0;
    }
  }
  if (line) *line = l;
  if (column) *column = c;
  return PD_OK;
}

PD_API int pd_sql_column_count(const pd_sql_result* result, int* count) {
  if (result == nullptr || count == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_column_count: NULL argument");
  *count = static_cast<int>(result->rs->columns().size());
  // Reporting Ok clears a failure left by an earlier call, so pd_last_error describes this call.
  return pendrel::capi::Report(Status::Ok());
}

PD_API int pd_sql_column_info(const pd_sql_result* result, int index, pd_sql_column* out) {
  if (result == nullptr || out == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_column_info: NULL argument");
  const auto& cols = result->rs->columns();
  if (index < 0 || index >= static_cast<int>(cols.size()))
    return Fail(PD_ERR_INVALID, "pd_sql_column_info: no column " + std::to_string(index));
  const auto& c = cols[static_cast<size_t>(index)];
  out->name = c.name.c_str();
  out->type = c.dbf_type;
  out->width = c.width;
  out->decimals = c.decimals;
  return pendrel::capi::Report(Status::Ok());
}

PD_API int pd_sql_row_count(const pd_sql_result* result, int64_t* count) {
  if (result == nullptr || count == nullptr) return Fail(PD_ERR_INVALID, "pd_sql_row_count: NULL argument");
  *count = result->rs->row_count();
  return pendrel::capi::Report(Status::Ok());
}

PD_API int pd_sql_fetch(const pd_sql_result* result, int64_t first_row, int max_rows, pd_sql_value* values,
                        int* fetched) {
  // values may be NULL only when max_rows is 0, which fetches nothing.
  if (result == nullptr || fetched == nullptr || (values == nullptr && max_rows > 0))
    return Fail(PD_ERR_INVALID, "pd_sql_fetch: NULL argument");
  if (first_row < 0 || max_rows < 0) return Fail(PD_ERR_INVALID, "pd_sql_fetch: negative row or count");
  *fetched = 0;
  return Guard([&]() -> Status {
    const auto& rs = *result->rs;
    const size_t ncol = rs.columns().size();
    // end stops at the last row. With 10 rows, first_row 8 and max_rows 5 give end 10 and two
    // rows. first_row 12 also gives end 10, so the loop never runs and *fetched is 0.
    int64_t end = std::min<int64_t>(rs.row_count(), first_row + max_rows);
    int n = 0;
    for (int64_t r = first_row; r < end; ++r, ++n) {
      const auto& row = rs.row(r);
      for (size_t c = 0; c < ncol; ++c) {
        // Values are laid out row after row: with 3 columns, row n=1 column c=2 lands at 1*3+2 =
        // 5.
        pd_sql_value& v = values[static_cast<size_t>(n) * ncol + c];
        // Zeroing first leaves every member that a kind does not set at 0 or NULL.
        std::memset(&v, 0, sizeof v);
        const auto& x = row[c];
        switch (x.kind) {
          case pendrel::sql::Kind::kNull: v.type = PD_SQL_NULL; break;
          case pendrel::sql::Kind::kText:
            v.type = PD_SQL_TEXT;
            v.text = x.p;
            v.text_len = x.len;
            break;
          case pendrel::sql::Kind::kDecimal:
            v.type = PD_SQL_NUMERIC;
            v.number = x.i;
            v.scale = x.scale;
            break;
          case pendrel::sql::Kind::kDouble:
            v.type = PD_SQL_DOUBLE;
            v.dbl = x.d;
            break;
          case pendrel::sql::Kind::kDate:
            v.type = PD_SQL_DATE;
            // Day number 0 is the empty date; year, month and day keep the 0 from the memset.
            if (x.i != 0) pendrel::sql::CivilFromDays(x.i, &v.year, &v.month, &v.day);
            break;
          case pendrel::sql::Kind::kBool:
            v.type = PD_SQL_LOGICAL;
            v.number = x.i;
            break;
        }
      }
    }
    *fetched = n;
    return Status::Ok();
  });
}

PD_API void pd_sql_close(pd_sql_result* result) { delete result; }

}  // extern "C"
