/*
 * TSQLConnection owns at most one Firebird attachment, built from its Params and kept open until
 * Close. It also keeps a list of datasets; it closes them before it drops the attachment, and
 * detaches them when it is destroyed. While a form is loading, Connected is only remembered, and
 * Open runs from Loaded once every parameter has been read. Attachment() opens the connection on
 * demand, so ExecuteDirect and dataset cursors can connect lazily.
 */
#include "dbexpress/sqlconnection.h"

#include <algorithm>

#include "connection_params.h"
#include "dbexpress/sqldataset.h"
#include "fb_client.h"
#include "fb_settings.h"

namespace {

// Compares the trimmed text with "True" ignoring case: " true " counts as true, while "1" and
// "yes" count as false.
bool IsTrue(const QString& value) { return value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

void AssignUtf8(std::string& target, const QString& value) {
  const QByteArray bytes = value.toUtf8();
  // Copies the UTF-8 bytes by size rather than up to the first zero byte.
  target.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

TSQLConnection::TSQLConnection(TComponent* owner) : TComponent(owner), params_(std::make_unique<TConnectionParams>()) {}

TSQLConnection::~TSQLConnection() {
  // Datasets may outlive their connection: they close and let go of it.
  for (TCustomSQLDataSet* dataset : std::vector<TCustomSQLDataSet*>(datasets_)) dataset->ForgetConnection();
  datasets_.clear();
  // The attachment is released last, after every dataset has closed its cursor on it.
  attachment_.reset();
}

void TSQLConnection::SetConnected(bool connected) {
  if (Loading()) {
    // Other parameters may not have been read yet, so opening is deferred to Loaded.
    streamed_connected_ = connected;
    return;
  }
  if (connected)
    Open();
  else
    Close();
}

void TSQLConnection::Loaded() {
  TComponent::Loaded();
  // Opens only if the stored value was True; this runs after the base class's loading work.
  if (streamed_connected_) Open();
}

bool TSQLConnection::IsStoredProperty(const QMetaProperty& property) const {
  // Connected is written only while the connection is open, so a closed connection stores nothing
  // for it.
  if (qstrcmp(property.name(), "Connected") == 0) return Connected();
  return TComponent::IsStoredProperty(property);
}

void TSQLConnection::Open() {
  // Opening an already open connection does nothing, which lets Attachment() call Open on every
  // use.
  if (attachment_) return;
  // The DriverName property takes precedence over a DriverName entry in Params; the comparison
  // ignores case.
  const QString driver = driver_name_.isEmpty() ? params_->Values(QStringLiteral("DriverName")) : driver_name_;
  if (driver.compare(QLatin1String(kFirebirdDriverName), Qt::CaseInsensitive) != 0)
    DatabaseError(driver.isEmpty() ? QStringLiteral("Missing DriverName property")
                                   : QStringLiteral("Unknown driver: %1").arg(driver),
                  this);
  const QString database = params_->Values(QStringLiteral("Database"));
  if (database.trimmed().isEmpty())
    DatabaseError(QStringLiteral("Missing Database parameter"), this);

  const QString host = params_->Values(QStringLiteral("HostName")).trimmed();
  fbclient::AttachRequest request;
  // With HostName "srv" and Database "/data/x.fdb", the target is "srv:/data/x.fdb". With no host,
  // the Database value is used alone and untrimmed.
  AssignUtf8(request.target, host.isEmpty() ? database : host + QLatin1Char(':') + database);
  request.compressed = IsTrue(params_->Values(QStringLiteral("Compressed")));
  request.encrypted = IsTrue(params_->Values(QStringLiteral("Encrypted")));

  const QString user = params_->Values(QStringLiteral("User_Name"));
  const QString password = params_->Values(QStringLiteral("Password"));
  // The installation account is read only when a credential is missing. Explicit Params then
  // override it: User_Name "APP" with no Password gives user APP and the password from the
  // environment or file. swap leaves the account holding the old, empty request password, and its
  // destructor wipes what remains.
  if (user.isEmpty() || password.isEmpty()) {
    fbclient::InstallationAccount account;
    fbclient::ReadInstallationAccount(account);
    request.user = std::move(account.user);
    if (password.isEmpty()) request.password.swap(account.password);
  }
  if (!user.isEmpty()) AssignUtf8(request.user, user);
  if (!password.isEmpty()) AssignUtf8(request.password, password);

  // If the Attachment constructor throws, attachment_ stays empty and the connection remains
  // closed.
  attachment_ = std::make_unique<fbclient::Attachment>(request);
}

void TSQLConnection::Close() {
  // Iterates over a copy, so a dataset that changes the list while closing cannot invalidate the
  // loop.
  for (TCustomSQLDataSet* dataset : std::vector<TCustomSQLDataSet*>(datasets_)) dataset->Close();
  attachment_.reset();
}

int TSQLConnection::ExecuteDirect(const QString& sql) { return Attachment().ExecuteCommitted(sql); }

fbclient::Attachment& TSQLConnection::Attachment() {
  Open();
  return *attachment_;
}

void TSQLConnection::RegisterDataSet(TCustomSQLDataSet* dataset) {
  // A dataset is listed at most once, and UnregisterDataSet removes every occurrence.
  if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end()) datasets_.push_back(dataset);
}

void TSQLConnection::UnregisterDataSet(TCustomSQLDataSet* dataset) {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}
