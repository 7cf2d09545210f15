// Records read in place (Table::MapRecords over File::Map) and the byte table of code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "dbf/create.h"
#include "dbf/table.h"
#include "test_util.h"

namespace pendrel::dbf {
namespace {

using testing::MustOpen;
using testing::TempDir;

// A table with a text and a number field and `n` records "R<i>" / i.
void Fill(const std::string& path, int n, Env* env = nullptr) {
  CreateOptions co;
  co.env = env;
  ASSERT_TRUE(CreateTable(path, {{"NAME", 'C', 12}, {"QTY", 'N', 6}}, co).ok());
  OpenOptions oo;
  oo.writable = true;
  oo.env = env;
  auto t = MustOpen(path, oo);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < n; ++i) {
    auto rec = t->NewRecord();
    ASSERT_TRUE(t->SetText(rec.data(), 0, "R" + std::to_string(i)).ok());
    ASSERT_TRUE(t->SetInt64(rec.data(), 1, i).ok());
    ASSERT_TRUE(t->Append(rec.data()).ok());
  }
}

// The mapped records are the bytes the block reader hands out, on the POSIX and the memory Env.
TEST(MapRecords, SameBytesAsTheBlockReader) {
  TempDir dir;
  auto mem = NewMemEnv();
  struct Case {
    const char* what;
    Env* env;
    std::string path;
    int records;
  } cases[] = {
      {"posix", nullptr, dir / "t.dbf", 5000},  // more than one block and one page
      {"memory", mem.get(), "m.dbf", 300},
      {"empty", nullptr, dir / "e.dbf", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(c.path, c.records, c.env);
    OpenOptions oo;
    oo.env = c.env;
    auto t = MustOpen(c.path, oo);
    ASSERT_NE(t, nullptr);
    auto m = t->MapRecords();
    ASSERT_TRUE(m.ok()) << m.status().ToString();
    ASSERT_EQ(m->count, static_cast<uint32_t>(c.records));
    ASSERT_EQ(m->stride, t->record_length());
    for (uint32_t i = 0; i < m->count; ++i) {
      auto rec = t->Record(i);
      ASSERT_TRUE(rec.ok());
      ASSERT_EQ(std::memcmp(*rec, m->data + static_cast<size_t>(i) * m->stride, m->stride), 0) << "record " << i;
    }
    // The view outlives the table.
    auto region = m->region;
    uint32_t last = m->count;
    t.reset();
    if (last > 0) {
      const uint8_t* rec = region->data() + static_cast<size_t>(last - 1) * m->stride;
      std::string name = "R" + std::to_string(last - 1);
      name.resize(12, ' ');
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 1), 12), name);
    }
  }
}

// A file cut short after the open gives a corruption error naming the file, not a mapping past its end.
TEST(MapRecords, FileCutShortAfterOpen) {
  TempDir dir;
  std::string path = dir / "cut.dbf";
  Fill(path, 100);
  auto t = MustOpen(path);
  ASSERT_NE(t, nullptr);
  std::filesystem::resize_file(path, t->header_length() + 10 * t->record_length());
  auto m = t->MapRecords();
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.status().code(), Code::kCorruption);
  EXPECT_NE(m.status().message().find(path), std::string::npos) << m.status().message();
}

// The byte table reads as TextCodec does, with NUL as a blank; two-byte code pages convert whole.
TEST(Utf8Table, ReadsAsTheCodec) {
  struct Case {
    const char* codepage;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"CP1252", "Jos\xE9 \x80", "Jos\xC3\xA9 \xE2\x82\xAC"},
      {"cp850", "S\x87o Paulo", "S\xC3\xA7o Paulo"},
      {"CP1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"CP1252", std::string("a\0b", 3), "a b"},
      {"CP932", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // two-byte characters
      {"UTF-8", "\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codepage);
    const Utf8Table* t = Utf8Table::Get(c.codepage);
    ASSERT_NE(t, nullptr);
    std::string out(4 * c.bytes.size(), '\0');
    out.resize(t->Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out.data()));
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(Utf8Table::Get(c.codepage), t);  // built once
  }
  // Every single byte converts as TextCodec converts it.
  auto codec = TextCodec::Open("CP437");
  ASSERT_TRUE(codec.ok());
  const Utf8Table* t = Utf8Table::Get("CP437");
  for (int b = 1; b < 256; ++b) {
    std::string in(1, static_cast<char>(b)), want, got(4, '\0');
    codec->ToUtf8(in, &want);
    got.resize(t->Decode(reinterpret_cast<const uint8_t*>(in.data()), 1, got.data()));
    EXPECT_EQ(got, want) << "byte " << b;
  }
  EXPECT_EQ(Utf8Table::Get("NO-SUCH-CODEPAGE"), nullptr);
}

}  // namespace
}  // namespace pendrel::dbf
