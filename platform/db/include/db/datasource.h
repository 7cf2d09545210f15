// TDataSource and TDataLink: how data-aware controls follow a dataset.
//
// A control holds a TDataLink (subclassed for the events it cares about) and points it at a
// TDataSource; the source points at a dataset, which may be changed or cleared at any time. The
// dataset tells its sources what happens (unless its controls are disabled), and each source tells
// its links.
#pragma once

#include <vector>

#include "db/dataset.h"
#include "rtl/classes.h"

class TDataLink;

class TDataSource : public TComponent {
  Q_OBJECT
  Q_PROPERTY(TDataSet* DataSet READ DataSet WRITE SetDataSet)

 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataset_; }
  // Every link hears deActiveChange, whether or not either dataset is open. nullptr unlinks.
  void SetDataSet(TDataSet* dataset);
  // The linked dataset's state; dsInactive without one.
  TDataSetState State() const { return dataset_ ? dataset_->State() : dsInactive; }

 protected:
  void Notification(TComponent* component) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TField* field);
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  TDataSet* dataset_ = nullptr;
  std::vector<TDataLink*> links_;
};

// The observer a data-aware control holds. Override the events you need; each is called after the
// dataset has changed.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  // Links to `source` (nullptr unlinks) and calls ActiveChanged().
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const { return DataSet() && DataSet()->Active(); }

 protected:
  // The dataset opened or closed, or the source now shows another dataset.
  virtual void ActiveChanged() {}
  // Records were added, changed or reloaded: show everything anew.
  virtual void DataSetChanged() {}
  // Another record is current.
  virtual void DataSetScrolled() {}
  // A field of the current record was written.
  virtual void RecordChanged(TField* field) { (void)field; }
  // The dataset went to another state (browse, insert, edit).
  virtual void StateChanged() {}

 private:
  friend class TDataSource;
  void Event(TDataEvent event, TField* field);
  TDataSource* source_ = nullptr;
};
