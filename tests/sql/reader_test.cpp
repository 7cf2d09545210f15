// The SQL engine reads tables through the DBF engine: its header checks, memo files and null flags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "dbf/create.h"
#include "dbf/table.h"
#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

class SqlReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sql_reader_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Creates a table and appends rows; `fill` sets the fields of one record.
  template <typename Fill>
  void Make(const std::string& name, const std::vector<dbf::FieldDef>& fields, int rows, Fill fill,
            dbf::TableKind kind = dbf::TableKind::kVisualFoxPro) {
    dbf::CreateOptions co;
    co.kind = kind;
    std::string path = (dir_ / name).string();
    ASSERT_TRUE(dbf::CreateTable(path, fields, co).ok());
    dbf::OpenOptions oo;
    oo.writable = true;
    auto t = dbf::Table::Open(path, oo);
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    for (int i = 0; i < rows; ++i) {
      auto rec = (*t)->NewRecord();
      fill(**t, rec.data(), i);
      ASSERT_TRUE((*t)->Append(rec.data()).ok());
    }
  }

  Result<std::unique_ptr<sql::ResultSet>> Run(const std::string& text) {
    auto conn = sql::Connection::Open(dir_.string(), sql::Settings{});
    if (!conn.ok()) return conn.status();
    return (*conn)->Execute(text);
  }

  fs::path dir_;
};

void PatchFile(const fs::path& p, long offset, std::initializer_list<uint8_t> bytes) {
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  for (uint8_t b : bytes) f.put(static_cast<char>(b));
}

// A damaged header stops the statement with the DBF engine's corruption error, naming file and offset.
TEST_F(SqlReader, DamagedHeaderGivesTheDbfCorruptionError) {
  struct Case {
    const char* what;
    long offset;
    std::initializer_list<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"header length past the file", 8, {0xFF, 0xFF}, "offset 8"},
      {"record count past the file", 4, {0x00, 0x00, 0x01, 0x00}, "offset 4"},
      {"record length not the sum of the fields", 10, {0x40, 0x00}, "offset 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Make("t", {{"NAME", 'C', 10}, {"QTY", 'N', 5}}, 3, [](dbf::Table& t, uint8_t* rec, int i) {
      ASSERT_TRUE(t.SetText(rec, 0, "n" + std::to_string(i)).ok());
    });
    ASSERT_TRUE(Run("select count(*) from t").ok());
    PatchFile(dir_ / "t.DBF", c.offset, c.bytes);
    auto rs = Run("select name from t");
    ASSERT_FALSE(rs.ok());
    EXPECT_EQ(rs.status().code(), Code::kCorruption) << rs.status().ToString();
    EXPECT_NE(rs.status().message().find("t.DBF"), std::string::npos) << rs.status().message();
    EXPECT_NE(rs.status().message().find(c.says), std::string::npos) << rs.status().message();
  }
}

// Text memos read as their text in the table's code page, in both memo pointer forms; an empty memo
// reads as ''; picture memos stay NULL.
TEST_F(SqlReader, MemoFieldsReadTheirText) {
  const std::string texts[] = {"first memo", "A\xC3\xA7\xC3\xA3o longa", ""};
  for (auto kind : {dbf::TableKind::kVisualFoxPro, dbf::TableKind::kFoxPro2}) {
    SCOPED_TRACE(kind == dbf::TableKind::kFoxPro2 ? "FoxPro 2" : "Visual FoxPro");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Make(
        "notes", {{"ID", 'N', 3}, {"BODY", 'M'}, {"PIC", 'G'}}, 3,
        [&](dbf::Table& t, uint8_t* rec, int i) {
          ASSERT_TRUE(t.SetInt64(rec, 0, i).ok());
          ASSERT_TRUE(t.SetText(rec, 1, texts[i]).ok());
          ASSERT_TRUE(t.SetText(rec, 2, "binary").ok());
        },
        kind);
    auto rs = Run("select id, body, pic from notes order by id");
    ASSERT_TRUE(rs.ok()) << rs.status().ToString();
    ASSERT_EQ((*rs)->row_count(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ((*rs)->row(i)[1].str(), texts[i]) << "row " << i;
      EXPECT_TRUE((*rs)->row(i)[2].is_null()) << "row " << i;
    }
    auto like = Run("select id from notes where body like '%memo%'");
    ASSERT_TRUE(like.ok()) << like.status().ToString();
    ASSERT_EQ((*like)->row_count(), 1);
    EXPECT_EQ((*like)->row(0)[0].i, 0);
  }
}

// A table without a code-page mark: memo text converts by the session's code page, as its C fields do.
TEST_F(SqlReader, MemoTextConvertsLikeTheTableText) {
  dbf::CreateOptions co;
  co.text.ansi_codepage = "CP850";  // stored bytes in CP850; the mark is cleared below
  std::string path = (dir_ / "m").string();
  ASSERT_TRUE(dbf::CreateTable(path, {{"NAME", 'C', 8}, {"BODY", 'M'}}, co).ok());
  {
    dbf::OpenOptions oo;
    oo.writable = true;
    oo.text = co.text;
    auto t = dbf::Table::Open(path, oo);
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    auto rec = (*t)->NewRecord();
    ASSERT_TRUE((*t)->SetText(rec.data(), 0, "S\xC3\xA3o").ok());
    ASSERT_TRUE((*t)->SetText(rec.data(), 1, "S\xC3\xA3o").ok());
    ASSERT_TRUE((*t)->Append(rec.data()).ok());
  }
  PatchFile(dir_ / "m.DBF", 29, {0x00});
  struct Case {
    bool oem;
    const char* codepage;
  } cases[] = {{true, "CP850"}, {false, "CP1252"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codepage);
    sql::Settings st;
    st.oem_translate = c.oem;
    auto conn = sql::Connection::Open(dir_.string(), st);
    ASSERT_TRUE(conn.ok());
    auto rs = (*conn)->Execute("select name, body from m");
    ASSERT_TRUE(rs.ok()) << rs.status().ToString();
    ASSERT_EQ((*rs)->row_count(), 1);
    EXPECT_EQ((*rs)->row(0)[1].str(), (*rs)->row(0)[0].str());
    if (c.oem) {
      EXPECT_EQ((*rs)->row(0)[1].str(), "S\xC3\xA3o");
    }
  }
}

// A table whose memo file is gone is reported as such, not as a missing table.
TEST_F(SqlReader, MissingMemoFileIsNoMissingTable) {
  Make("notes", {{"BODY", 'M'}}, 1, [](dbf::Table& t, uint8_t* rec, int) { ASSERT_TRUE(t.SetText(rec, 0, "x").ok()); });
  fs::remove(dir_ / "notes.FPT");
  auto rs = Run("select body from notes");
  ASSERT_FALSE(rs.ok());
  EXPECT_EQ(rs.status().message().find("table not found"), std::string::npos) << rs.status().message();
  EXPECT_NE(rs.status().message().find("memo file"), std::string::npos) << rs.status().message();
}

// Null flags after a varchar field: the varchar's length bit comes first, so the nullable field's
// bit is the second one.
TEST_F(SqlReader, NullFlagsAfterVarchar) {
  Make("v", {{"ID", 'N', 3}, {"TAG", 'V', 10}, {"QTY", 'N', 5, 0, true}}, 3, [](dbf::Table& t, uint8_t* rec, int i) {
    ASSERT_TRUE(t.SetInt64(rec, 0, i).ok());
    ASSERT_TRUE(t.SetText(rec, 1, i == 2 ? "full width" : "ab").ok());
    if (i == 1) ASSERT_TRUE(t.SetNull(rec, 2).ok());
    else ASSERT_TRUE(t.SetInt64(rec, 2, 10 + i).ok());
  });
  auto rs = Run("select id, tag, qty from v order by id");
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  ASSERT_EQ((*rs)->row_count(), 3);
  const char* tags[] = {"ab", "ab", "full width"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*rs)->row(i)[1].str(), tags[i]);
    if (i == 1) {
      EXPECT_TRUE((*rs)->row(i)[2].is_null());
    } else {
      ASSERT_FALSE((*rs)->row(i)[2].is_null());
      EXPECT_EQ((*rs)->row(i)[2].i, 10 + i);
    }
  }
}

// Numbers read the same whatever form the writer stored them in: right- or left-aligned, leading
// zeros, fewer or more decimals than declared, a sign; blank reads 0, junk reads NULL.
TEST_F(SqlReader, StoredNumbersReadAlikeInEveryForm) {
  struct Case {
    const char* stored;  // 8 bytes of an N(8,2) field
    bool null;
    int64_t cents;
  };
  const Case cases[] = {
      {"  123.45", false, 12345}, {"   -1.50", false, -150}, {"00012.30", false, 1230}, {"12.3    ", false, 1230},
      {"     1.5", false, 150},   {"  12.345", false, 1234}, {"  -0.005", false, 0},    {"+5.00   ", false, 500},
      {"    -.50", false, -50},   {"      7.", false, 700},  {"        ", false, 0},    {"********", true, 0},
      {" 1.2.3  ", true, 0},      {"   - 1.0", true, 0},     {"       -", true, 0},
  };
  const int n = static_cast<int>(std::size(cases));
  Make("nums", {{"ID", 'N', 3}, {"V", 'N', 8, 2}}, n, [&](dbf::Table& t, uint8_t* rec, int i) {
    ASSERT_TRUE(t.SetInt64(rec, 0, i).ok());
    std::memcpy(rec + t.schema().field(1).offset, cases[i].stored, 8);
  });
  auto rs = Run("select id, v from nums order by id");
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  ASSERT_EQ((*rs)->row_count(), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].stored);
    const sql::Value& v = (*rs)->row(i)[1];
    ASSERT_EQ(v.is_null(), cases[i].null);
    if (!cases[i].null) {
      EXPECT_EQ(v.scale, 2);
      EXPECT_EQ(v.i, cases[i].cents);
    }
  }
}

// Text reads without its trailing blanks and NULs, in fields of every width around the 8-byte steps
// the reader takes; code-page bytes convert wherever they stand.
TEST_F(SqlReader, TextReadsWithoutTrailingBlanksAtEveryWidth) {
  struct Case {
    std::string stored;  // the whole field
    std::string text;    // as read, UTF-8
  };
  const Case cases[] = {
      {"ab ", "ab"},
      {"abc       ", "abc"},
      {std::string("abc\0\0 \0   ", 10), "abc"},
      {"  abc     ", "  abc"},
      {"abcdefghij", "abcdefghij"},
      {"          ", ""},
      {"abcdefgh  ", "abcdefgh"},
      {"abcdefghi         ", "abcdefghi"},
      {"a\xe7\xe3o      ", "a\xc3\xa7\xc3\xa3o"},  // the table is marked CP1252: c-cedilla, a-tilde
      {"abcdefghijklm\xe9 ", "abcdefghijklm\xc3\xa9"},
  };
  const int n = static_cast<int>(std::size(cases));
  std::vector<dbf::FieldDef> fields = {{"ID", 'N', 3}};
  for (int i = 0; i < n; ++i)
    fields.push_back({"T" + std::to_string(i), 'C', static_cast<int>(cases[i].stored.size())});
  Make("texts", fields, 1, [&](dbf::Table& t, uint8_t* rec, int) {
    ASSERT_TRUE(t.SetInt64(rec, 0, 1).ok());
    for (int i = 0; i < n; ++i)
      std::memcpy(rec + t.schema().field(static_cast<size_t>(i) + 1).offset, cases[i].stored.data(), cases[i].stored.size());
  });
  std::string cols = "id";
  for (int i = 0; i < n; ++i) cols += ", t" + std::to_string(i);
  auto rs = Run("select " + cols + " from texts");
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  ASSERT_EQ((*rs)->row_count(), 1);
  for (int i = 0; i < n; ++i) EXPECT_EQ((*rs)->row(0)[static_cast<size_t>(i) + 1].str(), cases[i].text) << i;
}

}  // namespace
