// The storage seam of the SQL engine: a table is a list of fields plus raw fixed-length records.
//
// The engine decodes only the fields a statement uses and tests simple predicates on the raw bytes, so
// a source hands out record bytes, not values. A Catalog finds tables by name in one directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "dbf/schema.h"

namespace pendrel::sql {

struct FieldDesc {
  std::string name;   // as stored (upper case in FoxPro files)
  char type = 'C';    // C N F D L I Y B T M G ...
  int offset = 0;     // from the start of the record (byte 0 is the deletion flag)
  int length = 0;
  int decimals = 0;
  int null_bit = -1;  // bit in the _NullFlags field when the field is nullable, else -1
  int index = -1;     // the field's index in TableSource::schema()
};

class TableSource {
 public:
  virtual ~TableSource() = default;
  virtual const std::string& name() const = 0;
  virtual const std::vector<FieldDesc>& fields() const = 0;  // user fields, _NullFlags excluded
  virtual int64_t record_count() const = 0;
  virtual int record_length() const = 0;
  // Raw record i (0-based), record_length() bytes; valid while the source lives.
  virtual const uint8_t* record(int64_t i) const = 0;
  // Offset and length of the _NullFlags field, or length 0 when the table has none.
  virtual int null_flags_offset() const = 0;
  virtual int null_flags_length() const = 0;
  // Code page named by the table's mark (an iconv name such as "CP850"), or "" when it has none.
  virtual const std::string& code_page() const = 0;
  // The fields as the DBF engine reads them, _NullFlags included (FieldDesc::index points here).
  virtual const dbf::Schema& schema() const = 0;
  // The memo of field `field` of record rec as stored in the memo file (code-page bytes, converted
  // by the reader like the table's other text); empty when it holds none.
  virtual Status ReadMemo(const uint8_t* rec, const FieldDesc& field, std::string* bytes) = 0;
};

class Catalog {
 public:
  virtual ~Catalog() = default;
  // Opens the table by name, letter case ignored; "name" and "name.dbf" both work.
  virtual Result<std::shared_ptr<TableSource>> OpenTable(std::string_view name) = 0;
};

// Opens a FoxPro/dBase .dbf file read-only through the DBF engine (header checks, memo file, code-page
// mark), its records memory-mapped. A short or contradictory header gives the DBF engine's corruption
// error naming the file and offset.
Result<std::shared_ptr<TableSource>> OpenDbfFile(const std::string& path);

// A catalog over the .dbf files of one directory.
Result<std::unique_ptr<Catalog>> OpenDirectoryCatalog(const std::string& directory);

}  // namespace pendrel::sql
