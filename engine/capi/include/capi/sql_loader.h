// The SQL entry points of an engine library loaded with EngineLibrary (capi/loader.h).
//
//   pendrel::capi::SqlApi sql;
//   if (!LoadSqlApi(lib, &sql, &error)) { /* report error */ }
//   sql.pd_sql_connect(dir, nullptr, &conn);
#pragma once

#include <string>

#include "capi/loader.h"
#include "capi/sql.h"

namespace pendrel::capi {

#define PD_SQL_API_FUNCTIONS(X)                                                                            \
  X(pd_last_error) X(pd_last_error_code) X(pd_sql_connect) X(pd_sql_disconnect) X(pd_sql_execute)          \
  X(pd_sql_cancel) X(pd_sql_error_position) X(pd_sql_column_count) X(pd_sql_column_info) X(pd_sql_row_count) \
  X(pd_sql_fetch) X(pd_sql_close)

struct SqlApi {
#define PD_DECLARE_SQL_POINTER(fn) decltype(&::fn) fn = nullptr;
  PD_SQL_API_FUNCTIONS(PD_DECLARE_SQL_POINTER)
#undef PD_DECLARE_SQL_POINTER
};

// Resolves every SQL entry point of lib into *api; false and *error naming the first missing one.
inline bool LoadSqlApi(const EngineLibrary& lib, SqlApi* api, std::string* error) {
#define PD_RESOLVE_SQL(fn)                                                              \
  api->fn = reinterpret_cast<decltype(&::fn)>(lib.Symbol(#fn));                         \
  if (api->fn == nullptr) {                                                             \
    if (error) *error = "the engine library lacks the entry point " + std::string(#fn); \
    return false;                                                                       \
  }
  PD_SQL_API_FUNCTIONS(PD_RESOLVE_SQL)
#undef PD_RESOLVE_SQL
  return true;
}

}  // namespace pendrel::capi
