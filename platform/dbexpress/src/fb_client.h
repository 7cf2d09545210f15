// A thin C++ face over Firebird's client library (the ISC C API of libfbclient).
//
// Everything here raises EDatabaseError with Firebird's own error text on failure. Handles are released
// by the destructors; none of these objects is copyable.
#pragma once

#include <ibase.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/field_types.h"

namespace fbclient {

// Firebird's text for the status vector: each message on its own line.
QString ErrorText(const ISC_STATUS* status);
// Raises EDatabaseError with the status' text when it holds an error.
void Check(const ISC_STATUS* status);

// What a connection needs. The password lives only as long as the attempt to attach.
struct AttachRequest {
  std::string target;    // "host[/port]:path", or a bare path
  std::string user;
  std::string password;  // wiped by the destructor
  std::string charset = "UTF8";
  bool compressed = false;
  bool encrypted = false;
  ~AttachRequest();
};

class Attachment {
 public:
  // Attaches to the database. Raises EDatabaseError with Firebird's text when it cannot.
  explicit Attachment(AttachRequest& request);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  isc_db_handle* handle() { return &db_; }

  // Runs one statement and commits it on success (automatic commit); a statement that fails leaves
  // nothing behind and raises EDatabaseError. Returns the rows the statement changed.
  int ExecuteCommitted(const QString& sql);

 private:
  isc_db_handle db_ = 0;
  // The transaction of the executed statements: the server commits it after every statement that
  // succeeds and undoes every statement that fails. Started on first use, ended with the attachment.
  isc_tr_handle autocommit_ = 0;
};

// A read-only, read-committed transaction for reading rows; ended by the destructor.
class Transaction {
 public:
  explicit Transaction(Attachment& attachment);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  isc_tr_handle* handle() { return &tr_; }

 private:
  isc_tr_handle tr_ = 0;
};

enum class ColumnKind { kSmallint, kInteger, kBigint, kFloat, kDouble, kDecimal, kString, kBoolean, kDate, kTime, kTimeStamp };

struct Column {
  QString name;       // as the statement names it (upper case unless quoted in the table's definition)
  ColumnKind kind = ColumnKind::kString;
  int size = 0;       // characters for texts, 0 otherwise
  int precision = 0;  // digits for decimals
  int scale = 0;      // digits after the point for decimals
  bool required = false;  // the column takes no NULL
};

// unscaled / 10^scale as the nearest double.
double ScaledToDouble(int64_t unscaled, int scale);

// One open cursor over a SELECT, fetching row by row.
class Cursor {
 public:
  // Prepares and opens `sql` in `transaction`, which must outlive the cursor. A statement that yields
  // no rows, or a column of a kind this layer does not read (blobs, arrays), raises EDatabaseError.
  Cursor(Attachment& attachment, Transaction& transaction, const QString& sql);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  const std::vector<Column>& columns() const { return columns_; }
  // Moves to the next row; false at the end, after which the cursor is closed.
  bool Fetch();
  // Reads column `index` of the current row into `slot`: integers and booleans (0/1) as integers,
  // floating and decimal numbers as doubles, dates and times as TDateTime doubles (days since
  // 1899-12-30), texts as text; NULL as a null slot.
  void Read(int index, TFieldSlot& slot) const;

 private:
  void Describe();

  isc_stmt_handle stmt_ = 0;
  isc_tr_handle* tr_;
  std::vector<char> sqlda_storage_;
  XSQLDA* sqlda_ = nullptr;
  std::vector<char> buffer_;
  std::vector<short> indicators_;
  std::vector<Column> columns_;
  bool open_ = false;
};

}  // namespace fbclient
