// Tables we write read back with every value, in both table kinds, and the file looks as FoxPro's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "dbf/create.h"
#include "dbf/format.h"
#include "dbf/table.h"
#include "test_util.h"

namespace pendrel::dbf {
namespace {

using testing::MustOpen;
using testing::TempDir;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends one record that sets a value in each of the fourteen field types and a second record
// left mostly blank. It then reopens the table read-only under another spelling of its name and
// checks every value, the null flag, the trailing end-of-file byte, the table flags and the
// last-update date.
TEST(RoundTrip, EveryFieldTypeOfAVisualFoxProTable) {
  TempDir dir;
  // MAYBE is the only definition with a fifth member set. WEIGHT gives its 'B' field a decimals
  // count of 3, which is read back at the end.
  std::vector<FieldDef> defs = {
      {"NAME", 'C', 12},          {"PRICE", 'N', 10, 2},     {"RATIO", 'F', 12, 4},
      {"BORN", 'D'},              {"ACTIVE", 'L'},           {"NOTES", 'M'},
      {"QTY", 'I'},               {"WEIGHT", 'B', 0, 3},     {"COST", 'Y'},
      {"STAMP", 'T'},             {"NICK", 'V', 10},         {"RAW", 'Q', 6},
      {"MAYBE", 'C', 5, 0, true}, {"PICT", 'G'},
  };
  std::string created;
  // The path has no extension. The expected created name shows ".DBF" appended, and the memo
  // fields bring a companion ".FPT" file.
  ASSERT_TRUE(CreateTable(dir / "every", defs, {}, &created).ok());
  EXPECT_EQ(created, dir / "every.DBF");
  ASSERT_TRUE(std::filesystem::exists(dir / "every.FPT"));

  OpenOptions w;
  w.writable = true;
  auto t = MustOpen(dir / "every", w);
  ASSERT_TRUE(t);
  const Schema& s = t->schema();
  ASSERT_NE(s.null_flags(), nullptr);
  // Looks fields up by lower-case names, so every setter call below also exercises
  // case-insensitive lookup. A miss records a failure and passes -1 on to the setter.
  auto f = [&](const char* name) {
    int i = s.Find(name);
    EXPECT_GE(i, 0) << name;
    return i;
  };
  // Over 5000 bytes ending in non-ASCII text, so a long memo and its code page conversion are both
  // exercised.
  std::string long_memo(5000, 'm');
  long_memo += "ção";
  {
    auto rec = t->NewRecord();
    ASSERT_TRUE(t->SetText(rec.data(), f("name"), "Conceição and more").ok());  // cut to 12 bytes of CP1252
    ASSERT_TRUE(t->SetDouble(rec.data(), f("price"), -12.345).ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("ratio"), "3.14159").ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("born"), "1999-03-05").ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("active"), "T").ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("notes"), long_memo).ok());
    // The smallest 32-bit value. Writing it as a subtraction keeps the expression in int range
    // instead of negating a literal too large for int.
    ASSERT_TRUE(t->SetInt64(rec.data(), f("qty"), -2147483647 - 1).ok());
    // Reads back as exactly 0.1 below, although the field declares 3 decimals.
    ASSERT_TRUE(t->SetDouble(rec.data(), f("weight"), 0.1).ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("cost"), "1234.56789").ok());
    // A Julian day plus milliseconds since midnight: 17*3600 + 13*60 + 4 = 61984 s, so 61,984,999
    // ms. The text form shows only whole seconds, so the 999 is checked separately after decoding.
    DateTime dt{JulianDay(Date{2006, 4, 20}), (17 * 3600 + 13 * 60 + 4) * 1000 + 999};
    ASSERT_EQ(EncodeDateTime(s.field(f("stamp")), rec.data(), dt), EncodeResult::kOk);
    ASSERT_TRUE(t->SetText(rec.data(), f("nick"), "abc ").ok());
    // Built with an explicit length so the NUL bytes stay part of the value; it reads back as
    // exactly these three bytes.
    ASSERT_TRUE(t->SetText(rec.data(), f("raw"), std::string("\x00\x01\x02", 3)).ok());
    ASSERT_TRUE(t->SetNull(rec.data(), f("maybe")).ok());
    // Binary bytes, including NUL and 0xFF, stored in the 'G' field and expected back unchanged.
    ASSERT_TRUE(t->SetText(rec.data(), f("pict"), std::string("\x89PNG\x00\xFF", 6)).ok());
    ASSERT_TRUE(t->Append(rec.data()).ok());
  }
  {  // a second record: blanks everywhere, and the opposite extremes
    auto rec = t->NewRecord();
    // Lower-case "n" is accepted and reads back as "F".
    ASSERT_TRUE(t->SetText(rec.data(), f("active"), "n").ok());
    ASSERT_TRUE(t->SetInt64(rec.data(), f("qty"), 2147483647).ok());
    // One above the 32-bit range is refused with kInvalidInput. The record keeps the 2147483647
    // set just before, as the read-back of QTY shows.
    EXPECT_EQ(t->SetInt64(rec.data(), f("qty"), 2147483648LL).code(), Code::kInvalidInput);
    // Exactly ten characters, filling the V(10) field.
    ASSERT_TRUE(t->SetText(rec.data(), f("nick"), "exactly10!").ok());
    ASSERT_TRUE(t->SetText(rec.data(), f("maybe"), "x").ok());
    // Starts at 9 so the check proves Append overwrote it with the new record's zero-based index,
    // 1.
    uint32_t index = 9;
    ASSERT_TRUE(t->Append(rec.data(), &index).ok());
    EXPECT_EQ(index, 1u);
  }
  t.reset();

  // Upper-case name with a lower-case extension, while the file on disk is every.DBF, so opening
  // has to match the name regardless of case.
  t = MustOpen(dir / "EVERY.dbf");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->version(), kVisualFoxPro);
  EXPECT_EQ(t->record_count(), 2u);
  // 0x03 is the mark that CodePageOfMark maps to CP1252.
  EXPECT_EQ(t->codepage_mark(), 0x03);
  const Schema& r = t->schema();
  const uint8_t* rec = *t->Record(0);
  std::string text;
  auto as_text = [&](const char* name) {
    EXPECT_TRUE(t->AsText(rec, r.Find(name), &text).ok());
    return text;
  };
  // Twelve characters: ç and ã take one byte each in CP1252, so the cut falls after "an" even
  // though the UTF-8 input is longer in bytes.
  EXPECT_EQ(as_text("NAME"), "Conceição an");
  EXPECT_EQ(as_text("PRICE"), "-12.35");  // half away from zero
  // "3.14159" rounded to the field's four decimals.
  EXPECT_EQ(as_text("RATIO"), "3.1416");
  EXPECT_EQ(as_text("BORN"), "19990305");
  EXPECT_EQ(as_text("ACTIVE"), "T");
  EXPECT_EQ(as_text("NOTES"), long_memo);
  EXPECT_EQ(as_text("QTY"), "-2147483648");
  // Currency keeps four decimals, so the fifth digit 9 rounds the fourth up, matching unscaled
  // 12345679 at scale 4 below.
  EXPECT_EQ(as_text("COST"), "1234.5679");
  EXPECT_EQ(as_text("STAMP"), "20060420171304");
  EXPECT_EQ(as_text("NICK"), "abc ");  // varchar keeps its blanks
  EXPECT_EQ(as_text("RAW"), std::string("\x00\x01\x02", 3));
  // A null field reads as empty text; IsNull is what tells it apart from a blank.
  EXPECT_EQ(as_text("MAYBE"), "");
  EXPECT_TRUE(IsNull(r, r.field(r.Find("MAYBE")), rec));
  EXPECT_EQ(as_text("PICT"), std::string("\x89PNG\x00\xFF", 6));
  double v;
  ASSERT_TRUE(DecodeDouble(r.field(r.Find("WEIGHT")), rec, &v));
  EXPECT_EQ(v, 0.1);
  EXPECT_EQ(r.field(r.Find("WEIGHT")).decimals, 3u);
  Decimal d;
  ASSERT_TRUE(DecodeDecimal(r.field(r.Find("COST")), rec, &d));
  EXPECT_EQ(d.unscaled, 12345679);
  EXPECT_EQ(d.scale, 4);
  DateTime dt;
  ASSERT_TRUE(DecodeDateTime(r.field(r.Find("STAMP")), rec, &dt));
  EXPECT_EQ(dt.millis % 1000, 999);

  rec = *t->Record(1);
  // Blank fields of these types all read as empty text, not as zero or a default date.
  for (const char* blank : {"NAME", "PRICE", "RATIO", "BORN", "NOTES", "STAMP", "PICT"})
    EXPECT_EQ(as_text(blank), "") << blank;
  EXPECT_EQ(as_text("ACTIVE"), "F");
  EXPECT_EQ(as_text("QTY"), "2147483647");
  EXPECT_EQ(as_text("NICK"), "exactly10!");
  EXPECT_EQ(as_text("MAYBE"), "x");
  EXPECT_FALSE(IsNull(r, r.field(r.Find("MAYBE")), rec));
  Date date;
  // A blank date gives no value instead of some epoch date.
  EXPECT_FALSE(DecodeDate(r.field(r.Find("BORN")), rec, &date));

  // The file ends with the end-of-file marker right after the counted records.
  std::string bytes = FileBytes(dir / "every.DBF");
  // Header, two counted records and one end-of-file byte, with nothing after it.
  EXPECT_EQ(bytes.size(), t->header_length() + 2 * t->record_length() + 1u);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), kEofMarker);
  EXPECT_EQ(static_cast<uint8_t>(bytes[kOffTableFlags]), kTableHasMemo);
  int y, m, d2;
  // Compared as yyyymmdd against today from the default Env.
  DefaultEnv()->Today(&y, &m, &d2);  // the post stamped the date of the last update
  EXPECT_EQ(t->last_update().year * 10000 + t->last_update().month * 100 + t->last_update().day, y * 10000 + m * 100 + d2);
}

// FoxPro 2 tables: a memo decides between two version bytes, memo pointers are ten ASCII digits,
// and the header has no backlink area.
TEST(RoundTrip, FoxPro2TablesAndTheirVersionBytes) {
  TempDir dir;
  CreateOptions fox;
  fox.kind = TableKind::kFoxPro2;
  // No memo field, so no .FPT is created, and the table reads as kDBase3 at the end.
  ASSERT_TRUE(CreateTable(dir / "plain.dbf", {{"A", 'C', 3}, {"N", 'N', 5, 1}}, fox).ok());
  ASSERT_TRUE(CreateTable(dir / "memo", {{"A", 'C', 3}, {"M", 'M'}}, fox).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "plain.FPT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "memo.FPT"));
  // The 'I' type is refused for this table kind.
  EXPECT_EQ(CreateTable(dir / "vfponly", {{"I", 'I'}}, fox).code(), Code::kInvalidInput);

  OpenOptions w;
  w.writable = true;
  auto t = MustOpen(dir / "memo", w);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->version(), kFoxPro2Memo);
  // A 32-byte prefix, one 32-byte descriptor per field and a one-byte terminator: 32 + 64 + 1 =
  // 97.
  EXPECT_EQ(t->header_length(), 32u + 2 * 32 + 1);  // no backlink
  EXPECT_EQ(t->schema().field(1).width, 10u);       // memo block number in ASCII
  for (int i = 0; i < 3; ++i) {
    auto rec = t->NewRecord();
    ASSERT_TRUE(t->SetText(rec.data(), 0, "r" + std::to_string(i)).ok());
    // Memos of 1, 101 and 201 bytes made of 'a', 'b' and 'c', so a wrong block pointer would show
    // as a wrong length or letter.
    ASSERT_TRUE(t->SetText(rec.data(), 1, std::string(100 * i + 1, static_cast<char>('a' + i))).ok());
    ASSERT_TRUE(t->Append(rec.data()).ok());
  }
  t = MustOpen(dir / "memo");
  ASSERT_TRUE(t);
  std::string memo;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(t->Memo(*t->Record(i), 1, &memo).ok());
    EXPECT_EQ(memo, std::string(100 * i + 1, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(MustOpen(dir / "plain.dbf")->version(), kDBase3);
}

// With OEM translation, a new table records the OEM code page's mark. Readers follow the mark when
// it is present and the caller's options only when it is zero.
TEST(RoundTrip, OemTranslationDecidesTheCodePageOfNewTables) {
  TempDir dir;
  CreateOptions oem;
  oem.text.oem_translate = true;
  oem.text.oem_codepage = "CP850";
  ASSERT_TRUE(CreateTable(dir / "oem", {{"T", 'C', 8}}, oem).ok());
  OpenOptions w;
  w.writable = true;
  auto t = MustOpen(dir / "oem", w);
  ASSERT_TRUE(t);
  // 0x02 is the mark MarkOfCodePage gives for CP850.
  EXPECT_EQ(t->codepage_mark(), 0x02);
  auto rec = t->NewRecord();
  ASSERT_TRUE(t->SetText(rec.data(), 0, "ação").ok());
  ASSERT_TRUE(t->Append(rec.data()).ok());
  t.reset();
  std::string bytes = FileBytes(dir / "oem.DBF");
  // The CP850 bytes of the four characters, blank-padded to the field's width of 8.
  EXPECT_NE(bytes.find("a\x87\xC6o    "), std::string::npos);
  // The mark is in the file, so any reader gets the text back, whatever it asks for.
  t = MustOpen(dir / "oem");
  std::string text;
  // Opened with default options, yet it decodes as CP850 because of the mark.
  t->Text(*t->Record(0), 0, &text);
  EXPECT_EQ(text, "ação");

  // No mark: the caller's choice decides.
  bytes[kOffCodePage] = 0;
  std::ofstream(dir / "nomark.dbf", std::ios::binary) << bytes;
  OpenOptions as_oem;
  as_oem.text.oem_translate = true;
  as_oem.text.oem_codepage = "CP850";
  t = MustOpen(dir / "nomark.dbf", as_oem);
  t->Text(*t->Record(0), 0, &text);
  EXPECT_EQ(text, "ação");
  t = MustOpen(dir / "nomark.dbf");  // as ANSI (CP1252)
  t->Text(*t->Record(0), 0, &text);
  // The same bytes read as CP1252 give different characters.
  EXPECT_EQ(text, "a‡Æo");
}

// Each bad definition must fail with kInvalidInput and a message containing the given phrase. A
// memo table must not be created over a stray memo file.
TEST(CreateTable, RefusesWhatWouldReplaceOrBreakATable) {
  TempDir dir;
  // Because of this table, "t" in the first case already exists: names are compared regardless of
  // case.
  ASSERT_TRUE(CreateTable(dir / "T", {{"A", 'C', 1}}).ok());
  struct Case {
    std::string path;
    std::vector<FieldDef> defs;
    const char* text;
  } cases[] = {
      {dir / "t", {{"A", 'C', 1}}, "exists already"},
      {dir / "dup", {{"A", 'C', 1}, {"a", 'N', 3}}, "defined twice"},
      {dir / "none", {}, "at least one field"},
      {dir / "long", {{"ABCDEFGHIJK", 'C', 1}}, "longer than 10"},
      {dir / "sym", {{"A-B", 'C', 1}}, "letters, digits"},
      {dir / "wide", {{"A", 'C', 255}}, "longer than 254"},
      {dir / "num", {{"A", 'N', 21}}, "wider than 20"},
  };
  for (const auto& c : cases) {
    Status st = CreateTable(c.path, c.defs);
    EXPECT_EQ(st.code(), Code::kInvalidInput) << c.text;
    EXPECT_NE(st.message().find(c.text), std::string::npos) << st.message();
  }
  // A lower-case stray memo file is enough to refuse a memo table. No .DBF is left behind, and the
  // directory still holds the earlier table and the stray file.
  std::ofstream(dir / "stray.fpt") << "x";
  EXPECT_EQ(CreateTable(dir / "stray", {{"M", 'M'}}).code(), Code::kInvalidInput);
  EXPECT_FALSE(std::filesystem::exists(dir / "stray.DBF"));
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path()) == std::filesystem::directory_iterator(), false);
}

// Deleting removes the table and its companions of any letter case. Deleting a missing table
// succeeds, and when the table file cannot be removed its companions are kept.
TEST(DeleteTable, RemovesCompanionsOnlyAfterTheTable) {
  TempDir dir;
  ASSERT_TRUE(CreateTable(dir / "Teste", {{"M", 'M'}}).ok());
  // A companion whose name differs from the table's in case is removed too.
  std::ofstream(dir / "TESTE.cdx") << "x";
  ASSERT_TRUE(DeleteTable(dir / "teste").ok());
  for (const char* name : {"Teste.DBF", "Teste.FPT", "TESTE.cdx"}) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(DeleteTable(dir / "teste").ok());  // nothing there: no error

  // When the table cannot be removed, its companions stay.
  auto env = NewMemEnv();
  MemEnvPut(env.get(), "d/x.DBF", "bytes");
  MemEnvPut(env.get(), "d/x.FPT", "bytes");
  // Forwards every call to the wrapped Env except Remove, which fails for paths ending in
  // upper-case ".DBF".
  struct RefuseDbf : Env {
    Env* base;
    explicit RefuseDbf(Env* b) : base(b) {}
    Result<std::unique_ptr<File>> Open(const std::string& p, OpenMode m) override { return base->Open(p, m); }
    bool Exists(const std::string& p) override { return base->Exists(p); }
    Status Remove(const std::string& p) override {
      if (p.size() > 4 && p.substr(p.size() - 4) == ".DBF") return Status::Io(p + ": remove: Permission denied");
      return base->Remove(p);
    }
    Result<std::vector<std::string>> List(const std::string& d) override { return base->List(d); }
  } refusing(env.get());
  Status st = DeleteTable("d/x", &refusing);
  EXPECT_EQ(st.code(), Code::kIo);
  // The memo file survives, so DeleteTable removes the table before touching its companions.
  EXPECT_TRUE(env->Exists("d/x.FPT"));
}

}  // namespace
}  // namespace pendrel::dbf

namespace pendrel::dbf {
namespace {

// A dBase IV memo file: 512-byte blocks, each memo opening with FF FF 08 00 and its length.
std::string DBase4Memo(const std::string& text) {
  std::string m(512, '\0');
  // Block 0 is the header and the memo occupies block 1, so the next free block is 2.
  m[0] = 2;             // next free block
  // Bytes 20-21 hold 0x0200 little-endian, which is 512.
  m[20] = 0; m[21] = 2;  // block size 512 (little-endian at 20)
  std::string block = "\xFF\xFF\x08";
  block += '\0';
  // The length counts the 8-byte block prefix: "dbase iv memo" is 13 bytes, so 21.
  uint32_t len = static_cast<uint32_t>(text.size() + 8);
  for (int i = 0; i < 4; ++i) block += static_cast<char>(len >> (8 * i));
  block += text;
  block.resize(512, '\0');
  return m + block;
}

// A FoxPro 2 table with one memo is saved, then relabelled with each version byte of the family
// and paired with an FPT or a dBase memo file. Each copy must open and give back both the text
// field and the memo.
TEST(Versions, EveryVersionOfTheFamilyReads) {
  // One table with a memo, written as FoxPro 2 (ASCII memo pointers), then relabelled.
  auto env = NewMemEnv();
  CreateOptions fox;
  fox.kind = TableKind::kFoxPro2;
  fox.env = env.get();
  ASSERT_TRUE(CreateTable("v", {{"NAME", 'C', 6}, {"NOTE", 'M'}}, fox).ok());
  auto w = Table::Open("v", OpenOptions{true, {}, env.get()});
  ASSERT_TRUE(w.ok());
  auto rec = (*w)->NewRecord();
  ASSERT_TRUE((*w)->SetText(rec.data(), 0, "first").ok());
  ASSERT_TRUE((*w)->SetText(rec.data(), 1, "fpt memo").ok());
  ASSERT_TRUE((*w)->Append(rec.data()).ok());
  w.value().reset();  // close it
  const std::string dbf = MemEnvGet(env.get(), "v.DBF"), fpt = MemEnvGet(env.get(), "v.FPT");

  // A dBase III memo: a 512-byte header whose next free block is 2, then the memo in block 1
  // ending in two 0x1A bytes.
  std::string dbt3 = std::string(512, '\0') + "dbt3 memo\x1A\x1A";
  dbt3[0] = 2;
  struct Case {
    uint8_t version;
    const char* memo_file;
    std::string memo_bytes;
    const char* want;
  } cases[] = {
      {0x02, "v.FPT", fpt, "fpt memo"},  {0x03, "v.FPT", fpt, "fpt memo"},
      {0x30, "v.FPT", fpt, "fpt memo"},  {0x31, "v.FPT", fpt, "fpt memo"},
      {0x32, "v.FPT", fpt, "fpt memo"},  {0xF5, "v.FPT", fpt, "fpt memo"},
      {0x83, "v.DBT", dbt3, "dbt3 memo"}, {0x8B, "v.dbt", DBase4Memo("dbase iv memo"), "dbase iv memo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    std::string bytes = dbf;
    bytes[0] = static_cast<char>(c.version);
    if (c.version == 0x83 || c.version == 0x8B) {  // dBase memo pointers count from block 1
      // The header length is the little-endian 16-bit value at bytes 8-9.
      size_t hlen = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
      // The memo pointer sits after the deletion byte and the 6-byte NAME field; it becomes "1",
      // right-aligned in ten characters.
      std::memcpy(&bytes[hlen + 1 + 6], "         1", 10);
    }
    auto e = NewMemEnv();
    MemEnvPut(e.get(), "v.DBF", bytes);
    MemEnvPut(e.get(), c.memo_file, c.memo_bytes);
    auto t = Table::Open("v", OpenOptions{false, {}, e.get()});
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    EXPECT_EQ((*t)->version(), c.version);
    std::string text;
    (*t)->Text(*(*t)->Record(0), 0, &text);
    EXPECT_EQ(text, "first");
    ASSERT_TRUE((*t)->Memo(*(*t)->Record(0), 1, &text).ok());
    EXPECT_EQ(text, c.want);
  }
}

}  // namespace
}  // namespace pendrel::dbf
