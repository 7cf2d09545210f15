// TClientDataSet: an in-memory copy of a provider's dataset.
//
// Opening loads every row from the provider named by ProviderName, a TDataSetProvider with the
// same owner; records appended or edited afterwards stay in the copy and never reach the source;
// closing discards the copy.
#pragma once

#include <QString>

#include "db/dataset.h"

class TDataSetProvider;

class TClientDataSet : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(QString ProviderName READ ProviderName WRITE SetProviderName)

 public:
  explicit TClientDataSet(TComponent* owner);
  ~TClientDataSet() override;

  QString ProviderName() const { return provider_name_; }
  // Raises EDatabaseError while the dataset is open.
  void SetProviderName(const QString& name);

 protected:
  bool IsStoredProperty(const QMetaProperty& property) const override;
  // Raises EDBClient when ProviderName is empty or names no provider of the owner.
  std::unique_ptr<TDataCursor> CreateCursor() override;

 private:
  QString provider_name_;
};
