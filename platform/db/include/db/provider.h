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

  TDataSet* DataSet() const { return dataset_.data(); }
  void SetDataSet(TDataSet* dataset) { dataset_ = dataset; }

  // Opens the dataset when it is closed (it stays open), and copies its fields' definitions and
  // every row, from the first, into a new table. Raises EDBClient without a dataset; errors of the
  // dataset pass on.
  std::shared_ptr<TMemoryTable> FetchAll();

 protected:
  void Notification(TComponent* component) override;

 private:
  QPointer<TDataSet> dataset_;
};
