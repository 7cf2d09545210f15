// TDataSetProvider: hands the rows of its dataset to a client dataset.
#pragma once

#include <QPointer>

#include "db/dataset.h"
#include "db/memory_table.h"
#include "rtl/classes.h"

class TDataSetProvider : public TComponent {
  Q_OBJECT
  Q_PROPERTY(TDataSet* DataSet READ DataSet WRITE SetDataSet)

 public:
  explicit TDataSetProvider(TComponent* owner);

  // nullptr once the dataset has been freed.
  TDataSet* DataSet() const { return guard_ ? dataset_ : nullptr; }
  void SetDataSet(TDataSet* dataset);

  // Opens the dataset when it is closed (it stays open), and copies its fields' definitions and
  // every row, from the first, into a new table. Raises EDBClient without a dataset; errors of the
  // dataset pass on.
  std::shared_ptr<TMemoryTable> FetchAll();

 protected:
  void Notification(TComponent* component) override;

 private:
  TDataSet* dataset_ = nullptr;
  // Tells whether dataset_ still exists; set with it.
  QPointer<QObject> guard_;
  const TComponent* dataset_component_ = nullptr;
};
