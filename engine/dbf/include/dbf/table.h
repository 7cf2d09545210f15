// A DBF table: open, read raw records and field values, append records.
//
// Reading: a Table reads records through a block buffer of about 64 KiB, so scanning a table of any
// size takes the same memory. Record(i) and ReadBlock() hand out pointers into that buffer: they
// stay valid until the next call on the same Table that reads or writes records. The values are
// decoded with the free functions of dbf/values.h, or with the converting helpers here.
//
// Writing: a table opened writable appends with Append(): under the header's byte-range lock it
// re-reads the record count (other processes may have appended), writes the record and the end-of-
// file marker, then the new count and the date. A killed writer therefore never leaves a count that
// covers bytes that are not in the file. Tables with a structural CDX index never open writable.
//
// A Table is not thread-safe; each thread opens its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "dbf/codepage.h"
#include "dbf/env.h"
#include "dbf/memo.h"
#include "dbf/schema.h"
#include "dbf/values.h"

namespace pendrel::dbf {

struct OpenOptions {
  bool writable = false;
  TextOptions text;
  Env* env = nullptr;  // DefaultEnv() when null
};

// Consecutive records: record k of the block starts at data + k * stride (stride = record length).
struct RecordBlock {
  const uint8_t* data = nullptr;
  uint32_t first = 0;  // index of the first record
  uint32_t count = 0;
  uint32_t stride = 0;
};

// Finds a file of a folder without regard to letter case: `name` exactly when it exists, else the
// entry whose name equals it ignoring case. kNotFound when there is none.
Result<std::string> FindFileNoCase(Env* env, const std::string& dir, const std::string& name);
// The table file a path names: the path itself; or, ignoring case, the name in its folder or the
// name with ".dbf" added when it has no extension.
Result<std::string> ResolveTablePath(Env* env, const std::string& path);
// A companion of a table file ("fpt", "dbt", "cdx"): same folder and stem, any letter case; empty
// when there is none.
std::string FindCompanion(Env* env, const std::string& dbf_path, const std::string& ext);

// The record area of a table in place: record k starts at data + k * stride. The bytes stay valid
// while `region` lives, also after the Table is gone.
struct MappedRecords {
  std::shared_ptr<const MappedRegion> region;
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  uint32_t stride = 0;
};

class Table {
 public:
  // Opens the table file `path` (resolved as ResolveTablePath does). Fails with kNotFound when it is
  // not there, kCorruption (naming the file and offset) when its header contradicts itself or the
  // file, kNotSupported for an unknown version or field type, and, for a writable open of a table
  // with a structural CDX index, kNotSupported.
  static Result<std::unique_ptr<Table>> Open(const std::string& path, const OpenOptions& options = {});
  // Opens the table `name` ("teste" finds TESTE.DBF) in folder `dir`.
  static Result<std::unique_ptr<Table>> OpenInFolder(const std::string& dir, const std::string& name,
                                                     const OpenOptions& options = {});
  ~Table();

  const std::string& path() const { return path_; }
  const std::string& memo_path() const { return memo_path_; }  // empty when none
  const std::string& cdx_path() const { return cdx_path_; }    // empty when none
  uint8_t version() const { return version_; }
  uint8_t codepage_mark() const { return codepage_mark_; }
  uint8_t table_flags() const { return table_flags_; }
  bool writable() const { return writable_; }
  bool has_structural_cdx() const { return (table_flags_ & 0x01) != 0 || !cdx_path_.empty(); }
  uint32_t header_length() const { return header_length_; }
  uint32_t record_length() const { return record_length_; }
  // The count as last read from the header (at open, Refresh() or this table's own Append()).
  uint32_t record_count() const { return record_count_; }
  Date last_update() const { return last_update_; }
  const Schema& schema() const { return schema_; }
  // The code page of the table's text (see dbf/codepage.h).
  const std::string& codepage() const { return codec_.codepage(); }

  // Re-reads the record count, to see what other processes appended since.
  Status Refresh();

  // Record `index` (0-based, below record_count()); kInvalidInput beyond. See the buffer note above.
  Result<const uint8_t*> Record(uint32_t index);
  // Up to `max_records` (0: as many as the buffer holds) records from `first`; count is 0 at the end.
  Result<RecordBlock> ReadBlock(uint32_t first, uint32_t max_records = 0);
  // The first record_count() records without copying them (mapped on the POSIX Env), for readers
  // that scan a whole table many times. Records appended later are not part of the view.
  Result<MappedRecords> MapRecords();
  static bool IsDeleted(const uint8_t* rec) { return rec[0] == '*'; }

  // ---- Values with code-page conversion ----
  // C and V text as UTF-8 without trailing blanks (binary fields: the bytes as stored).
  void Text(const uint8_t* rec, int field, std::string* utf8);
  // The memo of M/G/P fields (text memos as UTF-8, others as stored); empty when the field holds none.
  Status Memo(const uint8_t* rec, int field, std::string* out);
  // The memo of M/G/P fields as stored, without code-page conversion (for readers that convert
  // text themselves); empty when the field holds none.
  Status MemoBytes(const uint8_t* rec, int field, std::string* out);
  // Any field as text: C/V/M as above, numbers as stored without blanks, D "YYYYMMDD",
  // T "YYYYMMDDhhmmss", L "T"/"F", I/Y/B in decimal; null and blank values give "".
  Status AsText(const uint8_t* rec, int field, std::string* utf8);

  // ---- Writing ----
  // A blank record of this table (live flag, blank fields).
  std::vector<uint8_t> NewRecord() const;
  // Stores text into a field of a record buffer: C/V cut to the width after conversion; N/F/I/Y/B
  // parsed as a decimal number (kInvalidInput otherwise; "" leaves the field blank); D "YYYYMMDD"
  // or "YYYY-MM-DD"; L T/F/Y/N; M written to the memo file now (writable tables only).
  Status SetText(uint8_t* rec, int field, std::string_view utf8);
  Status SetDouble(uint8_t* rec, int field, double v);
  Status SetInt64(uint8_t* rec, int field, int64_t v);
  Status SetNull(uint8_t* rec, int field);

  // Appends a record buffer of record_length() bytes (see the note above). *index receives the
  // new record's index. kInvalidInput when the table is read-only.
  Status Append(const uint8_t* rec, uint32_t* index = nullptr);
  // Marks a record deleted or live (under its record lock).
  Status SetDeleted(uint32_t index, bool deleted);
  // Flushes the table's files to the disk.
  Status Sync();

 private:
  Table() = default;
  Status ParseHeader(const std::vector<uint8_t>& hdr, uint64_t file_size);
  Status OpenCompanions(const OpenOptions& options);
  Status CheckedCount(uint32_t count, uint64_t file_size, uint32_t* out) const;
  std::string Where(const std::string& what) const { return path_ + ": " + what; }

  Env* env_ = nullptr;
  std::unique_ptr<File> file_;
  std::unique_ptr<MemoFile> memo_;
  std::string path_, memo_path_, cdx_path_;
  uint8_t version_ = 0, codepage_mark_ = 0, table_flags_ = 0;
  bool writable_ = false;
  uint32_t header_length_ = 0, record_length_ = 0, record_count_ = 0;
  Date last_update_;
  Schema schema_;
  TextCodec codec_;
  std::vector<uint8_t> block_;
  uint32_t block_first_ = 0, block_count_ = 0;
  std::string scratch_;
};

}  // namespace pendrel::dbf
