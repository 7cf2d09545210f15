#include "dbexpress/sqldataset.h"

#include "fb_client.h"

struct TCustomSQLDataSet::OpenState {
  fbclient::Transaction transaction;
  fbclient::Cursor cursor;
  bool eof = false;
  OpenState(fbclient::Attachment& attachment, const QString& sql)
      : transaction(attachment, fbclient::Transaction::Mode::kReadOnly), cursor(attachment, transaction, sql) {}
};

// ---- TCustomSQLDataSet

TCustomSQLDataSet::TCustomSQLDataSet(TComponent* owner) : TComponent(owner) {}

TCustomSQLDataSet::~TCustomSQLDataSet() {
  open_.reset();
  if (connection_) connection_->UnregisterDataSet(this);
}

void TCustomSQLDataSet::SetSQLConnection(TSQLConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) connection_->UnregisterDataSet(this);
  connection_ = connection;
  if (connection_) connection_->RegisterDataSet(this);
}

void TCustomSQLDataSet::ForgetConnection() {
  open_.reset();
  connection_ = nullptr;
}

bool TCustomSQLDataSet::Active() const { return open_ != nullptr; }

void TCustomSQLDataSet::SetActive(bool active) {
  if (active)
    Open();
  else
    Close();
}

QString TCustomSQLDataSet::Label() const { return Name().isEmpty() ? ClassName() : Name(); }

void TCustomSQLDataSet::Open() {
  if (open_) return;
  if (!connection_) throw EDatabaseError(QStringLiteral("%1: no SQL connection is set").arg(Label()));
  const QString sql = CommandSql();
  if (sql.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("%1: no SQL statement is given").arg(Label()));
  auto state = std::make_unique<OpenState>(connection_->Attachment(), sql);
  state->eof = !state->cursor.Fetch();
  open_ = std::move(state);
}

void TCustomSQLDataSet::Close() {
  // The cursor goes first, then its read-only transaction, whose end changes nothing; neither raises.
  open_.reset();
}

int TCustomSQLDataSet::FieldCount() const { return open_ ? static_cast<int>(open_->cursor.columns().size()) : 0; }

const dbx::Column& TCustomSQLDataSet::Columns(int index) const {
  if (!open_ || index < 0 || index >= FieldCount())
    throw EDatabaseError(QStringLiteral("%1: column index %2 out of range").arg(Label()).arg(index));
  return open_->cursor.columns()[static_cast<size_t>(index)];
}

int TCustomSQLDataSet::FieldIndex(const QString& name) const {
  for (int i = 0; i < FieldCount(); ++i)
    if (open_->cursor.columns()[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TCustomSQLDataSet::Eof() const { return !open_ || open_->eof; }

void TCustomSQLDataSet::Next() {
  if (!open_ || open_->eof) return;
  open_->eof = !open_->cursor.Fetch();
}

QVariant TCustomSQLDataSet::FieldValue(int index) const {
  Columns(index);
  if (open_->eof) throw EDatabaseError(QStringLiteral("%1: no current row").arg(Label()));
  return open_->cursor.Value(index);
}

// ---- TSQLDataSet

namespace {

// A table name as the statement must spell it: a plain name in upper case, quoted, so that it can be
// neither a keyword nor anything but a name; any other text quoted as it stands, quotes doubled.
QString QuotedTableName(const QString& name) {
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
  dbx_command_type_ = type;
}

QString TSQLDataSet::CommandSql() const {
  switch (command_type_) {
    case ctTable:
      if (command_text_.trimmed().isEmpty()) return {};
      return QStringLiteral("select * from ") + QuotedTableName(command_text_.trimmed());
    case ctStoredProc:
      throw EDatabaseError(QStringLiteral("%1: stored procedures are not supported").arg(Label()));
    case ctQuery:
      break;
  }
  return command_text_;
}

// ---- TSQLQuery

TSQLQuery::TSQLQuery(TComponent* owner) : TCustomSQLDataSet(owner) {}

void TSQLQuery::SetSQL(const QStringList& lines) {
  Close();
  sql_ = lines;
}

void TSQLQuery::SetText(const QString& text) {
  Close();
  sql_ = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

int TSQLQuery::ExecSQL(bool exec_direct) {
  (void)exec_direct;
  if (!SQLConnection()) throw EDatabaseError(QStringLiteral("%1: no SQL connection is set").arg(Label()));
  const QString text = Text();
  if (text.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("%1: no SQL statement is given").arg(Label()));
  return SQLConnection()->ExecuteDirect(text);
}
