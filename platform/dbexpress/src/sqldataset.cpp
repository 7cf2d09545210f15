/*
 * Runs read-only SELECTs for dbExpress-style datasets. TCustomSQLDataSet asks its subclass for the
 * statement text and builds a SqlCursor over the connection's attachment. That cursor holds its
 * own transaction and a Firebird cursor, turns columns into field definitions, and fetches rows
 * forward only; it can rerun the statement only to go back to row 0. TSQLDataSet derives the text
 * from CommandType and CommandText, turning a table name into "select * from". TSQLQuery takes the
 * text from a string list and can also execute it as a command. Changing the connection, command
 * or SQL closes the dataset first. Registration lets the connection close its datasets, or detach
 * them when it is destroyed.
 */
#include "dbexpress/sqldataset.h"

#include "fb_client.h"

namespace {

// Size holds the scale for decimals and the length for strings; other kinds leave Size unset. A
// decimal of scale 2 becomes ftBCD with Size 2, while scale 6 becomes ftFMTBcd. Float and double
// both map to ftFloat.
TFieldDef FieldDefOf(const fbclient::Column& column) {
  TFieldDef def;
  def.Name = column.name;
  def.Required = column.required;
  switch (column.kind) {
    case fbclient::ColumnKind::kSmallint: def.DataType = ftSmallint; break;
    case fbclient::ColumnKind::kInteger: def.DataType = ftInteger; break;
    case fbclient::ColumnKind::kBigint: def.DataType = ftLargeint; break;
    case fbclient::ColumnKind::kFloat:
    case fbclient::ColumnKind::kDouble: def.DataType = ftFloat; break;
    case fbclient::ColumnKind::kDecimal:
      def.DataType = column.scale <= 4 ? ftBCD : ftFMTBcd;
      def.Size = column.scale;
      def.Precision = column.precision;
      break;
    case fbclient::ColumnKind::kString:
      def.DataType = ftString;
      def.Size = column.size;
      break;
    case fbclient::ColumnKind::kBoolean: def.DataType = ftBoolean; break;
    case fbclient::ColumnKind::kDate: def.DataType = ftDate; break;
    case fbclient::ColumnKind::kTime: def.DataType = ftTime; break;
    case fbclient::ColumnKind::kTimeStamp: def.DataType = ftDateTime; break;
  }
  return def;
}

// The rows of one SELECT, fetched forward as the dataset moves.
class SqlCursor : public TDataCursor {
 public:
  SqlCursor(fbclient::Attachment& attachment, QString sql, const TComponent* dataset)
      : attachment_(attachment), sql_(std::move(sql)), dataset_(dataset) {}

  void Open(TFieldDefs& defs) override {
    // The transaction is created before the cursor because the cursor runs inside it. The column
    // list is kept so Restart can compare later runs against it.
    transaction_ = std::make_unique<fbclient::Transaction>(attachment_);
    cursor_ = std::make_unique<fbclient::Cursor>(attachment_, *transaction_, sql_);
    columns_ = cursor_->columns();
    for (const fbclient::Column& column : columns_) defs.push_back(FieldDefOf(column));
  }

  void Close() override {
    // The cursor goes first, then its read-only transaction, whose end changes nothing.
    cursor_.reset();
    transaction_.reset();
  }

  int RecordCount() override {
    if (!at_end_) Unidirectional();
    // The count is known only after a fetch has hit the end, where current_ is the last row. Three
    // rows give current_ 2, so the count is 3; an empty result gives -1 + 1 = 0. Before the end is
    // reached, asking for the count is refused.
    return current_ + 1;
  }

  bool Seek(int recno) override {
    if (recno < 0) return false;
    // Back to the first row once the cursor has moved on: the statement runs again, so a provider
    // that fetches from an open dataset reads the rows as they are now.
    if (recno == 0 && (at_end_ || current_ > 0)) Restart();
    // Moving back to any row except 0 is refused.
    if (recno < current_) Unidirectional();
    // From current_ -1, Seek(2) fetches rows 0, 1 and 2. A failed fetch leaves current_ on the
    // last real row and marks the end. After Close, the null cursor also counts as the end.
    while (current_ < recno) {
      if (at_end_ || !cursor_ || !cursor_->Fetch()) {
        at_end_ = true;
        return false;
      }
      ++current_;
    }
    return true;
  }

  // Reads from the row fetched last, so the cursor must be open and positioned on a row.
  void ReadField(int index, TFieldSlot& slot) override { cursor_->Read(index, slot); }

  int Append(const TRecordBuffer& record) override {
    (void)record;
    // Every append is refused, because these cursors are read-only.
    DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), dataset_);
  }

 private:
  void Restart() {
    cursor_.reset();
    current_ = -1;
    // at_end_ stays true while the new cursor is built and checked, so a failure here leaves Seek
    // returning false instead of fetching.
    at_end_ = true;  // until the statement runs again
    // The statement reruns in the same transaction that Open created.
    cursor_ = std::make_unique<fbclient::Cursor>(attachment_, *transaction_, sql_);
    const std::vector<fbclient::Column>& now = cursor_->columns();
    bool same = now.size() == columns_.size();
    for (size_t i = 0; same && i < now.size(); ++i)
      same = now[i].name == columns_[i].name && now[i].kind == columns_[i].kind && now[i].scale == columns_[i].scale;
    if (!same)
      DatabaseError(QStringLiteral("The columns of the rows changed; close the dataset and open it again"), dataset_);
    at_end_ = false;
  }

  [[noreturn]] void Unidirectional() const {
    DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"), dataset_);
  }

  fbclient::Attachment& attachment_;
  QString sql_;
  const TComponent* dataset_;
  std::unique_ptr<fbclient::Transaction> transaction_;
  std::unique_ptr<fbclient::Cursor> cursor_;
  std::vector<fbclient::Column> columns_;  // as the first run gave them
  int current_ = -1;  // the row fetched last, from 0
  // Set when a fetch fails or no cursor exists; RecordCount depends on it.
  bool at_end_ = false;
};

}  // namespace

// ---- TCustomSQLDataSet

TCustomSQLDataSet::TCustomSQLDataSet(TComponent* owner) : TDataSet(owner) {}

TCustomSQLDataSet::~TCustomSQLDataSet() {
  Close();
  // The dataset unregisters after closing, so the connection never keeps a pointer to a destroyed
  // dataset.
  if (connection_) connection_->UnregisterDataSet(this);
}

void TCustomSQLDataSet::SetSQLConnection(TSQLConnection* connection) {
  if (connection == connection_) return;
  // The open cursor uses the old connection's attachment, so it is closed before the switch.
  Close();
  if (connection_) connection_->UnregisterDataSet(this);
  connection_ = connection;
  if (connection_) connection_->RegisterDataSet(this);
}

void TCustomSQLDataSet::ForgetConnection() {
  Close();
  // The dataset does not unregister here; the connection's destructor, which calls this, clears
  // its own list.
  connection_ = nullptr;
}

std::unique_ptr<TDataCursor> TCustomSQLDataSet::CreateCursor() {
  if (!connection_) DatabaseError(QStringLiteral("Missing SQLConnection property"), this);
  QString sql = CommandSql();
  if (sql.trimmed().isEmpty()) DatabaseError(QStringLiteral("No SQL statement available"), this);
  // Attachment() opens the connection if needed, so a connect failure surfaces here when the
  // dataset opens.
  return std::make_unique<SqlCursor>(connection_->Attachment(), std::move(sql), this);
}

// ---- TSQLDataSet

namespace {

// A table name as the statement must spell it: a plain name in upper case, quoted, so that it can be
// neither a keyword nor anything but a name; any other text quoted as it stands, quotes doubled.
QString QuotedTableName(const QString& name) {
  // A plain name starts with an ASCII letter and continues with ASCII letters, digits, '_' or '$'.
  // "customers" becomes "\"CUSTOMERS\"", "Order Items" keeps its case, and a\"b becomes
  // "\"a\"\"b\"".
  bool plain = !name.isEmpty() && name[0].isLetter() && name[0].unicode() < 128;
  for (QChar c : name)
    if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'))) plain = false;
  QString text = plain ? name.toUpper() : name;
  text.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

TSQLDataSet::TSQLDataSet(TComponent* owner) : TCustomSQLDataSet(owner) {}

void TSQLDataSet::SetCommandType(TSQLCommandType type) {
  // Setting the current type again does nothing and leaves the dataset open.
  if (type == command_type_) return;
  Close();
  command_type_ = type;
  dbx_command_type_ = type == ctTable       ? QStringLiteral("Dbx.Table")
                      : type == ctStoredProc ? QStringLiteral("Dbx.StoredProcedure")
                                             : QStringLiteral("Dbx.SQL");
}

void TSQLDataSet::SetCommandText(const QString& text) {
  if (text == command_text_) return;
  Close();
  command_text_ = text;
}

void TSQLDataSet::SetDbxCommandType(const QString& type) {
  if (type == QLatin1String("Dbx.Table"))
    SetCommandType(ctTable);
  else if (type == QLatin1String("Dbx.StoredProcedure"))
    SetCommandType(ctStoredProc);
  else if (type == QLatin1String("Dbx.SQL"))
    SetCommandType(ctQuery);
  // An unknown string leaves CommandType unchanged but is still stored exactly as given.
  dbx_command_type_ = type;
}

QString TSQLDataSet::CommandSql() const {
  switch (command_type_) {
    case ctTable:
      // An empty table name yields empty text, which CreateCursor reports as having no SQL
      // statement.
      if (command_text_.trimmed().isEmpty()) return {};
      return QStringLiteral("select * from ") + QuotedTableName(command_text_.trimmed());
    case ctStoredProc:
      DatabaseError(QStringLiteral("Stored procedures are not supported"), this);
    case ctQuery:
      break;
  }
  return command_text_;
}

// ---- TSQLQuery

TSQLQuery::TSQLQuery(TComponent* owner) : TCustomSQLDataSet(owner), sql_(std::make_unique<TStringList>()) {
  // Any change to the SQL lines closes the query, so an open cursor never shows stale text.
  sql_->OnChange = [this] { Close(); };
}

int TSQLQuery::ExecSQL(bool exec_direct) {
  (void)exec_direct;
  if (!SQLConnection()) DatabaseError(QStringLiteral("Missing SQLConnection property"), this);
  const QString text = sql_->Text();
  if (text.trimmed().isEmpty()) DatabaseError(QStringLiteral("No SQL statement available"), this);
  // The connection opens on demand, and ExecuteDirect returns the result of the committed
  // execution.
  return SQLConnection()->ExecuteDirect(text);
}
