// The DBF engine against the least work the same job needs.
//
//   append_engine    open the benchmark's table through the C interface, then per record one append,
//                    seven field assignments by name and one post; close.
//   append_baseline  the same record bytes formatted by hand, with the system calls a shared-mode
//                    append needs and nothing else: lock the header, read the count (another process
//                    may have appended), write the record and end marker, write the count, unlock.
//   scan_engine      reopen the table and sum TOTAL over the ESTADO = "SP" records, through the
//                    engine's raw-record path with its value decoders.
//   scan_baseline    read() the file in 64 KiB blocks and do the same sum with a hand-written parse.
//
// Each runs at two record counts; the counters show resident memory (see MemoryCounters), which
// stays flat when the record count grows. PENDREL_BENCH_SMOKE=1 runs tiny counts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "capi/table.h"
#include "dbf/table.h"

namespace {

namespace fs = std::filesystem;
// 34 characters: it fits the 40-wide text fields and PutText cuts it to 20 in CIDADE.
const char* kText = "teste teste teste teste steste ste";

bool Smoke() { return std::getenv("PENDREL_BENCH_SMOKE") != nullptr; }

// Made once per process with mkdtemp; main removes it with everything in it after all benchmarks.
std::string Dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/bench_dbf_XXXXXX";
    return std::string(::mkdtemp(tmpl));
  }();
  return dir;
}

// Peak resident size of the whole process so far, in kilobytes on Linux, so it also covers
// benchmarks run earlier.
long PeakRssKb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The second field of /proc/self/statm is resident pages, scaled by page size in KiB (4096-byte
// pages give 4); 0 when the file cannot be read.
long RssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory before and after, and the process's peak: run one benchmark at a time at both
// record counts to see that the peak does not grow with the count.
void MemoryCounters(benchmark::State& state, long rss_before) {
  state.counters["rss_growth_kb"] = static_cast<double>(RssKb() - rss_before);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void CreateTable(const std::string& path) {
  // Removes any table left by an earlier iteration; the path has no extension, and callers add
  // .DBF for the file on disk.
  pd_table_delete(path.c_str());
  // Field order fixes the offsets the hand-written code uses: after the one-byte deletion flag,
  // CODIGO at 1, Nome 7, Endereco 47, BAIRRO 87, CIDADE 127, ESTADO 147, TOTAL 167, STATUS 187.
  pd_field_def fields[] = {
      {"CODIGO", 'N', 6, 0, 0},  {"Nome", 'C', 40, 0, 0},   {"Endereco", 'C', 40, 0, 0}, {"BAIRRO", 'C', 40, 0, 0},
      {"CIDADE", 'C', 20, 0, 0}, {"ESTADO", 'C', 20, 0, 0}, {"TOTAL", 'N', 20, 4, 0},    {"STATUS", 'N', 14, 6, 0},
  };
  if (pd_table_create(path.c_str(), PD_TABLE_VFP, fields, 8, nullptr) != PD_OK) std::abort();
}

void FillWithEngine(const std::string& path, int n) {
  pd_table* t = nullptr;
  if (pd_table_open(path.c_str(), 0, nullptr, &t) != PD_OK) std::abort();
  for (int i = 1; i <= n; ++i) {
    // Return codes are combined with | and checked once after the post.
    int rc = pd_table_append(t);
    rc |= pd_table_set_int_by_name(t, "Codigo", i);
    rc |= pd_table_set_text_by_name(t, "Nome", kText);
    rc |= pd_table_set_text_by_name(t, "Endereco", kText);
    rc |= pd_table_set_text_by_name(t, "Bairro", kText);
    rc |= pd_table_set_text_by_name(t, "Cidade", kText);
    rc |= pd_table_set_double_by_name(t, "Total", i * 10.02);
    // Odd codes get MG and even codes SP, the same split the baseline writes.
    rc |= pd_table_set_text_by_name(t, "Estado", i % 2 ? "MG" : "SP");
    rc |= pd_table_post(t);
    if (rc != PD_OK) std::abort();
  }
  pd_table_close(t);
}

// Right-aligned digits of v in a field of width w.
void PutNumber(char* dst, int w, int64_t v) {
  // Example: 42 in width 6 gives four spaces then 42; a wider number keeps only its low digits.
  std::memset(dst, ' ', w);
  char* p = dst + w;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && p > dst);
}

void PutFixed(char* dst, int w, int dec, double v) {
  // llround keeps binary error from losing a digit: 30.06 with dec 4 becomes 300600 and is written
  // as 30.0600, right-aligned in w.
  int64_t scaled = std::llround(v * std::pow(10.0, dec));
  std::memset(dst, ' ', w);
  char* p = dst + w;
  for (int k = 0; k < dec; ++k) {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled && p > dst);
}

void PutText(char* dst, int w, const char* s) {
  size_t n = std::strlen(s);
  // Longer text is cut to w bytes, shorter text padded with spaces; no terminator is written.
  if (n > static_cast<size_t>(w)) n = w;
  std::memcpy(dst, s, n);
  std::memset(dst + n, ' ', w - n);
}

void FillWithBaseline(const std::string& path, int n) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) std::abort();
  uint8_t head[12];
  if (::pread(fd, head, 12, 0) != 12) std::abort();
  // Header length and record length, little-endian at bytes 8 and 10, read once since appending
  // does not change them.
  const uint32_t hlen = head[8] | head[9] << 8, rlen = head[10] | head[11] << 8;
  char rec[512];
  for (int i = 1; i <= n; ++i) {
    rec[0] = ' ';
    PutNumber(rec + 1, 6, i);
    PutText(rec + 7, 40, kText);
    PutText(rec + 47, 40, kText);
    PutText(rec + 87, 40, kText);
    PutText(rec + 127, 20, kText);
    PutText(rec + 147, 20, i % 2 ? "MG" : "SP");
    PutFixed(rec + 167, 20, 4, i * 10.02);
    std::memset(rec + 187, ' ', 14);
    // The end marker follows the record; the next append writes at the old end and so overwrites
    // it.
    rec[rlen] = 0x1A;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE;
    fl.l_len = 1;
    // An open-file-description write lock on one byte, waited for, serializes appenders across
    // processes and across descriptors within this one.
    if (::fcntl(fd, F_OFD_SETLKW, &fl) != 0) std::abort();
    uint8_t cnt[4];
    if (::pread(fd, cnt, 4, 4) != 4) std::abort();
    // Read under the lock, since the count may have grown since the last append.
    uint32_t count = cnt[0] | cnt[1] << 8 | cnt[2] << 16 | static_cast<uint32_t>(cnt[3]) << 24;
    // Count 0 writes at hlen, count 5 at hlen + 5 * rlen; the rlen + 1 bytes carry the record and
    // its end marker.
    if (::pwrite(fd, rec, rlen + 1, hlen + static_cast<off_t>(count) * rlen) != static_cast<ssize_t>(rlen + 1)) std::abort();
    ++count;
    uint8_t upd[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                      static_cast<uint8_t>(count >> 24)};
    if (::pwrite(fd, upd, 4, 4) != 4) std::abort();
    fl.l_type = F_UNLCK;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) std::abort();
  }
  ::close(fd);
}

void AppendEngine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = Dir() + "/append_engine";
  long rss0 = RssKb();
  for (auto _ : state) {
    // Table creation is left out of the time; opening, filling and closing are timed.
    state.PauseTiming();
    CreateTable(path);
    state.ResumeTiming();
    FillWithEngine(path, n);
  }
  state.counters["records"] = n;
  MemoryCounters(state, rss0);
  pd_table_delete(path.c_str());
}

void AppendBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = Dir() + "/append_baseline";
  long rss0 = RssKb();
  for (auto _ : state) {
    state.PauseTiming();
    CreateTable(path);
    state.ResumeTiming();
    // The baseline opens the file itself, so it needs the .DBF name.
    FillWithBaseline(path + ".DBF", n);
  }
  state.counters["records"] = n;
  MemoryCounters(state, rss0);
  pd_table_delete(path.c_str());
}

// Keeps one table, for the last count asked: a new n builds a new file, before any timed loop
// starts.
const std::string& ScanTable(int n) {
  static std::string path;
  static int filled = -1;
  if (filled != n) {
    path = Dir() + "/scan" + std::to_string(n);
    CreateTable(path);
    FillWithEngine(path, n);
    filled = n;
  }
  return path;
}

void ScanEngine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = ScanTable(n) + ".DBF";
  long rss0 = RssKb();
  double sum = 0;
  for (auto _ : state) {
    // Reopened every iteration, so opening the table is part of the scan time.
    auto t = pendrel::dbf::Table::Open(path);
    if (!t.ok()) std::abort();
    pendrel::dbf::Table& table = **t;
    const auto& schema = table.schema();
    const auto& estado = schema.field(schema.Find("Estado"));
    const auto& total = schema.field(schema.Find("Total"));
    sum = 0;
    for (uint32_t i = 0;;) {
      auto b = table.ReadBlock(i);
      if (!b.ok()) std::abort();
      // ReadBlock returns records from index i onward; an empty block means the end, and i
      // advances by the block's size.
      if (b->count == 0) break;
      for (uint32_t k = 0; k < b->count; ++k) {
        const uint8_t* rec = b->data + static_cast<size_t>(k) * b->stride;
        if (pendrel::dbf::Table::IsDeleted(rec)) continue;
        if (pendrel::dbf::TextEquals(estado, rec, "SP")) {
          double v;
          if (pendrel::dbf::DecodeDouble(total, rec, &v)) sum += v;
        }
      }
      i += b->count;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = n;
  // Both scans report their sum so they can be checked against each other: with 200 records it is
  // about 10.02 times (2+4+...+200), that is 101202.
  state.counters["sum"] = sum;
  MemoryCounters(state, rss0);
}

void ScanBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = ScanTable(n) + ".DBF";
  long rss0 = RssKb();
  double sum = 0;
  static char buf[65536 + 512];
  // SP padded with spaces to the 20-byte ESTADO width, as PutText stores it.
  static const char kSP[] = "SP                  ";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    uint8_t head[12];
    if (::pread(fd, head, 12, 0) != 12) std::abort();
    const uint32_t count = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
    const uint32_t hlen = head[8] | head[9] << 8, rlen = head[10] | head[11] << 8;
    // Whole records per 64 KiB read: with 201-byte records, 326 of them, 65526 bytes.
    const uint32_t per = sizeof buf / rlen > 0 ? 65536 / rlen : 1;
    sum = 0;
    for (uint32_t i = 0; i < count; i += per) {
      // The last block takes what remains: 1000 records in blocks of 326 end with 22.
      uint32_t m = count - i < per ? count - i : per;
      if (::pread(fd, buf, static_cast<size_t>(m) * rlen, hlen + static_cast<off_t>(i) * rlen) != static_cast<ssize_t>(m) * rlen)
        std::abort();
      for (uint32_t k = 0; k < m; ++k) {
        const char* rec = buf + static_cast<size_t>(k) * rlen;
        // Skips deleted records and non-SP ones, comparing the whole padded field at ESTADO's
        // fixed offset.
        if (rec[0] == '*' || std::memcmp(rec + 147, kSP, 20) != 0) continue;
        int64_t v = 0;
        int frac = -1;
        // Gathers all digits of TOTAL into v and counts those after the point: '30.0600' gives v =
        // 300600 and frac = 4, so 30.06; spaces are ignored and no point means dividing by one.
        for (int c = 167; c < 187; ++c) {
          char ch = rec[c];
          if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            if (frac >= 0) ++frac;
          } else if (ch == '.') {
            frac = 0;
          }
        }
        sum += static_cast<double>(v) / (frac == 4 ? 1e4 : std::pow(10.0, frac < 0 ? 0 : frac));
      }
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = n;
  state.counters["sum"] = sum;
  MemoryCounters(state, rss0);
}

void Counts(benchmark::internal::Benchmark* b) {
  if (Smoke()) {
    // Smoke runs use 200 and 2000 records, two iterations each; full runs let the library choose
    // the iteration count.
    b->Arg(200)->Arg(2000)->Iterations(2);
  } else {
    b->Arg(100000)->Arg(1000000);
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(AppendEngine)->Name("append_engine")->Apply(Counts);
BENCHMARK(AppendBaseline)->Name("append_baseline")->Apply(Counts);
BENCHMARK(ScanEngine)->Name("scan_engine")->Apply(Counts);
BENCHMARK(ScanBaseline)->Name("scan_baseline")->Apply(Counts);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Dir());
  return 0;
}
