/* The table half of the engine's C interface.
 *
 * Built into libsde7.so, libace32.so and libsdesql7.so (the same code in each), which the table
 * components load by name. Plain C: every call returns a status code (PD_OK or one of PD_ERR_*)
 * unless stated otherwise, and never lets an exception out. After a failure, pd_last_error()
 * gives its text on the calling thread; a corruption text names the file and the offset or record.
 *
 * Text crosses this interface as UTF-8. It is converted at the table from its code page: the mark
 * in the table's header when it names one, otherwise the OEM code page when the table was opened
 * with PD_OPEN_OEM_TRANSLATE and the ANSI code page when not (both settable, CP850 and CP1252 by
 * default).
 *
 * A pd_table is one open table with one cursor and one record buffer. It is not thread-safe; use
 * one handle per thread. Several handles, in one process or several, may have one table open:
 * appends take the table's header lock, so none takes another's record slot.
 *
 * Field numbers count the table's visible fields from 0 (hidden system fields are not counted).
 */
#ifndef PENDREL_CAPI_TABLE_H
#define PENDREL_CAPI_TABLE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define PD_API __attribute__((visibility("default")))
#else
#define PD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define PD_OK 0
#define PD_ERR_IO 1            /* the operating system refused or failed a file operation */
#define PD_ERR_CORRUPTION 2    /* a file's bytes contradict its format */
#define PD_ERR_INVALID 3       /* wrong arguments, a value the field cannot take, a call out of order */
#define PD_ERR_NOT_FOUND 4     /* no such table, file or field */
#define PD_ERR_NOT_SUPPORTED 5 /* well-formed but beyond this engine (e.g. writing an indexed table) */
#define PD_ERR_INTERNAL 6      /* a fault of the engine itself; the handle should be closed */

/* Text of the last failure on this thread, "" when the last call succeeded. The pointer stays valid
 * until the next call on this thread. Never NULL. */
PD_API const char* pd_last_error(void);
/* Code of the last failure on this thread, PD_OK when the last call succeeded. */
PD_API int pd_last_error_code(void);

/* ---- Code pages ---- */
typedef struct pd_text_options {
  int oem_translate;          /* nonzero: a table without a code-page mark holds OEM text */
  const char* ansi_codepage;  /* iconv name; NULL for "CP1252" */
  const char* oem_codepage;   /* iconv name; NULL for "CP850" */
} pd_text_options;

/* ---- Creating and deleting ---- */
#define PD_TABLE_VFP 0     /* Visual FoxPro table, version 0x30 */
#define PD_TABLE_FOXPRO 1  /* FoxPro 2 table, 0x03 (0xF5 with a memo field) */

#define PD_FIELD_NULLABLE 1 /* Visual FoxPro only */
#define PD_FIELD_BINARY 2   /* C/M: no code-page translation */

typedef struct pd_field_def {
  const char* name; /* a letter, then letters, digits or '_'; at most 10 */
  char type;        /* C N F D L M G P I B Y T V Q */
  int width;        /* above 0; the fixed-width types D L I B Y T and memos store their own width */
  int decimals;
  int flags;        /* PD_FIELD_* */
} pd_field_def;

/* Checks one field definition without creating anything: PD_ERR_INVALID for a name that does not
 * begin with a letter, an empty or unknown type, a length of 0 or less, decimals that do not fit. */
PD_API int pd_field_check(const pd_field_def* field);

/* Creates an empty table at path (".DBF" added when the path has no extension); an .FPT is made only
 * when a memo field exists. text may be NULL (ANSI, CP1252). Fails, creating nothing, when a field is
 * invalid or duplicated, or a table of that name (in any letter case) exists. */
PD_API int pd_table_create(const char* path, int table_type, const pd_field_def* fields, int field_count,
                           const pd_text_options* text);

/* Deletes the table's .DBF (found without regard to case, ".DBF" added when the path has none),
 * then, only when that succeeded, its .FPT and .CDX where they exist. A missing table is PD_OK. */
PD_API int pd_table_delete(const char* path);

/* ---- Opening ---- */
#define PD_OPEN_READONLY 1       /* no appends; tables with a structural index open only this way */
#define PD_OPEN_SHOW_DELETED 2   /* the cursor visits deleted records too */
#define PD_OPEN_OEM_TRANSLATE 4  /* same as pd_text_options.oem_translate */

typedef struct pd_table pd_table;

/* Opens a table shared, for reading and appending unless PD_OPEN_READONLY. path is the table file,
 * or a name in a folder found without regard to case ("dir/teste" finds dir/TESTE.DBF). text may be
 * NULL. On success *out receives the handle, positioned on the first visible record. A writable open
 * of a table with a structural CDX index fails with PD_ERR_NOT_SUPPORTED. */
PD_API int pd_table_open(const char* path, unsigned flags, const pd_text_options* text, pd_table** out);
/* Closes the handle (a pending append is dropped). NULL is allowed. */
PD_API void pd_table_close(pd_table* table);

/* Shows or hides deleted records from now on (the current position is kept). */
PD_API int pd_table_set_show_deleted(pd_table* table, int show);

/* ---- Schema ---- */
typedef struct pd_field_info {
  const char* name; /* valid while the table is open */
  char type;
  int width;
  int decimals;
  int nullable;
} pd_field_info;

/* Number of visible fields, or -1 for a NULL handle. */
PD_API int pd_table_field_count(pd_table* table);
/* The number of the field of that name regardless of letter case, or -1 (PD_ERR_NOT_FOUND is then
 * the last error). Look a field up once and use its number on hot paths. */
PD_API int pd_table_field_index(pd_table* table, const char* name);
PD_API int pd_table_field_info(pd_table* table, int field, pd_field_info* out);

/* ---- Position ---- */
/* Records in the table (deleted ones included), as last read from its header; -1 for NULL. */
PD_API int64_t pd_table_record_count(pd_table* table);
PD_API int pd_table_first(pd_table* table);
PD_API int pd_table_last(pd_table* table);
/* At the end: eof becomes 1 and the position stays on the last record. */
PD_API int pd_table_next(pd_table* table);
/* At the start: bof becomes 1 and the position stays on the first record. */
PD_API int pd_table_prior(pd_table* table);
/* Goes to the record numbered recno (from 1), deleted or not. */
PD_API int pd_table_goto(pd_table* table, int64_t recno);
/* 1 or 0 (1 for a NULL handle). */
PD_API int pd_table_eof(pd_table* table);
PD_API int pd_table_bof(pd_table* table);
/* Number (from 1) of the current record; 0 when none (and during an append). */
PD_API int64_t pd_table_recno(pd_table* table);
/* 1 when the current record is marked deleted, 0 when not or none. */
PD_API int pd_table_deleted(pd_table* table);

/* ---- Values of the current record (or of the record being appended) ----
 * A blank number, date or logical, and a null, read as 0 / "" and report *is_null = 1 through
 * pd_table_get_null. Reading when there is no current record is PD_ERR_INVALID. */
/* Text without trailing blanks (numbers as stored, dates YYYYMMDD, logicals T/F, memos whole).
 * *text stays valid until the next call on the handle; *len may be NULL. */
PD_API int pd_table_get_text(pd_table* table, int field, const char** text, size_t* len);
PD_API int pd_table_get_int(pd_table* table, int field, int64_t* value);
PD_API int pd_table_get_double(pd_table* table, int field, double* value);
/* The exact number: value = *unscaled / 10^*scale (N, F, I, Y). */
PD_API int pd_table_get_decimal(pd_table* table, int field, int64_t* unscaled, int* scale);
PD_API int pd_table_get_null(pd_table* table, int field, int* is_null);

PD_API int pd_table_get_text_by_name(pd_table* table, const char* name, const char** text, size_t* len);
PD_API int pd_table_get_int_by_name(pd_table* table, const char* name, int64_t* value);
PD_API int pd_table_get_double_by_name(pd_table* table, const char* name, double* value);
PD_API int pd_table_get_decimal_by_name(pd_table* table, const char* name, int64_t* unscaled, int* scale);

/* ---- Appending ----
 * pd_table_append starts a blank record in the handle's buffer; pd_table_set_* fill it; pd_table_post
 * writes it at the end of the table before returning, and the position moves onto it. Text longer
 * than its field is cut to the field's width; numbers are right-aligned with the field's decimals,
 * rounded half away from zero; a number too wide for an N/F field is stored as asterisks (it reads
 * back blank) and the call succeeds. Setting outside an append is PD_ERR_INVALID. */
PD_API int pd_table_append(pd_table* table);
PD_API int pd_table_post(pd_table* table);
PD_API int pd_table_cancel(pd_table* table);

/* text: NUL-terminated UTF-8 (numbers, dates "YYYYMMDD"/"YYYY-MM-DD" and logicals T/F are parsed). */
PD_API int pd_table_set_text(pd_table* table, int field, const char* text);
PD_API int pd_table_set_int(pd_table* table, int field, int64_t value);
PD_API int pd_table_set_double(pd_table* table, int field, double value);
PD_API int pd_table_set_null(pd_table* table, int field);

PD_API int pd_table_set_text_by_name(pd_table* table, const char* name, const char* text);
PD_API int pd_table_set_int_by_name(pd_table* table, const char* name, int64_t value);
PD_API int pd_table_set_double_by_name(pd_table* table, const char* name, double value);

#ifdef __cplusplus
}
#endif

#endif /* PENDREL_CAPI_TABLE_H */
