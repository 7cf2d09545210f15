// TSQLConnection: a connection to a Firebird database through Firebird's client library.
//
// Every statement executed on the connection is committed by the server as soon as it succeeds
// (automatic commit); a statement that fails leaves nothing behind. Datasets read in read-only,
// read-committed transactions that end when they close.
#pragma once

#include <QMetaProperty>
#include <QString>
#include <memory>
#include <vector>

#include "db/db_errors.h"
#include "rtl/classes.h"
#include "rtl/strings.h"

namespace fbclient {
class Attachment;
}

class TCustomSQLDataSet;

// The driver name of the Firebird driver, the only one there is.
inline constexpr const char* kFirebirdDriverName = "InterXpress for Firebird";

class TSQLConnection : public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString ConnectionName READ ConnectionName WRITE SetConnectionName)
  Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
  Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
  Q_PROPERTY(TStrings* Params READ Params WRITE SetParams)
  Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)

 public:
  explicit TSQLConnection(TComponent* owner = nullptr);
  ~TSQLConnection() override;

  QString ConnectionName() const { return connection_name_; }
  void SetConnectionName(const QString& name) { connection_name_ = name; }
  QString DriverName() const { return driver_name_; }
  void SetDriverName(const QString& name) { driver_name_ = name; }
  // Kept as a setting; no login dialog is ever shown.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool prompt) { login_prompt_ = prompt; }

  // The connection parameters as "Name=Value" lines:
  //   DriverName  "InterXpress for Firebird" (used when the DriverName property is empty)
  //   Database    the database file's path on the server
  //   HostName    the server: a host name, or "host/port" for a port other than 3050; empty connects
  //               to Database as given
  //   User_Name   the account; empty takes the installation's (ISC_USER)
  //   Password    empty takes the installation's administrator password (ISC_PASSWORD in the
  //               environment, else the installation's settings file); never built into a program
  //   Compressed  "True" asks for wire compression
  //   Encrypted   "True" requires wire encryption
  //   BlobSize, ErrorResourceFile, LocaleCode  kept, with no effect on a Firebird connection
  // Read by name through Params()->Values("Database"); set with Params()->SetValues(...). A stored
  // form description of the connection never holds a Password value.
  TStrings* Params() const { return params_.get(); }
  // Copies the lines of `params`.
  void SetParams(TStrings* params) { params_->Assign(params); }

  bool Connected() const { return attachment_ != nullptr; }
  // Connects (true) or closes (false); see Open and Close.
  void SetConnected(bool connected);
  // Attaches to HostName:Database with the parameters above. Does nothing when connected. Raises
  // EDatabaseError for an unknown driver, a missing Database, and with Firebird's own text when the
  // server refuses or cannot be reached. No error text holds the password.
  void Open();
  // Closes every open dataset of this connection, then detaches. Does nothing when closed.
  void Close();

  // Executes one statement directly, connecting first when closed, and commits it. Returns the rows
  // the statement changed. Raises EDatabaseError with Firebird's text when it fails (nothing of it stays).
  int ExecuteDirect(const QString& sql);

  // For the datasets of this connection: the attachment, connecting first when closed.
  fbclient::Attachment& Attachment();
  void RegisterDataSet(TCustomSQLDataSet* dataset);
  void UnregisterDataSet(TCustomSQLDataSet* dataset);

 protected:
  void Loaded() override;
  // Connected is stored only when true.
  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  QString connection_name_;
  QString driver_name_;
  bool login_prompt_ = true;
  std::unique_ptr<TStrings> params_;
  bool streamed_connected_ = false;
  std::unique_ptr<fbclient::Attachment> attachment_;
  std::vector<TCustomSQLDataSet*> datasets_;
};
