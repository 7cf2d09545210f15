// The Advantage data-access components over the client engine library (libace32.so), loaded at
// run time: a connection to a folder of tables, a table dataset on it, and the engine settings of
// the process.
//
// Only the local server exists: the engine works on the DBF files inside this process. A
// connection or settings component asked for another server type fails with an error that says
// so. The library is loaded when a connection connects and when a settings component is loaded
// from its stored form (or changed); a library that cannot be loaded is an EADSDatabaseError there.
#pragma once

#include <QFlags>
#include <QPointer>
#include <QString>
#include <vector>

#include "db/dataset.h"
#include "db/db_errors.h"
#include "rtl/strings.h"

struct pd_sql_connection;

namespace Ads {
Q_NAMESPACE

enum TAdsServerType : int { stADS_REMOTE = 1, stADS_LOCAL = 2, stADS_AIS = 4 };
Q_DECLARE_FLAGS(TAdsServerTypes, TAdsServerType)
Q_FLAG_NS(TAdsServerTypes)

// Table formats: the engine's own ADT (the components' default, not available here) and the
// FoxPro-style DBF family with CDX indexes.
enum TAdsTableTypes : int { ttAdsCDX = 1, ttAdsADT = 2 };
Q_ENUM_NS(TAdsTableTypes)

}  // namespace Ads
Q_DECLARE_OPERATORS_FOR_FLAGS(Ads::TAdsServerTypes)

using namespace Ads;

RTL_DECLARE_EXCEPTION(EADSDatabaseError, EDatabaseError);

class TAdsTable;

class TAdsConnection : public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString ConnectPath READ ConnectPath WRITE SetConnectPath)
  Q_PROPERTY(Ads::TAdsServerTypes AdsServerTypes READ AdsServerTypes WRITE SetAdsServerTypes)
  Q_PROPERTY(bool IsConnected READ IsConnected WRITE SetIsConnected)

 public:
  explicit TAdsConnection(TComponent* owner = nullptr);
  ~TAdsConnection() override;

  // The folder of the tables, handed to the engine exactly as given (and read back so); as the
  // engine finds a folder typed with blanks around it, so does the connection. Refused
  // (EADSDatabaseError) while connected.
  QString ConnectPath() const { return connect_path_; }
  void SetConnectPath(const QString& path);
  // The kinds of server the connection may use; empty admits any. Only stADS_LOCAL exists, so a
  // set without it cannot connect.
  TAdsServerTypes AdsServerTypes() const { return server_types_; }
  void SetAdsServerTypes(TAdsServerTypes types);

  bool IsConnected() const { return connected_; }
  // True connects, False disconnects. A stored True connects once the form is loaded.
  void SetIsConnected(bool value);
  // Loads the engine library and opens the folder; does nothing when connected. Raises
  // EADSDatabaseError when the server type is not available, the library cannot be loaded or the
  // folder is not there.
  void Connect();
  // Closes every dataset on the connection, then disconnects; does nothing when not connected.
  void Disconnect();

  // The datasets that use the connection (closed by Disconnect). A dataset attaches itself when
  // it is given the connection and detaches when it leaves it or goes.
  void AttachDataSet(TDataSet* dataset);
  void DetachDataSet(TDataSet* dataset);

  // The engine's SQL session on the folder, opened at its first use while connected and closed by
  // Disconnect, with the engine settings in force then. Raises EADSDatabaseError when not
  // connected or the engine refuses the folder.
  pd_sql_connection* SqlSession();
  // The folder the connection works on while connected: ConnectPath, or ConnectPath without the
  // blanks around it when only that names a folder.
  QString Folder() const { return folder_; }

 protected:
  void Loaded() override;

 private:
  QString connect_path_;
  TAdsServerTypes server_types_;
  bool connected_ = false;
  bool streamed_connected_ = false;
  std::vector<QPointer<TDataSet>> datasets_;
  pd_sql_connection* sql_ = nullptr;
  QString folder_;
};

class TAdsTable : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(TAdsConnection* AdsConnection READ AdsConnection WRITE SetAdsConnection)
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(Ads::TAdsTableTypes TableType READ TableType WRITE SetTableType)

 public:
  explicit TAdsTable(TComponent* owner = nullptr);
  ~TAdsTable() override;

  // The connection whose folder holds the table. Changing it closes the table.
  TAdsConnection* AdsConnection() const { return connection_.data(); }
  void SetAdsConnection(TAdsConnection* connection);
  // The table's name in the connection's folder, with or without extension (".DBF" is assumed),
  // found without regard to case. Changing it closes the table.
  QString TableName() const { return table_name_; }
  void SetTableName(const QString& name);
  // ttAdsADT by default; only ttAdsCDX tables can be opened. Changing it closes the table.
  TAdsTableTypes TableType() const { return table_type_; }
  void SetTableType(TAdsTableTypes type);

 protected:
  // Connects the connection first, then opens the table shared and writable. Raises
  // EADSDatabaseError naming the table when it cannot.
  std::unique_ptr<TDataCursor> CreateCursor() override;
  std::unique_ptr<TField> CreateField(int index, const TFieldDef& def) override;

 private:
  QPointer<TAdsConnection> connection_;
  QString table_name_;
  TAdsTableTypes table_type_ = ttAdsADT;
};

// Options of the tables a query reads; kept as settings.
class TAdsTableOptions : public TPersistent {
  Q_OBJECT
  Q_PROPERTY(int AdsIndexPageSize READ AdsIndexPageSize WRITE SetAdsIndexPageSize)

 public:
  int AdsIndexPageSize() const { return index_page_size_; }
  void SetAdsIndexPageSize(int value) { index_page_size_ = value; }

 private:
  int index_page_size_ = 0;
};

// A SELECT over the tables of the connection's folder, run by the engine when the query opens.
// The result is read-only.
class TAdsQuery : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(TAdsConnection* AdsConnection READ AdsConnection WRITE SetAdsConnection)
  Q_PROPERTY(TStrings* SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(Ads::TAdsTableTypes SourceTableType READ SourceTableType WRITE SetSourceTableType)
  Q_PROPERTY(TAdsTableOptions* AdsTableOptions READ AdsTableOptions)

 public:
  explicit TAdsQuery(TComponent* owner = nullptr);
  ~TAdsQuery() override;

  // Changing the connection closes the query.
  TAdsConnection* AdsConnection() const { return connection_.data(); }
  void SetAdsConnection(TAdsConnection* connection);
  // The statement: the text of all lines. Read at every open.
  TStrings* SQL() { return &sql_; }
  void SetSQL(TStrings* lines) { sql_.Assign(lines); }
  // ttAdsADT by default; only ttAdsCDX source tables can be read.
  TAdsTableTypes SourceTableType() const { return source_table_type_; }
  void SetSourceTableType(TAdsTableTypes type);
  TAdsTableOptions* AdsTableOptions() { return &table_options_; }

 protected:
  // Connects the connection first, then runs the statement. Raises EADSDatabaseError with the
  // engine's message when it cannot run.
  std::unique_ptr<TDataCursor> CreateCursor() override;

 private:
  QPointer<TAdsConnection> connection_;
  TStringList sql_;
  TAdsTableTypes source_table_type_ = ttAdsADT;
  TAdsTableOptions table_options_;
};

// The client engine's settings for the whole process. Each setting is handed to the engine when
// the component has been loaded from its stored form, and again whenever it is changed later;
// the engine library is loaded then, and a failure to load raises EADSDatabaseError.
class TAdsSettings : public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
  Q_PROPERTY(bool ShowDeleted READ ShowDeleted WRITE SetShowDeleted)
  Q_PROPERTY(Ads::TAdsServerTypes AdsServerTypes READ AdsServerTypes WRITE SetAdsServerTypes)

 public:
  explicit TAdsSettings(TComponent* owner = nullptr);

  // The date format of the engine's SQL and text conversions ("MM/dd/ccyy" by default); must
  // name a day, a month and a year (d, M, y or c letters). A setting the engine refuses raises
  // EADSDatabaseError and leaves the setting as it was.
  QString DateFormat() const { return date_format_; }
  void SetDateFormat(const QString& format);
  // True by default: records flagged as deleted are shown. False hides them from every table
  // opened afterwards.
  bool ShowDeleted() const { return show_deleted_; }
  void SetShowDeleted(bool value);
  // The server types every connection of the process may use; empty admits any.
  TAdsServerTypes AdsServerTypes() const { return server_types_; }
  void SetAdsServerTypes(TAdsServerTypes types);

 protected:
  void Loaded() override;

 private:
  // Hands the settings to the engine; raises and changes nothing when it refuses one.
  void Apply(const QString& date_format, bool show_deleted, TAdsServerTypes server_types) const;

  QString date_format_ = QStringLiteral("MM/dd/ccyy");
  bool show_deleted_ = true;
  TAdsServerTypes server_types_;
};

// The engine settings in force in the process (what the last TAdsSettings handed over).
struct TAdsEngineSettings {
  QString DateFormat = QStringLiteral("MM/dd/ccyy");
  bool ShowDeleted = true;
  TAdsServerTypes ServerTypes;
};
const TAdsEngineSettings& AdsEngineSettings();

// Registers TAdsConnection, TAdsTable, TAdsQuery and TAdsSettings with the form reader. The pack also does it
// when the program starts; calling it again is harmless.
void RegisterAdsClasses();
