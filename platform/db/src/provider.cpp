/*
 * Copies every row of a source dataset into a new in-memory table whose field definitions follow
 * the source's fields. The provider lets go of its dataset when it is notified about that
 * component.
 */
#include "db/provider.h"

#include "db/db_errors.h"

TDataSetProvider::TDataSetProvider(TComponent* owner) : TComponent(owner) {}

void TDataSetProvider::SetDataSet(TDataSet* dataset) {
  dataset_ = dataset;
  // The same pointer is held in three members. Notification compares a component with the last one
  // and clears all three on a match.
  guard_ = dataset;
  dataset_component_ = dataset;
}

void TDataSetProvider::Notification(TComponent* component) {
  if (component == dataset_component_) SetDataSet(nullptr);
}

std::shared_ptr<TMemoryTable> TDataSetProvider::FetchAll() {
  TDataSet* source = DataSet();
  if (!source) throw EDBClient(DatabaseErrorText(QStringLiteral("Missing DataSet property"), this));
  source->Open();
  // The copy describes the source's fields under their (unique) names.
  TFieldDefs defs;
  const int n = source->FieldCount();
  defs.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TField* f = source->Fields()[i];
    TFieldDef d;
    d.Name = f->FieldName();
    d.DataType = f->DataType();
    d.Size = f->Size();
    d.Precision = f->Precision();
    d.Required = f->Required();
    defs.push_back(std::move(d));
  }
  auto table = std::make_shared<TMemoryTable>(std::move(defs));
  // Control updates are paused while the rows are walked. They are resumed on both the normal path
  // and the throwing path, and the exception is rethrown.
  source->DisableControls();
  try {
    source->First();
    while (!source->Eof()) {
      // Each source row becomes a new record whose slots are filled by position, in the same order
      // as the definitions built above.
      const int recno = table->AddRecord();
      for (int i = 0; i < n; ++i) table->Value(recno, i) = source->Slot(i);
      source->Next();
    }
  } catch (...) {
    source->EnableControls();
    throw;
  }
  source->EnableControls();
  return table;
}
