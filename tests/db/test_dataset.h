// An in-memory dataset for the tests: rows in a TMemoryTable that outlives opens, and switches that
// make its cursor fail.
#pragma once

#include <memory>

#include "db/db.h"

struct TTestFaults {
  bool open = false;
  bool append = false;
  bool close = false;
};

class TTestCursor : public TMemoryCursor {
 public:
  TTestCursor(std::shared_ptr<TMemoryTable> table, const TTestFaults& faults)
      : TMemoryCursor(std::move(table)), faults_(faults) {}
  void Open(TFieldDefs& defs) override {
    if (faults_.open) throw EDatabaseError(QStringLiteral("cannot open"));
    TMemoryCursor::Open(defs);
  }
  void Close() override {
    if (faults_.close) throw EDatabaseError(QStringLiteral("cannot close"));
  }
  int Append(const TRecordBuffer& record) override {
    if (faults_.append) throw EDatabaseError(QStringLiteral("record refused"));
    return TMemoryCursor::Append(record);
  }

 private:
  const TTestFaults& faults_;
};

class TTestDataSet : public TDataSet {
 public:
  TTestDataSet(TComponent* owner, TFieldDefs defs)
      : TDataSet(owner), table(std::make_shared<TMemoryTable>(std::move(defs))) {}
  ~TTestDataSet() override { Close(); }

  // Adds a row straight to the table: texts for text fields, numbers (C notation) otherwise; a
  // null QString is a null value.
  void AddRow(std::initializer_list<QString> values) {
    const int rec = table->AddRecord();
    int i = 0;
    for (const QString& v : values) {
      TFieldSlot& s = table->Value(rec, i);
      const TFieldType t = table->Defs()[static_cast<size_t>(i)].DataType;
      if (v.isNull())
        s.Clear();
      else if (t == ftString || t == ftMemo)
        s.SetText(v);
      else if (t == ftInteger || t == ftSmallint || t == ftLargeint || t == ftBoolean)
        s.SetInt(v.toLongLong());
      else
        s.SetFloat(v.toDouble());
      ++i;
    }
  }

  std::shared_ptr<TMemoryTable> table;
  TTestFaults faults;

 protected:
  std::unique_ptr<TDataCursor> CreateCursor() override {
    return std::make_unique<TTestCursor>(table, faults);
  }
};

// The usual three columns: CODIGO integer, NOME text of 10, TOTAL float.
inline TFieldDefs SampleDefs() {
  return {{QStringLiteral("CODIGO"), ftInteger, 0, 0, false},
          {QStringLiteral("Nome"), ftString, 10, 0, false},
          {QStringLiteral("Total"), ftFloat, 0, 0, false}};
}
