// The speed test's default SQL text at scale 1 and 4: our engine over the DBF files (connect to last
// row, files read afresh every run) against SQLite over the same rows, already loaded, with an index on
// every join key. Under PENDREL_BENCH_SMOKE the scales shrink a hundredfold.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "gendata/gendata.h"
#include "gendata/sqlite_load.h"
#include "gendata/workload.h"
#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

// One seed for every generation, so both engines at a scale work on rows drawn from it.
constexpr uint64_t kSeed = 20170101;

// Arg 4 means scale 4.0, or 0.04 under smoke.
double ScaleOf(int64_t arg) { return std::getenv("PENDREL_BENCH_SMOKE") ? static_cast<double>(arg) * 0.01 : static_cast<double>(arg); }

struct Data {
  fs::path dir;
  sqlite3* db = nullptr;
};

// Load failure aborts; the index statements' results are not checked, and ANALYZE comes last so
// SQLite's planner has statistics for the new indexes.
void LoadSqlite(const std::vector<gendata::TableData>& tables, sqlite3* db) {
  if (!gendata::LoadIntoSqlite(tables, db).ok()) std::abort();
  const char* const kIndexes[] = {
      "CREATE INDEX sinf_k ON sinf(codigo_nf, serie_nf)",     "CREATE INDEX sinf_nat ON sinf(natoper_nf)",
      "CREATE INDEX sipronfs_k ON sipronfs(codigo_nf, serie_nf)", "CREATE INDEX sipronfs_item ON sipronfs(codigo_nfp)",
      "CREATE INDEX item_k ON item(coditem)",                 "CREATE INDEX tipomov_k ON tipomov(codigo_tm)",
      "CREATE INDEX ecfmovim_k ON ecfmovim(cupom, impressora)", "CREATE INDEX siproecf_k ON siproecf(cupom_pro, cod_imp)",
      "CREATE INDEX siproecf_item ON siproecf(codpro_pro)",   "CREATE INDEX sdadecf_k ON sdadecf(tp_mov)",
      "CREATE INDEX sincm_k ON SINCM(codigo_ncm)",            "ANALYZE"};
  for (const char* ix : kIndexes) sqlite3_exec(db, ix, nullptr, nullptr, nullptr);
}

// The generated folders and the loaded SQLite databases, removed when the program ends.
struct DataCache {
  std::map<int64_t, Data> data;
  ~DataCache() {
    for (auto& [arg, d] : data) {
      sqlite3_close(d.db);
      std::error_code ec;
      fs::remove_all(d.dir, ec);
    }
  }
};

// Generates the rows once per scale and writes them both as DBF files and into SQLite; both
// benchmarks at that scale share the result, and generation never runs inside a timed loop.
Data& DataFor(int64_t arg) {
  static DataCache cache;
  auto it = cache.data.find(arg);
  if (it != cache.data.end()) return it->second;
  Data d;
  // The process id and scale in the folder name keep runs and scales apart; a leftover folder of
  // that name is removed first.
  d.dir = fs::temp_directory_path() / ("pendrel_bench_sql_" + std::to_string(::getpid()) + "_" + std::to_string(arg));
  fs::remove_all(d.dir);
  auto tables = gendata::GenerateSample(ScaleOf(arg), kSeed);
  for (const auto& t : tables) {
    auto st = gendata::WriteDbf(t, d.dir.string());
    if (!st.ok()) std::abort();
  }
  sqlite3_open(":memory:", &d.db);
  LoadSqlite(tables, d.db);
  return cache.data.emplace(arg, d).first->second;
}

// Rewrites every occurrence of the two day-first date literals into year-first form for SQLite;
// the engine gets the text unchanged.
std::string SqliteText() {
  std::string s = gendata::kWorkloadSql;
  for (auto [from, to] : {std::pair<std::string, std::string>{"'01/01/2017'", "'2017-01-01'"}, {"'31/12/2017'", "'2017-12-31'"}})
    for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
  return s;
}

void workload_engine(benchmark::State& state) {
  Data& d = DataFor(state.range(0));
  int64_t rows = 0;
  for (auto _ : state) {
    // A new connection each iteration, so the DBF files are read afresh every run.
    auto conn = sql::Connection::Open(d.dir.string(), sql::Settings{});
    if (!conn.ok()) {
      state.SkipWithError(conn.status().ToString().c_str());
      return;
    }
    auto rs = (*conn)->Execute(gendata::kWorkloadSql);
    if (!rs.ok()) {
      state.SkipWithError(rs.status().ToString().c_str());
      return;
    }
    rows = (*rs)->row_count();
    // The first and last rows are touched so the time covers reaching the last row.
    if (rows > 0) {  // first, then last
      benchmark::DoNotOptimize((*rs)->row(0).p);
      benchmark::DoNotOptimize((*rs)->row(rows - 1).p);
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void workload_sqlite(benchmark::State& state) {
  Data& d = DataFor(state.range(0));
  const std::string text = SqliteText();
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    // Prepared each iteration, so SQLite's parse and plan are timed like the engine's; the step
    // loop counts rows and stops at the first non-row result.
    if (sqlite3_prepare_v2(d.db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(d.db));
      return;
    }
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

// Scales 1 and 4; the argument is also the DataFor cache key.
BENCHMARK(workload_engine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(workload_sqlite)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
