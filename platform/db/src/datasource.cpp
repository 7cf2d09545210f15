/*
 * Connects a dataset to any number of data links. TDataSource registers with its dataset and
 * passes each dataset event on to every link, and TDataLink turns each event kind into a call to
 * its own handler. Both classes clear their pointers when the other side goes away, and each
 * affected link gets ActiveChanged.
 */
#include "db/datasource.h"

#include <algorithm>

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  if (dataset_) dataset_->Detach(this);
  dataset_ = nullptr;
  std::vector<TDataLink*> links;
  links.swap(links_);
  // Each link loses its source before its ActiveChanged runs, so it sees itself unlinked.
  for (TDataLink* l : links) {
    l->source_ = nullptr;
    l->ActiveChanged();
  }
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_) dataset_->Detach(this);
  dataset_ = dataset;
  if (dataset_) dataset_->Attach(this);
  // Links hear deActiveChange on any change of dataset, including a change to none.
  DataEvent(deActiveChange, nullptr);
}

void TDataSource::Notification(TComponent* component) {
  // When the removed component is this dataset, the link to it is dropped.
  if (dataset_ && component == dataset_) SetDataSet(nullptr);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
  for (size_t i = 0; i < links_.size(); ++i) links_[i]->Event(event, field);
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

TDataLink::~TDataLink() {
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  ActiveChanged();
}

void TDataLink::Event(TDataEvent event, TField* field) {
  switch (event) {
    case deActiveChange:
      ActiveChanged();
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled();
      break;
    case deRecordChange:
      RecordChanged(field);
      break;
    case deUpdateState:
      StateChanged();
      break;
  }
}
