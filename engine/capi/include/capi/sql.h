/* The SQL half of the engine's C interface.
 *
 * Built into libsde7.so, libace32.so and libsdesql7.so with the table half (capi/table.h), whose
 * status codes and pd_last_error() / pd_last_error_code() it shares: every call returns PD_OK or a
 * PD_ERR_* code and never lets an exception out. An error in the SQL text has the code PD_ERR_INVALID
 * and a text that begins "line L, column C: "; pd_sql_error_position() reads those two numbers.
 *
 * A connection is a session on one directory of DBF tables with its own settings. One thread at a
 * time may use a connection and its results; pd_sql_cancel() alone may be called from any thread
 * while another runs pd_sql_execute() on the same connection.
 *
 * A result holds every row of the statement, computed once by pd_sql_execute(): fetching rows from
 * any position, first then last, costs no further work. Results stay valid after their connection is
 * closed. Text is UTF-8.
 */
#ifndef PENDREL_CAPI_SQL_H
#define PENDREL_CAPI_SQL_H

#include <stddef.h>
#include <stdint.h>

#include "capi/table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pd_sql_connection pd_sql_connection;
typedef struct pd_sql_result pd_sql_result;

typedef struct pd_sql_settings {
  const char* date_format;   /* how text compared with a date is read, e.g. "dd/MM/yyyy" (NULL: that) */
  int show_deleted;          /* nonzero: rows flagged deleted take part in statements */
  int oem_translate;         /* nonzero: tables without a code-page mark hold OEM text, else ANSI */
  const char* oem_codepage;  /* "CP850" form; NULL for CP850 */
  const char* ansi_codepage; /* NULL for CP1252 */
} pd_sql_settings;

/* Opens a session on `directory`. settings may be NULL (the defaults above). A directory typed with
 * blanks around it is found when the text as typed names none. *out receives the connection, to be
 * freed with pd_sql_disconnect(). PD_ERR_NOT_FOUND when the directory does not exist. */
PD_API int pd_sql_connect(const char* directory, const pd_sql_settings* settings, pd_sql_connection** out);

/* Closes a connection; NULL does nothing. Must not run while a statement of it runs. */
PD_API void pd_sql_disconnect(pd_sql_connection* conn);

/* Runs one statement (SELECT, or EXPLAIN SELECT giving the plan as rows of one text column) to the
 * end. *out receives the result, to be freed with pd_sql_close(). A cancelled statement fails with
 * PD_ERR_INTERNAL and the text "statement cancelled". */
PD_API int pd_sql_execute(pd_sql_connection* conn, const char* sql, pd_sql_result** out);

/* Asks the statement running on conn to stop; harmless when none runs. Any thread. */
PD_API int pd_sql_cancel(pd_sql_connection* conn);

/* Line and column (1-based) of the last failure on this thread when it was an error in SQL text;
 * 0 and 0 otherwise. Always PD_OK. */
PD_API int pd_sql_error_position(int* line, int* column);

typedef struct pd_sql_column {
  const char* name; /* valid while the result lives */
  char type;        /* 'C' text, 'N' exact decimal, 'F' double, 'D' date, 'L' logical */
  int width;
  int decimals;
} pd_sql_column;

PD_API int pd_sql_column_count(const pd_sql_result* result, int* count);
/* Column `index` (0-based); PD_ERR_INVALID outside 0..count-1. */
PD_API int pd_sql_column_info(const pd_sql_result* result, int index, pd_sql_column* out);
PD_API int pd_sql_row_count(const pd_sql_result* result, int64_t* count);

#define PD_SQL_NULL 0
#define PD_SQL_TEXT 1
#define PD_SQL_NUMERIC 2 /* number = unscaled value, scale = decimals: 1250 and 2 is 12.50 */
#define PD_SQL_DOUBLE 3
#define PD_SQL_DATE 4    /* year, month, day; all 0 for the empty date */
#define PD_SQL_LOGICAL 5 /* number 0 or 1 */

typedef struct pd_sql_value {
  int type;         /* PD_SQL_* */
  const char* text; /* PD_SQL_TEXT: text_len bytes of UTF-8 (not NUL-terminated), valid while the result lives */
  size_t text_len;
  int64_t number;
  int scale;
  double dbl;
  int year, month, day;
} pd_sql_value;

/* Copies up to max_rows rows from row `first_row` (0-based) into values, row after row, each row
 * holding column-count values; values must have room for max_rows * column-count entries. *fetched
 * receives the number of rows copied: 0 at or past the end. PD_ERR_INVALID for a negative first_row
 * or max_rows. */
PD_API int pd_sql_fetch(const pd_sql_result* result, int64_t first_row, int max_rows, pd_sql_value* values,
                        int* fetched);

/* Frees a result; NULL does nothing. */
PD_API void pd_sql_close(pd_sql_result* result);

#ifdef __cplusplus
}
#endif

#endif /* PENDREL_CAPI_SQL_H */
