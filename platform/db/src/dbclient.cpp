/*
 * Opens a client dataset from a provider component that is named by ProviderName and found among
 * the components of the dataset's owner. The records the provider fetches are served through a
 * TMemoryCursor.
 */
#include "db/dbclient.h"

#include <QMetaProperty>

#include "db/db_errors.h"
#include "db/memory_table.h"
#include "db/provider.h"

TClientDataSet::TClientDataSet(TComponent* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() {
  try {
    Close();
  } catch (...) {
  }
}

void TClientDataSet::SetProviderName(const QString& name) {
  if (name == provider_name_) return;
  // The provider can change only while the dataset is closed.
  CheckInactive();
  provider_name_ = name;
}

bool TClientDataSet::IsStoredProperty(const QMetaProperty& property) const {
  // Stored only when set.
  if (qstrcmp(property.name(), "ProviderName") == 0) return !provider_name_.isEmpty();
  return TDataSet::IsStoredProperty(property);
}

std::unique_ptr<TDataCursor> TClientDataSet::CreateCursor() {
  if (provider_name_.isEmpty())
    throw EDBClient(DatabaseErrorText(QStringLiteral("Missing data provider or data packet"), this));
  // Without an owner no provider can be found, and opening fails.
  TDataSetProvider* provider =
      Owner() ? qobject_cast<TDataSetProvider*>(Owner()->FindComponent(provider_name_)) : nullptr;
  if (!provider)
    throw EDBClient(DatabaseErrorText(QStringLiteral("Provider '%1' not found").arg(provider_name_), this));
  return std::make_unique<TMemoryCursor>(provider->FetchAll());
}
