// Tables written by real programs of the FoxPro/dBase family read with the schema, count and values
// those programs gave them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dbf/format.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// Uses the directory in PENDREL_SHARED_FIXTURES, or ../shared/fixtures relative to the working
// directory, and appends the foxpro-family subfolder.
std::string FixtureDir() {
  const char* d = std::getenv("PENDREL_SHARED_FIXTURES");
  return std::string(d ? d : "../shared/fixtures") + "/foxpro-family";
}

// One row of a summary's field table: name, a one-letter type, width and decimals.
struct SummaryField {
  std::string name;
  char type;
  int width, decimals;
};

struct Summary {
  uint32_t records = 0;
  std::vector<SummaryField> fields;
};

// A line starting with "Records:" sets the count from the text after those 8 characters. The first
// line starting with "----" switches to field rows. Every non-blank line after it is split on
// whitespace into name, type word, width and decimals, keeping only the type's first letter. A
// missing file leaves the Summary empty, which the caller's fields check catches.
Summary ReadSummary(const std::string& path) {
  std::ifstream in(path);
  Summary s;
  std::string line;
  bool in_fields = false;
  while (std::getline(in, line)) {
    if (line.rfind("Records:", 0) == 0) s.records = static_cast<uint32_t>(std::stoul(line.substr(8)));
    if (line.rfind("----", 0) == 0) {
      in_fields = true;
      continue;
    }
    if (!in_fields || line.find_first_not_of(' ') == std::string::npos) continue;
    std::istringstream ls(line);
    SummaryField f;
    std::string type;
    ls >> f.name >> type >> f.width >> f.decimals;
    f.type = type[0];
    s.fields.push_back(f);
  }
  return s;
}

// On failure the EXPECT records the status and nullptr comes back, so callers stop with
// ASSERT_TRUE on the pointer.
std::unique_ptr<Table> OpenOrDie(const std::string& path, OpenOptions options = {}) {
  auto t = Table::Open(path, options);
  EXPECT_TRUE(t.ok()) << t.status().ToString();
  return t.ok() ? std::move(t).value() : nullptr;
}

TEST(Fixtures, EverySummaryTableReadsWithItsSchemaAndCount) {
  for (std::string name : {"dbase_03", "dbase_30", "dbase_83", "cp1251"}) {
    SCOPED_TRACE(name);
    Summary want = ReadSummary(FixtureDir() + "/" + name + "_summary.txt");
    ASSERT_FALSE(want.fields.empty());
    auto t = OpenOrDie(FixtureDir() + "/" + name + ".dbf");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->record_count(), want.records);
    // System fields are left out because the summaries list only user fields.
    std::vector<const Field*> visible;
    for (const auto& f : t->schema().fields())
      if (!f.system) visible.push_back(&f);
    ASSERT_EQ(visible.size(), want.fields.size());
    // Offsets start at 1 because byte 0 of a record is the delete flag. Each field then follows
    // the last: widths 10 and 5 would give offsets 1, 11 and 16.
    uint32_t sum = 1;
    for (size_t i = 0; i < visible.size(); ++i) {
      EXPECT_EQ(visible[i]->name, want.fields[i].name);
      EXPECT_EQ(static_cast<char>(visible[i]->type), want.fields[i].type) << want.fields[i].name;
      EXPECT_EQ(visible[i]->width, static_cast<uint32_t>(want.fields[i].width)) << want.fields[i].name;
      EXPECT_EQ(visible[i]->decimals, static_cast<uint32_t>(want.fields[i].decimals)) << want.fields[i].name;
      EXPECT_EQ(visible[i]->offset, sum);
      sum += visible[i]->width;
    }
    // Every record and every value decodes without an error.
    std::string text;
    // Checks only that decoding succeeds, not the values, for every record and field of every
    // fixture.
    for (uint32_t r = 0; r < t->record_count(); ++r) {
      auto rec = t->Record(r);
      ASSERT_TRUE(rec.ok()) << rec.status().ToString();
      for (size_t f = 0; f < t->schema().size(); ++f)
        ASSERT_TRUE(t->AsText(*rec, static_cast<int>(f), &text).ok()) << r << " " << f;
    }
  }
}

TEST(Fixtures, DBase3ValuesDecode) {
  auto t = OpenOrDie(FixtureDir() + "/dbase_03.dbf");
  ASSERT_TRUE(t);
  const Schema& s = t->schema();
  // The Result is dereferenced without a check, so these value tests rely on record 0 existing.
  const uint8_t* rec = *t->Record(0);
  std::string text;
  t->Text(rec, s.Find("type"), &text);
  EXPECT_EQ(text, "CMP");
  Date d;
  ASSERT_TRUE(DecodeDate(s.field(s.Find("Date_Visit")), rec, &d));
  // The date is packed as yyyymmdd so one comparison covers year, month and day.
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20050712);
  Decimal dec;
  ASSERT_TRUE(DecodeDecimal(s.field(s.Find("MAX_PDOP")), rec, &dec));
  // 52 at scale 1 is 5.2; Std_Dev's 897088 at scale 6 is 0.897088, so the decimal keeps the
  // field's declared decimals.
  EXPECT_EQ(dec.unscaled, 52);
  EXPECT_EQ(dec.scale, 1);
  ASSERT_TRUE(DecodeDecimal(s.field(s.Find("Std_Dev")), rec, &dec));
  EXPECT_EQ(dec.unscaled, 897088);
  EXPECT_EQ(dec.scale, 6);
  double v;
  ASSERT_TRUE(DecodeDouble(s.field(s.Find("gps_height")), rec, &v));
  EXPECT_DOUBLE_EQ(v, 1131.323);
  // Two fields share the name Point_ID: by name the first (text) one is found.
  EXPECT_EQ(s.field(s.Find("point_id")).type, FieldType::kCharacter);
  EXPECT_EQ(t->version(), kDBase3);
}

TEST(Fixtures, DBaseMemoAndLogicalsDecode) {
  auto t = OpenOrDie(FixtureDir() + "/dbase_83.dbf");
  ASSERT_TRUE(t);
  const Schema& s = t->schema();
  const uint8_t* rec = *t->Record(0);
  int64_t id;
  ASSERT_TRUE(DecodeInt64(s.field(s.Find("ID")), rec, &id));
  EXPECT_EQ(id, 87);
  std::string text;
  t->Text(rec, s.Find("NAME"), &text);
  EXPECT_EQ(text, "Assorted Petits Fours");
  ASSERT_TRUE(t->Memo(rec, s.Find("desc"), &text).ok());
  // The memo is long, so only its start and its last 16 characters, "Raspberry Blanc.", are
  // checked.
  EXPECT_EQ(text.rfind("Our Original assortment...a little taste of heaven", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 16), "Raspberry Blanc.");
  bool b = false;
  ASSERT_TRUE(DecodeLogical(s.field(s.Find("TAXABLE")), rec, &b));
  EXPECT_TRUE(b);
  double price;
  ASSERT_TRUE(DecodeDouble(s.field(s.Find("WEIGHT")), rec, &price));
  EXPECT_DOUBLE_EQ(price, 5.51);
  // Record 9 checks a second row, so decoding is not tied to record 0's position.
  rec = *t->Record(9);
  t->Text(rec, s.Find("CODE"), &text);
  EXPECT_EQ(text, "AB01");
  ASSERT_TRUE(DecodeDouble(s.field(s.Find("PRICE")), rec, &price));
  EXPECT_DOUBLE_EQ(price, 37.95);
}

TEST(Fixtures, VisualFoxProMemosDatesAndDateTimes) {
  auto t = OpenOrDie(FixtureDir() + "/dbase_30.dbf");
  ASSERT_TRUE(t);
  const Schema& s = t->schema();
  const uint8_t* rec = *t->Record(0);
  std::string text;
  ASSERT_TRUE(t->Memo(rec, s.Find("CLASSES"), &text).ok());
  // Memo text keeps its CRLF line ends as stored.
  EXPECT_EQ(text, "Domestic Life\r\nWeddings\r\n");
  ASSERT_TRUE(t->AsText(rec, s.Find("CATDATE"), &text).ok());
  // AsText renders a date as yyyymmdd without separators.
  EXPECT_EQ(text, "19990305");
  DateTime dt;
  ASSERT_TRUE(DecodeDateTime(s.field(s.Find("UPDATED")), rec, &dt));
  // A datetime is a Julian day plus milliseconds since midnight. 17:13:05 is 61,985 seconds, or
  // 61,985,000 ms, and up to 2 ms of rounding is allowed.
  Date d = DateOfJulianDay(dt.julian_day);
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20060420);
  EXPECT_NEAR(dt.millis, (17 * 3600 + 13 * 60 + 5) * 1000, 2);
  bool b = true;
  ASSERT_TRUE(DecodeLogical(s.field(s.Find("WEBINCLUDE")), rec, &b));
  EXPECT_FALSE(b);
  Decimal dec;
  ASSERT_TRUE(DecodeDecimal(s.field(s.Find("INSVALUE")), rec, &dec));
  // 100000000 at scale 2 is 1,000,000.00.
  EXPECT_EQ(dec.unscaled, 100000000);
  EXPECT_EQ(dec.scale, 2);
  // A blank numeric decodes to false, not to zero.
  EXPECT_FALSE(DecodeDecimal(s.field(s.Find("ACQVALUE")), rec, &dec));  // blank
}

TEST(Fixtures, CodePageMarkConvertsText) {
  auto t = OpenOrDie(FixtureDir() + "/cp1251.dbf");
  ASSERT_TRUE(t);
  // The code page comes from the mark in the table's header, and text is converted from it.
  EXPECT_EQ(t->codepage(), "CP1251");
  std::string text;
  t->Text(*t->Record(1), t->schema().Find("name"), &text);
  EXPECT_EQ(text, "больничное");
  // The mark wins over the caller's OEM choice.
  OpenOptions oem;
  // Asks for OEM translation to show that the header mark still decides the conversion.
  oem.text.oem_translate = true;
  auto t2 = OpenOrDie(FixtureDir() + "/cp1251.dbf", oem);
  ASSERT_TRUE(t2);
  t2->Text(*t2->Record(2), t2->schema().Find("name"), &text);
  EXPECT_EQ(text, "НИИ");
}

TEST(Fixtures, DatabaseTablesWithStructuralIndexReadButNeverOpenForWriting) {
  const std::string dir = FixtureDir() + "/foxprodb";
  struct Case {
    const char* name;
    uint32_t count;
  } cases[] = {{"CALLS", 16}, {"contacts", 5}, {"Setup", 3}, {"types.DBF", 2}, {"foxpro-db-test.dbc", 58}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Names are given in mixed case, with or without an extension, and even a .dbc file opens as a
    // table through OpenInFolder.
    auto t = Table::OpenInFolder(dir, c.name);
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    EXPECT_EQ((*t)->record_count(), c.count);
    EXPECT_TRUE((*t)->has_structural_cdx());
    std::string text;
    for (uint32_t r = 0; r < (*t)->record_count(); ++r) {  // memos included
      auto rec = (*t)->Record(r);
      ASSERT_TRUE(rec.ok()) << rec.status().ToString();
      for (size_t f = 0; f < (*t)->schema().size(); ++f)
        ASSERT_TRUE((*t)->AsText(*rec, static_cast<int>(f), &text).ok()) << r << " " << f;
    }
    OpenOptions w;
    w.writable = true;
    // Each of these tables has a structural index, and a writable open is refused with
    // kNotSupported naming it, while the read-only open above worked.
    auto tw = Table::OpenInFolder(dir, c.name, w);
    ASSERT_FALSE(tw.ok());
    EXPECT_EQ(tw.status().code(), Code::kNotSupported);
    EXPECT_NE(tw.status().message().find("structural index"), std::string::npos) << tw.status().message();
  }
  // The lower-case "calls" finds the table, and its memo file is found as calls.FPT.
  auto calls = Table::OpenInFolder(dir, "calls");
  ASSERT_TRUE(calls.ok());
  Table& t = **calls;
  EXPECT_NE(t.memo_path().find("calls.FPT"), std::string::npos);
  const uint8_t* rec = *t.Record(1);
  std::string text;
  ASSERT_TRUE(t.Memo(rec, t.schema().Find("notes"), &text).ok());
  EXPECT_EQ(text, "Usual monthly order.");
  ASSERT_TRUE(t.AsText(rec, t.schema().Find("call_date"), &text).ok());
  // AsText renders a datetime as yyyymmddhhmmss, here 1994-12-19 15:19:53.
  EXPECT_EQ(text, "19941219151953");
  int64_t id;
  ASSERT_TRUE(DecodeInt64(t.schema().field(t.schema().Find("CALL_ID")), rec, &id));
  EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace pendrel::dbf
