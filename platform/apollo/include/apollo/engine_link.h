// What the table components of the Apollo and Advantage packs share: the engine library loaded by
// name, and a dataset cursor over one table of it.
//
// The packs never link the DBF engine: they load its C interface (capi/table.h) with dlopen when
// the component's platform would load its DLL, and report a library that is not there as an
// ordinary error at the first operation that needs it.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capi/loader.h"
#include "capi/sql_loader.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/field.h"

class TComponent;

namespace pendrel::packs {

// One engine library of the process.
struct Engine {
  bool loaded = false;
  std::string error;     // why it is not loaded (when !loaded)
  capi::TableApi api;    // usable when loaded
  bool has_sql = false;  // the library also has the SQL entry points
  capi::SqlApi sql;      // usable when has_sql
};

// The engine library lib<name>.so ("sde7", "ace32"). The first successful load is kept for the
// life of the process; after a failure the next call tries again. Never throws; never nullptr.
// GUI-thread use, but safe to call from several threads.
const Engine* LoadEngine(const std::string& name);

// Test seam: makes LoadEngine(name) load lib<replacement>.so instead; an empty replacement
// removes the substitution. Takes effect at the next call; tables already open keep theirs.
void SetEngineLibraryOverride(const std::string& name, const std::string& replacement);

// Raises the component pack's exception class with `message`, prefixed with the component's name
// when it has one.
using RaiseFn = void (*)(const QString& message, const TComponent* component);

// Replaces dst's text with the UTF-8 bytes p[0..n), reusing dst's storage for ASCII text (the read
// loops call this per field, so it allocates nothing after the first records).
void AssignUtf8(QString& dst, const char* p, size_t n);

// Raises `what`, followed by the engine's text of its last failure when it gave one, through `raise`.
[[noreturn]] void RaiseEngineFailure(const QString& what, const char* engine_error, RaiseFn raise,
                                     const TComponent* component);

// How a table cursor opens its table.
struct TableOpenSettings {
  const Engine* engine = nullptr;  // must be loaded
  std::string path;                // as the engine takes it (UTF-8): folder + table name
  QString display_path;            // the table's file, as messages name it
  unsigned flags = 0;              // PD_OPEN_*
  const TComponent* component = nullptr;
  RaiseFn raise = nullptr;
};

// A TDataCursor over one open engine table. Record numbers count the visible records from 0.
// A table with a structural index, which the engine reads but does not maintain, opens for
// reading only even when writing was asked for; an append then raises.
// Field values cross as the dataset's slots: text without trailing blanks, N/F/I/B/Y numbers,
// D dates and T date-times as TDateTime, L as 0/1. Posting an appended record is one append, one
// write per assigned field and one post, all into the engine's record buffer; nothing is
// allocated per record once the first record has been written.
class EngineTableCursor : public TDataCursor {
 public:
  explicit EngineTableCursor(TableOpenSettings settings);
  ~EngineTableCursor() override;

  void Open(TFieldDefs& defs) override;
  void Close() override;
  int RecordCount() override;
  bool Seek(int recno) override;
  void ReadField(int index, TFieldSlot& slot) override;
  int Append(const TRecordBuffer& record) override;

 private:
  struct Column {
    char type = 'C';
    int width = 0;
    int decimals = 0;
    TFieldType kind = ftString;
  };

  [[noreturn]] void Fail(const QString& what) const;
  void Check(int rc, const char* what) const;
  bool ShowsDeleted() const { return (settings_.flags & PD_OPEN_SHOW_DELETED) != 0; }
  // Counts the visible records by walking the table; leaves the engine's position undefined.
  int CountVisible();
  void WriteField(int index, const TFieldSlot& slot);

  TableOpenSettings settings_;
  const capi::TableApi* api_ = nullptr;
  pd_table* table_ = nullptr;
  std::vector<Column> columns_;
  // The engine's position as a visible-record number; -1 when unknown or off the records.
  int position_ = -1;
  // The number of visible records, when known (-1 otherwise); only kept while deleted records
  // are hidden, else the engine's count answers.
  int visible_count_ = -1;
  std::string text_;        // UTF-8 of the text being written
  bool read_only_ = false;  // opened for reading only because of its index
};

// How an SQL cursor runs its statement.
struct SqlOpenSettings {
  const Engine* engine = nullptr;        // must be loaded, with has_sql
  pd_sql_connection* session = nullptr;  // not owned; must outlive the statement's run
  std::string sql;                       // UTF-8
  const TComponent* component = nullptr;
  RaiseFn raise = nullptr;
};

// A read-only TDataCursor over the result of one SELECT, which the engine computes at Open.
// Rows are fetched from the result in blocks of 100 around the row asked for. Columns: text as
// ftString, whole numbers of up to 9 (18) digits as ftInteger (ftLargeint), other numbers as
// ftFloat, dates as ftDate, logicals as ftBoolean.
class EngineSqlCursor : public TDataCursor {
 public:
  explicit EngineSqlCursor(SqlOpenSettings settings);
  ~EngineSqlCursor() override;

  void Open(TFieldDefs& defs) override;
  void Close() override;
  int RecordCount() override { return row_count_; }
  bool Seek(int recno) override;
  void ReadField(int index, TFieldSlot& slot) override;
  int Append(const TRecordBuffer& record) override;

 private:
  static constexpr int kBlock = 100;
  [[noreturn]] void Fail(const QString& what) const;

  SqlOpenSettings settings_;
  const capi::SqlApi* api_ = nullptr;
  pd_sql_result* result_ = nullptr;
  std::vector<TFieldType> kinds_;
  int columns_ = 0;
  int row_count_ = 0;
  std::vector<pd_sql_value> values_;  // rows block_start_ .. block_start_ + block_rows_ - 1
  int64_t block_start_ = 0;
  int block_rows_ = 0;
  int current_ = -1;
};

// A text field that cuts a longer text to its width, as every string field does, but keeps the
// last cut text so that writing the same long text record after record allocates nothing.
class TEngineStringField : public TStringField {
 public:
  using TStringField::TStringField;
  void SetAsString(const QString& value) override;

 private:
  QString last_cut_;
};

// The field object a table component makes for `def`: TEngineStringField for text, nullptr for
// the dataset's default kind.
std::unique_ptr<TField> CreateEngineField(TDataSet* dataset, int index, const TFieldDef& def);

// The table's file as messages name it: `folder` joined with `table`, with ".DBF" when the name
// has no extension.
QString TableFileName(const QString& folder, const QString& table);
// The folder and table name joined as the engine takes them.
std::string TablePath(const QString& folder, const QString& table);

// Text of the Windows ANSI code page (CP1252) decoded, and encoded with '?' for what it cannot
// hold; the programs pass file names and field names as such 8-bit strings.
QString AnsiToString(const QByteArray& bytes);
QByteArray StringToAnsi(const QString& text);

}  // namespace pendrel::packs
