// Debian's python3-dbfread, an independent reader, sees the same values as our engine: in the
// FoxPro-family fixtures and in a table we wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "dbf/create.h"
#include "dbf/table.h"
#include "test_util.h"

namespace pendrel::dbf {
namespace {

using testing::FixtureDir;
using testing::TempDir;

// The dump is one tab-separated line per record, so backslash, tab, LF and CR become two-character
// escapes: "tab\there" with a real tab becomes tab\there.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Two lower-case hex digits per byte, high nibble first, so byte 0xAB becomes "ab"; binary memo
// contents compare as text this way.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Our reading of a table in the dump's normal form.
std::vector<std::string> OurDump(const std::string& path) {
  // If the open fails the dump is empty, and the size check in ExpectSameReading reports the
  // mismatch.
  auto t = testing::MustOpen(path);
  std::vector<std::string> lines;
  if (!t) return lines;
  const Schema& s = t->schema();
  for (uint32_t i = 0; i < t->record_count(); ++i) {
    const uint8_t* rec = *t->Record(i);
    // Deleted records never reach the dump.
    if (Table::IsDeleted(rec)) continue;
    std::string line;
    bool first = true;
    for (size_t k = 0; k < s.size(); ++k) {
      const Field& f = s.field(k);
      // The null-flags field is internal and gets no column, and columns are joined with tabs.
      if (f.type == FieldType::kNullFlags) continue;
      if (!first) line += '\t';
      first = false;
      std::string v;
      double d;
      Date date;
      bool b;
      char buf[64];
      switch (f.type) {
        // Every numeric kind goes through DecodeDouble and prints with six decimals; a blank value
        // leaves the column empty.
        case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kInteger: case FieldType::kCurrency:
          if (DecodeDouble(f, rec, &d)) {
            std::snprintf(buf, sizeof buf, "%.6f", d);
            v = buf;
          }
          break;
        case FieldType::kDouble:
          // A kDouble field marked as memo holds bytes in the memo file and is dumped as hex;
          // otherwise it is a number.
          if (f.memo) {
            EXPECT_TRUE(t->Memo(rec, static_cast<int>(k), &v).ok());
            v = Hex(v);
          } else if (DecodeDouble(f, rec, &d)) {
            std::snprintf(buf, sizeof buf, "%.6f", d);
            v = buf;
          }
          break;
        case FieldType::kDate:
          // Dates print as yyyymmdd; a blank date leaves the column empty.
          if (DecodeDate(f, rec, &date)) {
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", date.year, date.month, date.day);
            v = buf;
          }
          break;
        case FieldType::kLogical:
          // A logical prints T or F; an undecidable one stays empty.
          if (DecodeLogical(f, rec, &b)) v = b ? "T" : "F";
          break;
        // General and Picture fields hold binary memo data, dumped as hex.
        case FieldType::kGeneral: case FieldType::kPicture:
          EXPECT_TRUE(t->Memo(rec, static_cast<int>(k), &v).ok());
          v = Hex(v);
          break;
        default:
          // Character, memo, datetime and other remaining kinds go through AsText, then escaping.
          EXPECT_TRUE(t->AsText(rec, static_cast<int>(k), &v).ok());
          v = Escape(v);
      }
      line += v;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DbfreadDump(const std::string& path, std::string encoding) {
  // The encoding is lower-cased before being passed to the script.
  for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const char* src = std::getenv("PENDREL_SOURCE_DIR");
  // The script is found under PENDREL_SOURCE_DIR, or the current directory when unset. The path is
  // single-quoted for the shell. stderr is merged so a Python error appears in the failure message
  // below.
  std::string cmd = "/usr/bin/python3 " + std::string(src ? src : ".") + "/tests/dbf/dbfread_dump.py '" + path + "' " +
                    encoding + " 2>&1";
  std::vector<std::string> lines;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return lines;
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  int rc = ::pclose(p);
  // A non-zero exit fails the test, but the lines read so far are still returned and compared.
  EXPECT_EQ(rc, 0) << "python3-dbfread failed (is it installed? scripts/bootstrap installs it):\n" << all;
  std::istringstream in(all);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void ExpectSameReading(const std::string& path) {
  auto t = testing::MustOpen(path);
  ASSERT_TRUE(t);
  // dbfread gets the code page our open reports, so both readers decode text the same way.
  std::vector<std::string> ours = OurDump(path), theirs = DbfreadDump(path, t->codepage());
  // Sizes are asserted first so the line loop can index both dumps.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << path << " record " << i;
}

TEST(Interop, DbfreadAndWeReadTheFixturesAlike) {
  for (const char* name : {"dbase_03.dbf", "dbase_30.dbf", "dbase_83.dbf", "cp1251.dbf", "foxprodb/calls.dbf",
                           "foxprodb/contacts.dbf", "foxprodb/setup.dbf", "foxprodb/types.dbf"}) {
    SCOPED_TRACE(name);
    ExpectSameReading(FixtureDir() + "/" + name);
  }
}

TEST(Interop, DbfreadReadsATableWeWrote) {
  TempDir dir;
  // One field of each type C, N, F, D, L, M, I, B, Y and T. W's 2 is its decimals, with width 0
  // passed.
  ASSERT_TRUE(CreateTable(dir / "ours", {{"NAME", 'C', 20}, {"TOTAL", 'N', 20, 4}, {"RATE", 'F', 10, 3}, {"DAY", 'D'},
                                         {"OK", 'L'}, {"NOTE", 'M'}, {"QTY", 'I'}, {"W", 'B', 0, 2}, {"COST", 'Y'},
                                         {"AT", 'T'}})
                  .ok());
  OpenOptions w;
  w.writable = true;
  auto t = testing::MustOpen(dir / "ours", w);
  ASSERT_TRUE(t);
  // The names cover plain text, accented letters, an embedded tab that the dump must escape, and
  // an empty string.
  const char* names[] = {"teste teste", "Conceição", "tab\there", ""};
  for (int i = 0; i < 4; ++i) {
    auto rec = t->NewRecord();
    ASSERT_TRUE(t->SetText(rec.data(), 0, names[i]).ok());
    // TOTAL gets 10.02, 20.04, 30.06 and 40.08, and RATE gets 0, -1.5, -3 and -4.5.
    ASSERT_TRUE(t->SetDouble(rec.data(), 1, (i + 1) * 10.02).ok());
    ASSERT_TRUE(t->SetDouble(rec.data(), 2, -1.5 * i).ok());
    if (i != 3) {  // the last record leaves date, logical and memo blank
      ASSERT_TRUE(t->SetText(rec.data(), 3, "2026-12-1" + std::to_string(i)).ok());
      ASSERT_TRUE(t->SetText(rec.data(), 4, i % 2 ? "T" : "F").ok());
      ASSERT_TRUE(t->SetText(rec.data(), 5, std::string("memo\r\nline ") + names[i]).ok());
    }
    ASSERT_TRUE(t->SetInt64(rec.data(), 6, -1000 * i).ok());
    ASSERT_TRUE(t->SetDouble(rec.data(), 7, 1.25 * i).ok());
    // COST is set from text with four decimals.
    ASSERT_TRUE(t->SetText(rec.data(), 8, "99.1234").ok());
    // Milliseconds 3723000 * i put record 1 at 01:02:03 and record 3 at 03:06:09 on 2026-12-16.
    ASSERT_EQ(EncodeDateTime(t->schema().field(9), rec.data(), DateTime{JulianDay(Date{2026, 12, 16}), 3723000 * i}),
              EncodeResult::kOk);
    ASSERT_TRUE(t->Append(rec.data()).ok());
  }
  // Releases our handle before both readers reopen the file.
  t.reset();
  ExpectSameReading(dir / "ours.DBF");
  // And a FoxPro 2 table with its ASCII memo pointers.
  CreateOptions fox;
  // A FoxPro 2 table checks the other memo pointer form against dbfread.
  fox.kind = TableKind::kFoxPro2;
  ASSERT_TRUE(CreateTable(dir / "fox", {{"A", 'C', 5}, {"M", 'M'}}, fox).ok());
  // Reuses the writable options from above.
  t = testing::MustOpen(dir / "fox", w);
  auto rec = t->NewRecord();
  ASSERT_TRUE(t->SetText(rec.data(), 0, "abc").ok());
  ASSERT_TRUE(t->SetText(rec.data(), 1, "a memo").ok());
  ASSERT_TRUE(t->Append(rec.data()).ok());
  t.reset();
  ExpectSameReading(dir / "fox.DBF");
}

}  // namespace
}  // namespace pendrel::dbf
