// The SQL datasets of a TSQLConnection: TSQLDataSet (a table or a SELECT) and TSQLQuery (SQL text,
// opened as a SELECT or executed directly).
//
// A dataset reads forward only, fetching each row from the server as it moves: First, Next and
// MoveBy forward work; going back raises EDatabaseError, and so does RecordCount before the last row
// was reached. It reads in a read-only, read-committed transaction that ends when it closes, and it
// cannot be changed (Append, Edit and Post raise).
//
// Fields follow the columns: smallint and integer as TIntegerField, bigint as TLargeintField, float
// and double precision as TFloatField, numeric and decimal as TBCDField (up to 4 decimals) or
// TFMTBCDField, char and varchar as TStringField of the column's width, boolean, date, time and
// timestamp as their kinds. Blob columns are not read: the open raises EDatabaseError.
#pragma once

#include <QString>
#include <memory>

#include "db/dataset.h"
#include "db/db_errors.h"
#include "dbexpress/sqlconnection.h"
#include "rtl/strings.h"

class TCustomSQLDataSet : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(TSQLConnection* SQLConnection READ SQLConnection WRITE SetSQLConnection)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)

 public:
  enum TSQLCommandType { ctQuery, ctTable, ctStoredProc };
  Q_ENUM(TSQLCommandType)

  explicit TCustomSQLDataSet(TComponent* owner = nullptr);
  ~TCustomSQLDataSet() override;

  TSQLConnection* SQLConnection() const { return connection_; }
  // Changing the connection closes the dataset first.
  void SetSQLConnection(TSQLConnection* connection);
  // Kept as a setting (-1: whole blobs); blob columns are not read by these datasets.
  int MaxBlobSize() const { return max_blob_size_; }
  void SetMaxBlobSize(int size) { max_blob_size_ = size; }

 protected:
  // Runs CommandSql(), connecting SQLConnection first when it is closed. Raises EDatabaseError when
  // no connection is set, the statement is empty or fails (Firebird's text), yields no rows, or has
  // a column of a kind not read.
  std::unique_ptr<TDataCursor> CreateCursor() override;
  // The SELECT that Open runs.
  virtual QString CommandSql() const = 0;

 private:
  friend class TSQLConnection;
  // The connection goes away: close, and forget it.
  void ForgetConnection();

  TSQLConnection* connection_ = nullptr;
  int max_blob_size_ = 0;
};

// The SQL command type's values under their own names.
inline constexpr auto ctQuery = TCustomSQLDataSet::ctQuery;
inline constexpr auto ctTable = TCustomSQLDataSet::ctTable;
inline constexpr auto ctStoredProc = TCustomSQLDataSet::ctStoredProc;
using TSQLCommandType = TCustomSQLDataSet::TSQLCommandType;

class TSQLDataSet : public TCustomSQLDataSet {
  Q_OBJECT
  Q_PROPERTY(TCustomSQLDataSet::TSQLCommandType CommandType READ CommandType WRITE SetCommandType)
  Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
  Q_PROPERTY(QString DbxCommandType READ DbxCommandType WRITE SetDbxCommandType)

 public:
  explicit TSQLDataSet(TComponent* owner = nullptr);

  // ctQuery: CommandText is a SELECT. ctTable: CommandText names a table, and the dataset reads all of
  // its rows. ctStoredProc is not supported (Open raises EDatabaseError).
  TSQLCommandType CommandType() const { return command_type_; }
  // Also sets DbxCommandType to "Dbx.SQL", "Dbx.Table" or "Dbx.StoredProcedure".
  void SetCommandType(TSQLCommandType type);
  QString CommandText() const { return command_text_; }
  void SetCommandText(const QString& text);
  QString DbxCommandType() const { return dbx_command_type_; }
  // One of the three names above sets CommandType to match; another name is kept as given.
  void SetDbxCommandType(const QString& type);

 protected:
  QString CommandSql() const override;

 private:
  TSQLCommandType command_type_ = ctQuery;
  QString command_text_;
  QString dbx_command_type_ = QStringLiteral("Dbx.SQL");
};

class TSQLQuery : public TCustomSQLDataSet {
  Q_OBJECT
  Q_PROPERTY(TStrings* SQL READ SQL WRITE SetSQL)

 public:
  explicit TSQLQuery(TComponent* owner = nullptr);

  // The statement's lines; the statement is the lines joined by line breaks (SQL()->Text()).
  // Changing them closes the query.
  TStrings* SQL() const { return sql_.get(); }
  // Copies the lines of `lines`.
  void SetSQL(TStrings* lines) { sql_->Assign(lines); }

  // Executes the statement directly (no parameters, nothing kept prepared), connecting first when the
  // connection is closed, and commits it. Returns the rows it changed. Raises EDatabaseError when no
  // connection is set, the text is empty, or the statement fails (Firebird's text; nothing committed).
  // `exec_direct` is accepted for either value: the statement is always executed directly.
  int ExecSQL(bool exec_direct = false);

 protected:
  QString CommandSql() const override { return sql_->Text(); }

 private:
  std::unique_ptr<TStringList> sql_;
};
