// The table half of the C interface, reached the way the platform packs reach it: the shared
// library loaded by name and every entry point resolved through the loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "capi/loader.h"

namespace {

namespace fs = std::filesystem;
using pendrel::capi::EngineLibrary;
using pendrel::capi::TableApi;

// Loads the "sde7" engine library and resolves its table entry points once per process. The lambda
// behind the static flag runs only on the first call, and the library object is static too, so the
// resolved function pointers stay valid after the lambda returns. Every later call still checks
// the flag, so a failed load fails each test that uses the interface, not only the first one.
const TableApi& Api() {
  static TableApi api;
  static bool loaded = [] {
    static EngineLibrary lib;
    std::string error;
    bool ok = lib.Open("sde7", &error) && pendrel::capi::LoadTableApi(lib, &api, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  EXPECT_TRUE(loaded);
  return api;
}

// Creates a uniquely named folder under /tmp and removes it with all its contents on destruction;
// operator/ joins a plain file name onto that folder path.
class TempDir {
 public:
  TempDir() {
    // The template must be a writable array, because mkdtemp replaces the six X characters in
    // place.
    char tmpl[] = "/tmp/pd_capi_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The benchmark's layout, with TOTAL as given.
int CreateBenchTable(const TableApi& api, const std::string& path, int total_width) {
  // Each entry gives a name, a type letter, a width, a number of decimals and a trailing zero.
  // TOTAL always keeps 4 decimals, whatever width the caller passes. With width 20 the field
  // widths add up to 6+40+40+40+20+20+20+14 = 200, which is the record size checked later less its
  // one flag byte.
  pd_field_def fields[] = {
      {"CODIGO", 'N', 6, 0, 0},   {"Nome", 'C', 40, 0, 0},   {"Endereco", 'C', 40, 0, 0},
      {"BAIRRO", 'C', 40, 0, 0},  {"CIDADE", 'C', 20, 0, 0}, {"ESTADO", 'C', 20, 0, 0},
      {"TOTAL", 'N', total_width, 4, 0}, {"STATUS", 'N', 14, 6, 0},
  };
  // Each definition is validated before the create call, so a bad entry is reported by its name.
  for (const auto& f : fields) EXPECT_EQ(api.pd_field_check(&f), PD_OK) << f.name;
  // Returns the create status unchanged, so the caller can assert on it next to pd_last_error.
  return api.pd_table_create(path.c_str(), PD_TABLE_VFP, fields, 8, nullptr);
}

// Appends the records numbered from to to, both ends included, and posts each one separately.
// Field names are given in mixed case ("Codigo", "Bairro") unlike the definitions, so lookup by
// name ignores case. Total is i*10.02, and Estado is MG for odd i and SP for even i: for 1 to 5
// the SP records are 2 and 4, with totals 20.04 and 40.08. A failed ASSERT returns only from this
// helper, and the calling test carries on.
void AppendBenchRecords(const TableApi& api, pd_table* t, int from, int to) {
  const char* text = "teste teste teste teste steste ste";
  for (int i = from; i <= to; ++i) {
    ASSERT_EQ(api.pd_table_append(t), PD_OK) << api.pd_last_error();
    ASSERT_EQ(api.pd_table_set_int_by_name(t, "Codigo", i), PD_OK) << api.pd_last_error();
    for (const char* f : {"Nome", "Endereco", "Bairro", "Cidade"})
      ASSERT_EQ(api.pd_table_set_text_by_name(t, f, text), PD_OK) << api.pd_last_error();
    ASSERT_EQ(api.pd_table_set_double_by_name(t, "Total", i * 10.02), PD_OK) << api.pd_last_error();
    ASSERT_EQ(api.pd_table_set_text_by_name(t, "Estado", i % 2 ? "MG" : "SP"), PD_OK) << api.pd_last_error();
    ASSERT_EQ(api.pd_table_post(t), PD_OK) << api.pd_last_error();
  }
}

// Each of the three engine library names must open and resolve every table entry point. An unknown
// name fails, and the error text names the file the loader looked for, built as lib<name>.so.
TEST(TableApi, EveryEngineLibraryCarriesTheWholeInterface) {
  for (const char* name : {"sde7", "ace32", "sdesql7"}) {
    EngineLibrary lib;
    std::string error;
    TableApi api;
    ASSERT_TRUE(lib.Open(name, &error)) << error;
    EXPECT_TRUE(pendrel::capi::LoadTableApi(lib, &api, &error)) << name << ": " << error;
  }
  EngineLibrary missing;
  std::string error;
  EXPECT_FALSE(missing.Open("no_such_engine", &error));
  EXPECT_NE(error.find("libno_such_engine.so"), std::string::npos) << error;
}

TEST(TableApi, BenchmarkRunCreatesFillsSumsAndDeletes) {
  const TableApi& api = Api();
  TempDir dir;
  ASSERT_EQ(CreateBenchTable(api, dir / "teste", 20), PD_OK) << api.pd_last_error();
  // The create call adds a .DBF extension to the bare name it is given.
  ASSERT_TRUE(fs::exists(dir / "teste.DBF"));
  EXPECT_FALSE(fs::exists(dir / "teste.FPT"));  // no memo field, no memo file
  // Size of the empty table: a 32-byte header, 32 bytes for each of the 8 field descriptors, one
  // terminator byte, a 263-byte area and one more byte, 553 bytes in all.
  EXPECT_EQ(fs::file_size(dir / "teste.DBF"), 32u + 8 * 32 + 1 + 263 + 1);

  pd_table* t = nullptr;
  // The upper-case name TESTE still opens the file, which was created as teste.DBF.
  ASSERT_EQ(api.pd_table_open((dir / "TESTE").c_str(), 0, nullptr, &t), PD_OK) << api.pd_last_error();
  EXPECT_EQ(api.pd_table_eof(t), 1);  // empty table: at the end at once
  AppendBenchRecords(api, t, 1, 5);
  EXPECT_EQ(api.pd_table_record_count(t), 5);
  api.pd_table_close(t);

  // The table is reopened after close, so the reads below come from what the earlier handle wrote
  // to the file.
  ASSERT_EQ(api.pd_table_open((dir / "teste").c_str(), 0, nullptr, &t), PD_OK) << api.pd_last_error();
  int estado = api.pd_table_field_index(t, "Estado");
  int total = api.pd_table_field_index(t, "TOTAL");
  ASSERT_GE(estado, 0);
  ASSERT_GE(total, 0);
  double sum = 0;
  int rows = 0;
  ASSERT_EQ(api.pd_table_first(t), PD_OK);
  // Walks every record from first to eof and adds TOTAL only where ESTADO reads SP. The text read
  // comes back without the padding of the 20-wide field, since it compares equal to "SP". Records
  // 2 and 4 give 20.04 + 40.08 = 60.12.
  for (; !api.pd_table_eof(t); api.pd_table_next(t)) {
    const char* s;
    size_t len;
    ASSERT_EQ(api.pd_table_get_text(t, estado, &s, &len), PD_OK);
    if (std::string(s, len) == "SP") {
      double v;
      ASSERT_EQ(api.pd_table_get_double(t, total, &v), PD_OK);
      sum += v;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 5);
  EXPECT_NEAR(sum, 60.12, 1e-9);

  // On record 3 the 34-character text sits in the 20-wide CIDADE field, cut to its first 20
  // characters. TOTAL, 3*10.02 = 30.06, reads as text "30.0600" and as the decimal 300600 with
  // scale 4. The text getter accepts a nullptr length.
  ASSERT_EQ(api.pd_table_goto(t, 3), PD_OK);
  const char* s;
  ASSERT_EQ(api.pd_table_get_text_by_name(t, "cidade", &s, nullptr), PD_OK);
  EXPECT_STREQ(s, "teste teste teste te");
  ASSERT_EQ(api.pd_table_get_text_by_name(t, "TOTAL", &s, nullptr), PD_OK);
  EXPECT_STREQ(s, "30.0600");
  int64_t unscaled;
  int scale;
  ASSERT_EQ(api.pd_table_get_decimal_by_name(t, "total", &unscaled, &scale), PD_OK);
  EXPECT_EQ(unscaled, 300600);
  EXPECT_EQ(scale, 4);
  // No append ever sets STATUS, and it reads back as null.
  int is_null = 0;
  ASSERT_EQ(api.pd_table_get_null(t, api.pd_table_field_index(t, "STATUS"), &is_null), PD_OK);
  EXPECT_EQ(is_null, 1);
  api.pd_table_close(t);

  // 201-byte records, as the layout says.
  EXPECT_EQ(fs::file_size(dir / "teste.DBF"), 32u + 8 * 32 + 1 + 263 + 5 * 201 + 1);

  // Writes one-byte companion files, so the delete call has files to remove beside the table.
  std::ofstream(dir / "teste.CDX") << "x";
  std::ofstream(dir / "teste.FPT") << "x";
  EXPECT_EQ(api.pd_table_delete((dir / "teste").c_str()), PD_OK) << api.pd_last_error();
  EXPECT_FALSE(fs::exists(dir / "teste.DBF"));
  EXPECT_FALSE(fs::exists(dir / "teste.FPT"));
  EXPECT_FALSE(fs::exists(dir / "teste.CDX"));
  // A missing table is no error, and its companions stay when the table file is not there.
  std::ofstream(dir / "teste.FPT") << "x";
  EXPECT_EQ(api.pd_table_delete((dir / "teste").c_str()), PD_OK);
  EXPECT_TRUE(fs::exists(dir / "teste.FPT"));
}

// With width 11 and 4 decimals, 99800*10.02 = 999996 fits as "999996.0000" (11 characters).
// 99801*10.02 = 1000006.02 would need 12 characters as "1000006.0200". Its append and post still
// succeed, and that record reads back as 0.0 and as null.
TEST(TableApi, TotalTooWideForItsFieldIsStoredAsAsterisksAndTheRunGoesOn) {
  const TableApi& api = Api();
  TempDir dir;
  ASSERT_EQ(CreateBenchTable(api, dir / "teste", 11), PD_OK);
  pd_table* t = nullptr;
  ASSERT_EQ(api.pd_table_open((dir / "teste").c_str(), 0, nullptr, &t), PD_OK);
  AppendBenchRecords(api, t, 99800, 99801);
  ASSERT_EQ(api.pd_table_first(t), PD_OK);
  const char* s;
  ASSERT_EQ(api.pd_table_get_text_by_name(t, "total", &s, nullptr), PD_OK);
  EXPECT_STREQ(s, "999996.0000");
  ASSERT_EQ(api.pd_table_next(t), PD_OK);
  double v = -1;
  ASSERT_EQ(api.pd_table_get_double_by_name(t, "total", &v), PD_OK);
  EXPECT_EQ(v, 0.0);
  int is_null = 0;
  ASSERT_EQ(api.pd_table_get_null(t, api.pd_table_field_index(t, "total"), &is_null), PD_OK);
  EXPECT_EQ(is_null, 1);
  api.pd_table_close(t);
}

// A FoxPro table with a single 4-wide numeric field, so each record takes 5 bytes: the flag byte
// plus the field.
TEST(TableApi, NavigationAndDeletedRows) {
  const TableApi& api = Api();
  TempDir dir;
  pd_field_def f[] = {{"N", 'N', 4, 0, 0}};
  ASSERT_EQ(api.pd_table_create((dir / "nav").c_str(), PD_TABLE_FOXPRO, f, 1, nullptr), PD_OK) << api.pd_last_error();
  pd_table* t = nullptr;
  ASSERT_EQ(api.pd_table_open((dir / "nav.dbf").c_str(), 0, nullptr, &t), PD_OK) << api.pd_last_error();
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(api.pd_table_append(t), PD_OK);
    ASSERT_EQ(api.pd_table_set_int(t, 0, i), PD_OK);
    ASSERT_EQ(api.pd_table_post(t), PD_OK);
  }
  api.pd_table_close(t);
  {  // mark record 1 and 3 deleted, as another program would
    std::fstream io(dir / "NAV.DBF", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_FALSE(io.good());  // created as nav.DBF: the exact name differs
  }
  // The file exists as nav.DBF, with the base name kept as given and the extension upper case. The
  // earlier open as nav.dbf found it anyway.
  std::string file = dir / "nav.DBF";
  {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(io.good());
    // The header here is 32 bytes plus one 32-byte descriptor plus one terminator byte, 65 in all,
    // with no 263-byte area as in the VFP table. Records 0 and 2 (values 1 and 3) start at 65 and
    // 75, and a '*' in their first byte marks them deleted.
    uint32_t hlen = 32 + 32 + 1;
    for (int rec : {0, 2}) {
      io.seekp(hlen + rec * 5);
      io.put('*');
    }
  }
  // Opens the table with the given flags and lists each value going forward, with * after a
  // deleted one. It then walks back from last to bof listing record numbers. By default deleted
  // records are skipped in both directions, while PD_OPEN_SHOW_DELETED visits all four.
  auto values = [&](unsigned flags) {
    std::string seen;
    pd_table* h = nullptr;
    EXPECT_EQ(api.pd_table_open(file.c_str(), flags, nullptr, &h), PD_OK);
    for (api.pd_table_first(h); !api.pd_table_eof(h); api.pd_table_next(h)) {
      int64_t v;
      EXPECT_EQ(api.pd_table_get_int(h, 0, &v), PD_OK);
      seen += std::to_string(v) + (api.pd_table_deleted(h) ? "*" : "") + " ";
    }
    seen += "|";
    for (api.pd_table_last(h); !api.pd_table_bof(h); api.pd_table_prior(h)) seen += " " + std::to_string(api.pd_table_recno(h));
    api.pd_table_close(h);
    return seen;
  };
  EXPECT_EQ(values(0), "2 4 | 4 2");
  EXPECT_EQ(values(PD_OPEN_SHOW_DELETED), "1* 2 3* 4 | 4 3 2 1");

  // A freshly opened handle stands on the first visible record, which is record 2 here because
  // record 1 is deleted.
  ASSERT_EQ(api.pd_table_open(file.c_str(), PD_OPEN_READONLY, nullptr, &t), PD_OK);
  EXPECT_EQ(api.pd_table_recno(t), 2);
  EXPECT_EQ(api.pd_table_prior(t), PD_OK);  // nothing before: bof, still on record 2
  EXPECT_EQ(api.pd_table_bof(t), 1);
  EXPECT_EQ(api.pd_table_recno(t), 2);
  EXPECT_EQ(api.pd_table_goto(t, 3), PD_OK);  // go to reaches a deleted record
  EXPECT_EQ(api.pd_table_deleted(t), 1);
  EXPECT_EQ(api.pd_table_set_show_deleted(t, 1), PD_OK);
  EXPECT_EQ(api.pd_table_prior(t), PD_OK);
  EXPECT_EQ(api.pd_table_recno(t), 2);
  // Only four records exist, so goto rejects record 5.
  EXPECT_EQ(api.pd_table_goto(t, 5), PD_ERR_INVALID);
  EXPECT_EQ(api.pd_table_append(t), PD_ERR_INVALID);  // read-only
  EXPECT_NE(std::string(api.pd_last_error()).find("read-only"), std::string::npos);
  api.pd_table_close(t);
}

// A writer handle and a read-only reader handle stay open on the same table. After each post
// through the writer, next on the reader reaches the new record, so the end the reader sees moves
// with what the other handle posted.
TEST(TableApi, AReaderAtTheEndSeesWhatAnotherHandlePosted) {
  const TableApi& api = Api();
  TempDir dir;
  pd_field_def f[] = {{"N", 'N', 4, 0, 0}};
  ASSERT_EQ(api.pd_table_create((dir / "shared").c_str(), PD_TABLE_VFP, f, 1, nullptr), PD_OK);
  pd_table *writer = nullptr, *reader = nullptr;
  ASSERT_EQ(api.pd_table_open((dir / "shared").c_str(), 0, nullptr, &writer), PD_OK);
  ASSERT_EQ(api.pd_table_open((dir / "shared").c_str(), PD_OPEN_READONLY, nullptr, &reader), PD_OK);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(api.pd_table_append(writer), PD_OK);
    ASSERT_EQ(api.pd_table_set_int(writer, 0, i), PD_OK);
    ASSERT_EQ(api.pd_table_post(writer), PD_OK);
    // The reader stands at the end (or on nothing, at first); moving on reaches the new record.
    ASSERT_EQ(api.pd_table_next(reader), PD_OK);
    ASSERT_EQ(api.pd_table_eof(reader), 0) << i;
    int64_t v = 0;
    ASSERT_EQ(api.pd_table_get_int(reader, 0, &v), PD_OK);
    EXPECT_EQ(v, i);
    EXPECT_EQ(api.pd_table_recno(reader), i);
  }
  ASSERT_EQ(api.pd_table_next(reader), PD_OK);
  EXPECT_EQ(api.pd_table_eof(reader), 1);
  EXPECT_EQ(api.pd_table_record_count(reader), 3);
  api.pd_table_close(reader);
  api.pd_table_close(writer);
}

// A failing call returns a code and leaves a text and a code for pd_last_error and
// pd_last_error_code. The later successful open shows that success resets both to PD_OK and an
// empty text.
TEST(TableApi, FailuresAnswerWithCodesAndTexts) {
  const TableApi& api = Api();
  TempDir dir;
  // The handle starts as a non-null value, so the test can see that a failed open writes nullptr
  // back.
  pd_table* t = reinterpret_cast<pd_table*>(1);
  EXPECT_EQ(api.pd_table_open((dir / "absent").c_str(), 0, nullptr, &t), PD_ERR_NOT_FOUND);
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(std::string(api.pd_last_error()).find("absent"), std::string::npos);
  EXPECT_EQ(api.pd_last_error_code(), PD_ERR_NOT_FOUND);

  // Each invalid definition is paired with a fragment of the expected error text. The same
  // definition must also make create fail, and no table file may be left afterwards.
  struct BadField {
    pd_field_def def;
    const char* text;
  } bad[] = {
      {{"1ABC", 'C', 10, 0, 0}, "begin with a letter"},
      {{"", 'C', 10, 0, 0}, "begin with a letter"},
      {{"ABC", '\0', 10, 0, 0}, "no type"},
      {{"ABC", 'C', 0, 0, 0}, "0 or less"},
      {{"ABC", 'N', -3, 0, 0}, "0 or less"},
      {{"ABC", 'N', 5, 4, 0}, "decimals"},
      {{"ABC", 'Z', 5, 0, 0}, "unknown type"},
      {{"ABC", 'D', 0, 0, 0}, "0 or less"},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(api.pd_field_check(&b.def), PD_ERR_INVALID) << b.text;
    EXPECT_NE(std::string(api.pd_last_error()).find(b.text), std::string::npos) << api.pd_last_error();
    EXPECT_EQ(api.pd_table_create((dir / "bad").c_str(), PD_TABLE_VFP, &b.def, 1, nullptr), PD_ERR_INVALID);
  }
  EXPECT_FALSE(fs::exists(dir / "bad.DBF"));

  pd_field_def ok[] = {{"A", 'C', 5, 0, 0}};
  ASSERT_EQ(api.pd_table_create((dir / "t").c_str(), PD_TABLE_VFP, ok, 1, nullptr), PD_OK);
  // Creating T while t exists fails, so the existence check ignores case.
  EXPECT_EQ(api.pd_table_create((dir / "T").c_str(), PD_TABLE_VFP, ok, 1, nullptr), PD_ERR_INVALID);  // exists
  ASSERT_EQ(api.pd_table_open((dir / "t").c_str(), 0, nullptr, &t), PD_OK);
  EXPECT_EQ(api.pd_last_error_code(), PD_OK);
  EXPECT_STREQ(api.pd_last_error(), "");
  EXPECT_EQ(api.pd_table_field_index(t, "nope"), -1);
  EXPECT_EQ(api.pd_last_error_code(), PD_ERR_NOT_FOUND);
  // Setters and post work only after an append: before it there is no record to write to, and
  // nothing to post.
  EXPECT_EQ(api.pd_table_set_text(t, 0, "x"), PD_ERR_INVALID);  // not appending
  EXPECT_EQ(api.pd_table_post(t), PD_ERR_INVALID);
  const char* s;
  EXPECT_EQ(api.pd_table_get_text(t, 0, &s, nullptr), PD_ERR_INVALID);  // no current record
  ASSERT_EQ(api.pd_table_append(t), PD_OK);
  EXPECT_EQ(api.pd_table_set_text(t, 7, "x"), PD_ERR_INVALID);
  EXPECT_EQ(api.pd_table_set_text(t, 0, nullptr), PD_ERR_INVALID);
  // Setting a double on a character field writes formatted text, and NaN is accepted there.
  EXPECT_EQ(api.pd_table_set_double_by_name(t, "A", NAN), PD_OK);  // text field: formatted text
  // Cancel drops the appended record, so the record count stays 0.
  EXPECT_EQ(api.pd_table_cancel(t), PD_OK);
  EXPECT_EQ(api.pd_table_record_count(t), 0);
  api.pd_table_close(t);
  // Null handles are taken without failing the test: close accepts one, eof reports 1 and next
  // returns PD_ERR_INVALID.
  api.pd_table_close(nullptr);
  EXPECT_EQ(api.pd_table_eof(nullptr), 1);
  EXPECT_EQ(api.pd_table_next(nullptr), PD_ERR_INVALID);
}

}  // namespace
