// Costs of the data-set layer itself, over rows in memory: field lookup by name, the benchmark's
// append-and-post record loop, the summing scan, and the client dataset's load.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "db/db.h"
#include "db/dbclient.h"
#include "db/provider.h"

namespace {

bool Smoke() { return std::getenv("PENDREL_BENCH_SMOKE") != nullptr; }

// Eight columns for the test table; InsertRecords writes seven of them and leaves STATUS
// untouched.
TFieldDefs RecordDefs() {
  return {{QStringLiteral("CODIGO"), ftInteger, 0, 0, false},
          {QStringLiteral("NOME"), ftString, 40, 0, false},
          {QStringLiteral("ENDERECO"), ftString, 40, 0, false},
          {QStringLiteral("BAIRRO"), ftString, 40, 0, false},
          {QStringLiteral("CIDADE"), ftString, 20, 0, false},
          {QStringLiteral("ESTADO"), ftString, 20, 0, false},
          {QStringLiteral("TOTAL"), ftBCD, 4, 20, false},
          {QStringLiteral("STATUS"), ftBCD, 6, 14, false}};
}

// A data set over an in-memory table held through a shared pointer and made in the constructor, so
// callers can reserve rows before Open. The destructor closes while the table member is still
// alive, since members are destroyed after the body runs.
class MemoryDataSet : public TDataSet {
 public:
  explicit MemoryDataSet(TComponent* owner)
      : TDataSet(owner), table(std::make_shared<TMemoryTable>(RecordDefs())) {}
  ~MemoryDataSet() override { Close(); }
  std::shared_ptr<TMemoryTable> table;

 protected:
  // Each open gets a new cursor sharing this data set's table.
  std::unique_ptr<TDataCursor> CreateCursor() override { return std::make_unique<TMemoryCursor>(table); }
};

void BM_FieldByNameLiteral(benchmark::State& state) {
  MemoryDataSet ds(nullptr);
  ds.Open();
  for (auto _ : state) {
    // The name differs in case from the defined ENDERECO.
    benchmark::DoNotOptimize(ds.FieldByName("Endereco"));
  }
}
BENCHMARK(BM_FieldByNameLiteral);

void BM_FieldByNameQString(benchmark::State& state) {
  MemoryDataSet ds(nullptr);
  ds.Open();
  // Built once outside the loop, so only the lookup is timed and not the conversion from a
  // literal.
  const QString name = QStringLiteral("Endereco");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ds.FieldByName(name));
  }
}
BENCHMARK(BM_FieldByNameQString);

// Append, seven look-ups and writes, Post: one record of the benchmark's insert phase.
void InsertRecords(TDataSet& ds, int n) {
  const QString text = QStringLiteral("teste teste teste teste steste ste");
  QString next = QStringLiteral("MG");
  for (int i = 1; i <= n; ++i) {
    ds.Append();
    ds.FieldByName("Codigo")->SetAsInteger(i);
    ds.FieldByName("Nome")->SetAsString(text);
    ds.FieldByName("Endereco")->SetAsString(text);
    ds.FieldByName("Bairro")->SetAsString(text);
    ds.FieldByName("Cidade")->SetAsString(text);
    ds.FieldByName("Total")->SetAsFloat(i * 10.02);
    ds.FieldByName("Estado")->SetAsString(next);
    // Alternates the state: record 1 gets MG, 2 gets SP, 3 gets MG, and so on; Total for record 3
    // is 30.06.
    next = next == QStringLiteral("MG") ? QStringLiteral("SP") : QStringLiteral("MG");
    ds.Post();
  }
}

void BM_AppendPostRecord(benchmark::State& state) {
  const int n = Smoke() ? 1000 : 100000;
  for (auto _ : state) {
    // A fresh data set per iteration, so each run appends n rows to an empty table; Reserve comes
    // before Open to size the table up front.
    MemoryDataSet ds(nullptr);
    ds.table->Reserve(n);
    ds.Open();
    ds.DisableControls();
    InsertRecords(ds, n);
    ds.EnableControls();
    benchmark::DoNotOptimize(ds.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendPostRecord)->Unit(benchmark::kMillisecond);

void BM_ScanSum(benchmark::State& state) {
  const int n = Smoke() ? 1000 : 100000;
  MemoryDataSet ds(nullptr);
  ds.Open();
  // Filled once before the loop, so only the scan is timed; with n even, exactly half the rows
  // (the even codes) are SP.
  InsertRecords(ds, n);
  for (auto _ : state) {
    double sum = 0;
    ds.First();
    while (!ds.Eof()) {
      // Both fields are looked up by name on every row, so lookup cost is part of the scan.
      if (ds.FieldByName("Estado")->AsString() == QLatin1String("SP"))
        sum += ds.FieldByName("Total")->AsFloat();
      ds.Next();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScanSum)->Unit(benchmark::kMillisecond);

// The client dataset's open: the provider copies every row of its source.
void BM_ClientDataSetOpen(benchmark::State& state) {
  const int n = Smoke() ? 1000 : 100000;
  TComponent form(nullptr);
  auto* source = new MemoryDataSet(&form);
  source->Open();
  InsertRecords(*source, n);
  auto* provider = new TDataSetProvider(&form);
  // The client dataset finds this provider by the same name given to it below; the two strings
  // must match.
  provider->SetName(QStringLiteral("dstTabela"));
  provider->SetDataSet(source);
  auto* cds = new TClientDataSet(&form);
  cds->SetProviderName(QStringLiteral("dstTabela"));
  for (auto _ : state) {
    cds->Open();
    benchmark::DoNotOptimize(cds->RecordCount());
    // Closing each time makes the next Open copy all n rows again.
    cds->Close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClientDataSetOpen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
