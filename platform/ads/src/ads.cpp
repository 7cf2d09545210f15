/*
 * Implements the Advantage components over the engine library: a connection resolves its folder
 * and owns a lazily opened SQL session, tables and queries attach to it and build engine cursors,
 * and TAdsSettings writes the process-wide engine settings. Those settings live in one static
 * object that Apply writes and that Connect, SqlSession and the cursor factories read at the
 * moment they run, so a change affects only later connects, sessions and opens. Every cursor
 * factory calls Connect before asking for Folder or SqlSession, because both depend on the
 * connected state. Errors go through RaiseAds, which always throws.
 */
#include "ads/ads.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "apollo/engine_link.h"
#include "capi/sql.h"

using pendrel::packs::Engine;
using pendrel::packs::LoadEngine;

namespace {

// The one library name every lookup uses, so Disconnect closes the session with the same engine
// that opened it.
const char kEngineName[] = "ace32";

// Always throws; callers rely on it never returning, and the cursor settings take it as their
// raise function.
void RaiseAds(const QString& message, const TComponent* component) {
  throw EADSDatabaseError(DatabaseErrorText(message, component));
}

// A function-local static: one settings object per process, created at first use.
TAdsEngineSettings& EngineSettings() {
  static TAdsEngineSettings settings;
  return settings;
}

// An empty set admits any server; otherwise stADS_LOCAL must be in it, so stADS_REMOTE | stADS_AIS
// is refused.
bool AdmitsLocal(TAdsServerTypes types) { return types == TAdsServerTypes() || types.testFlag(stADS_LOCAL); }

// Returns only when the library is loaded; otherwise raises with the loader's error text.
const Engine* NeedEngine(const TComponent* component) {
  const Engine* engine = LoadEngine(kEngineName);
  if (!engine->loaded) RaiseAds(QString::fromStdString(engine->error), component);
  return engine;
}

}  // namespace

const TAdsEngineSettings& AdsEngineSettings() { return EngineSettings(); }

// --- TAdsConnection ----------------------------------------------------------------------------

TAdsConnection::TAdsConnection(TComponent* owner) : TComponent(owner) {}

// Disconnect may rethrow a dataset's Close error, which must not leave a destructor.
TAdsConnection::~TAdsConnection() {
  try {
    Disconnect();
  } catch (...) {
    // Closing a table while the window goes has nobody left to tell.
  }
}

// Setting the same value is accepted while connected; only a real change is refused.
void TAdsConnection::SetConnectPath(const QString& path) {
  if (path == connect_path_) return;
  if (connected_) RaiseAds(QStringLiteral("Cannot change ConnectPath while connected"), this);
  connect_path_ = path;
}

void TAdsConnection::SetAdsServerTypes(TAdsServerTypes types) {
  if (types == server_types_) return;
  if (connected_) RaiseAds(QStringLiteral("Cannot change AdsServerTypes while connected"), this);
  server_types_ = types;
}

// While the form loads the value is only remembered, and Loaded connects once every property,
// ConnectPath included, has been read.
void TAdsConnection::SetIsConnected(bool value) {
  if (Loading()) {
    streamed_connected_ = value;
    return;
  }
  if (value)
    Connect();
  else
    Disconnect();
}

void TAdsConnection::Loaded() {
  TComponent::Loaded();
  // The flag is cleared before Connect, so a Connect that raises leaves nothing pending.
  if (streamed_connected_) {
    streamed_connected_ = false;
    Connect();
  }
}

void TAdsConnection::Connect() {
  if (connected_) return;
  // Both the connection's own types and the process-wide types must admit the local server.
  if (!AdmitsLocal(server_types_) || !AdmitsLocal(EngineSettings().ServerTypes))
    RaiseAds(QStringLiteral("No Advantage server of the requested type is available: only the local server "
                            "(stADS_LOCAL) runs here"),
             this);
  NeedEngine(this);
  // The local server works on the folder itself, which must be there.
  QString folder = connect_path_;
  // Only when the path as given is no folder but its trimmed form is: "/data " becomes "/data",
  // while ConnectPath keeps the blanks.
  if (!folder.isEmpty() && !QFileInfo(folder).isDir() && QFileInfo(folder.trimmed()).isDir())
    folder = folder.trimmed();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    RaiseAds(QStringLiteral("Cannot connect to '%1': the folder does not exist").arg(connect_path_), this);
  folder_ = folder;
  connected_ = true;
}

void TAdsConnection::Disconnect() {
  if (!connected_) return;
  // Works on a copy because closing a dataset may change datasets_; connected_ is cleared first,
  // so a Disconnect reached again from a Close returns at once. Every dataset is closed even after
  // one fails; the first error is rethrown only after the SQL session is closed.
  std::vector<QPointer<TDataSet>> datasets = datasets_;
  connected_ = false;
  std::exception_ptr error;
  for (const QPointer<TDataSet>& t : datasets) {
    if (!t) continue;
    try {
      t->Close();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (sql_) LoadEngine(kEngineName)->sql.pd_sql_disconnect(sql_);
  sql_ = nullptr;
  if (error) std::rethrow_exception(error);
}

// The session is reused until Disconnect; the settings are read only here, at first open.
pd_sql_connection* TAdsConnection::SqlSession() {
  if (!connected_) RaiseAds(QStringLiteral("Not connected"), this);
  if (sql_) return sql_;
  const Engine* engine = NeedEngine(this);
  if (!engine->has_sql) RaiseAds(QStringLiteral("The engine library has no SQL engine"), this);
  const TAdsEngineSettings& current = EngineSettings();
  // The engine spells the year yyyy; the century-and-year "ccyy" means the same.
  const std::string date_format =
      QString(current.DateFormat)
          .replace(QStringLiteral("cc"), QStringLiteral("yy"), Qt::CaseInsensitive)
          .toStdString();
  // "MM/dd/ccyy" reaches the engine as "MM/dd/yyyy".
  pd_sql_settings settings{};
  settings.date_format = date_format.c_str();
  settings.show_deleted = current.ShowDeleted ? 1 : 0;
  const std::string path = folder_.toStdString();
  if (engine->sql.pd_sql_connect(path.c_str(), &settings, &sql_) != PD_OK) {
    // Reset so a later call tries to connect again.
    sql_ = nullptr;
    RaiseAds(QStringLiteral("Cannot connect to '%1': %2")
                 .arg(connect_path_, QString::fromUtf8(engine->sql.pd_last_error())),
             this);
  }
  return sql_;
}

void TAdsConnection::AttachDataSet(TDataSet* table) {
  // A dataset already in the list is not added twice.
  if (std::find(datasets_.begin(), datasets_.end(), table) == datasets_.end()) datasets_.emplace_back(table);
}

void TAdsConnection::DetachDataSet(TDataSet* table) {
  // Also drops entries whose dataset has been destroyed.
  datasets_.erase(std::remove_if(datasets_.begin(), datasets_.end(),
                                 [table](const QPointer<TDataSet>& t) { return t.isNull() || t == table; }),
                  datasets_.end());
}

// --- TAdsTable ---------------------------------------------------------------------------------

TAdsTable::TAdsTable(TComponent* owner) : TDataSet(owner) {}

TAdsTable::~TAdsTable() {
  Close();
  if (connection_) connection_->DetachDataSet(this);
}

// The table is closed while still attached to the old connection, then moves to the new one.
void TAdsTable::SetAdsConnection(TAdsConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) connection_->DetachDataSet(this);
  connection_ = connection;
  if (connection_) connection_->AttachDataSet(this);
}

void TAdsTable::SetTableName(const QString& name) {
  if (name == table_name_) return;
  Close();
  table_name_ = name;
}

void TAdsTable::SetTableType(TAdsTableTypes type) {
  if (type == table_type_) return;
  Close();
  table_type_ = type;
}

std::unique_ptr<TField> TAdsTable::CreateField(int index, const TFieldDef& def) {
  // Engine-specific fields first; the base class makes the rest.
  if (auto field = pendrel::packs::CreateEngineField(this, index, def)) return field;
  return TDataSet::CreateField(index, def);
}

std::unique_ptr<TDataCursor> TAdsTable::CreateCursor() {
  if (!connection_) RaiseAds(QStringLiteral("No AdsConnection"), this);
  if (table_name_.isEmpty()) RaiseAds(QStringLiteral("No TableName"), this);
  // The message uses ConnectPath because Folder is set only by Connect.
  if (table_type_ != ttAdsCDX)
    RaiseAds(QStringLiteral("Cannot open table %1: only ttAdsCDX tables are available")
                 .arg(pendrel::packs::TableFileName(connection_->ConnectPath(), table_name_)),
             this);
  connection_->Connect();
  const QString file = pendrel::packs::TableFileName(connection_->Folder(), table_name_);
  pendrel::packs::TableOpenSettings s;
  s.engine = NeedEngine(this);
  s.path = pendrel::packs::TablePath(connection_->Folder(), table_name_);
  s.display_path = file;
  // ShowDeleted is read at each open, so a later change affects only tables opened afterwards.
  s.flags = EngineSettings().ShowDeleted ? PD_OPEN_SHOW_DELETED : 0;
  s.component = this;
  s.raise = &RaiseAds;
  return std::make_unique<pendrel::packs::EngineTableCursor>(std::move(s));
}

// --- TAdsQuery ---------------------------------------------------------------------------------

TAdsQuery::TAdsQuery(TComponent* owner) : TDataSet(owner) {}

TAdsQuery::~TAdsQuery() {
  Close();
  if (connection_) connection_->DetachDataSet(this);
}

void TAdsQuery::SetAdsConnection(TAdsConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) connection_->DetachDataSet(this);
  connection_ = connection;
  if (connection_) connection_->AttachDataSet(this);
}

void TAdsQuery::SetSourceTableType(TAdsTableTypes type) {
  if (type == source_table_type_) return;
  Close();
  source_table_type_ = type;
}

std::unique_ptr<TDataCursor> TAdsQuery::CreateCursor() {
  if (!connection_) RaiseAds(QStringLiteral("No AdsConnection"), this);
  if (source_table_type_ != ttAdsCDX)
    RaiseAds(QStringLiteral("Only ttAdsCDX source tables are available"), this);
  const QString text = sql_.Text();
  // A statement of only blanks counts as none.
  if (text.trimmed().isEmpty()) RaiseAds(QStringLiteral("No SQL statement"), this);
  connection_->Connect();
  pendrel::packs::SqlOpenSettings s;
  s.engine = NeedEngine(this);
  s.session = connection_->SqlSession();
  s.sql = text.toStdString();
  s.component = this;
  s.raise = &RaiseAds;
  return std::make_unique<pendrel::packs::EngineSqlCursor>(std::move(s));
}

// --- TAdsSettings ------------------------------------------------------------------------------

TAdsSettings::TAdsSettings(TComponent* owner) : TComponent(owner) {}

// Apply runs before the member changes, so a refused value raises and leaves the setting as it
// was; during loading only the member is set and Loaded applies all settings together.
void TAdsSettings::SetDateFormat(const QString& format) {
  if (!Loading()) Apply(format, show_deleted_, server_types_);
  date_format_ = format;
}

void TAdsSettings::SetShowDeleted(bool value) {
  if (!Loading()) Apply(date_format_, value, server_types_);
  show_deleted_ = value;
}

void TAdsSettings::SetAdsServerTypes(TAdsServerTypes types) {
  if (!Loading()) Apply(date_format_, show_deleted_, types);
  server_types_ = types;
}

// Runs even when nothing was changed, so loading the component loads the engine library.
void TAdsSettings::Loaded() {
  TComponent::Loaded();
  Apply(date_format_, show_deleted_, server_types_);
}

void TAdsSettings::Apply(const QString& date_format, bool show_deleted, TAdsServerTypes server_types) const {
  NeedEngine(this);
  const QString f = date_format.toLower();
  // Checked without regard to case: "MM/dd/ccyy" passes through d, m and c, "yyyy-MM" fails for
  // lack of a day. All checks come before any write, so a refusal changes nothing.
  if (!f.contains(u'd') || !f.contains(u'm') || !(f.contains(u'y') || f.contains(u'c')))
    RaiseAds(QStringLiteral("Invalid date format '%1'").arg(date_format), this);
  if (!AdmitsLocal(server_types))
    RaiseAds(QStringLiteral("No Advantage server of the requested type is available: only the local server "
                            "(stADS_LOCAL) runs here"),
             this);
  TAdsEngineSettings& s = EngineSettings();
  s.DateFormat = date_format;
  s.ShowDeleted = show_deleted;
  s.ServerTypes = server_types;
}

void RegisterAdsClasses() { RegisterClasses<TAdsConnection, TAdsTable, TAdsQuery, TAdsSettings>(); }

namespace {
// The comma expression runs registration during static initialization of this file.
const bool registered = (RegisterAdsClasses(), true);
}
