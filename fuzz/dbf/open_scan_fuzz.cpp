// Fuzz target: open a table from arbitrary bytes and read everything in it, then append a record.
//
// Input: a 2-byte little-endian length n, then n bytes of table file (.DBF), then the memo file
// (.FPT). Both live in memory.
#include <cstdint>
#include <string>

#include "dbf/cursor.h"
#include "dbf/table.h"

using namespace pendrel::dbf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t n = data[0] | static_cast<size_t>(data[1]) << 8;
  data += 2;
  size -= 2;
  if (n > size) n = size;
  auto env = NewMemEnv();
  MemEnvPut(env.get(), "t.DBF", std::string(reinterpret_cast<const char*>(data), n));
  MemEnvPut(env.get(), "t.FPT", std::string(reinterpret_cast<const char*>(data + n), size - n));

  for (bool writable : {false, true}) {
    OpenOptions o;
    o.env = env.get();
    o.writable = writable;
    auto t = Table::Open("t", o);
    if (!t.ok()) continue;
    Table& table = **t;
    std::string text;
    Decimal d;
    double v;
    int64_t i64;
    Date date;
    DateTime dt;
    bool b;
    Cursor c(&table);
    int visited = 0;
    for (auto st = c.First(); st.ok() && !c.eof() && visited < 100000; st = c.Next(), ++visited) {
      auto rec = c.Current();
      if (!rec.ok()) break;
      for (size_t f = 0; f < table.schema().size(); ++f) {
        const Field& field = table.schema().field(f);
        (void)table.AsText(*rec, static_cast<int>(f), &text);
        DecodeDecimal(field, *rec, &d);
        DecodeDouble(field, *rec, &v);
        DecodeInt64(field, *rec, &i64);
        DecodeDate(field, *rec, &date);
        DecodeDateTime(field, *rec, &dt);
        DecodeLogical(field, *rec, &b);
        IsNull(table.schema(), field, *rec);
      }
    }
    if (!writable) {
      // The in-place view a scan reads: every record of it, each field's text bytes and memo.
      auto m = table.MapRecords();
      for (uint32_t r = 0; m.ok() && r < m->count && r < 100000; ++r) {
        const uint8_t* rec = m->data + static_cast<size_t>(r) * m->stride;
        for (size_t f = 0; f < table.schema().size(); ++f) {
          TextBytes(table.schema(), table.schema().field(f), rec);
          (void)table.MemoBytes(rec, static_cast<int>(f), &text);
        }
      }
    }
    if (writable) {
      auto rec = table.NewRecord();
      for (size_t f = 0; f < table.schema().size(); ++f) (void)table.SetText(rec.data(), static_cast<int>(f), "12");
      if (table.Append(rec.data()).ok()) {
        auto back = table.Record(table.record_count() - 1);
        (void)back;
      }
    }
  }
  return 0;
}
