// Storing and reading single values: the number format, rounding, overflow and the decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dbf/codepage.h"
#include "dbf/values.h"

namespace pendrel::dbf {
namespace {

// Offset 1 means each test buffer is one byte longer than the field width.
Field NumField(uint32_t width, uint32_t decimals) {
  Field f;
  f.name = "N";
  f.type = FieldType::kNumeric;
  f.width = width;
  f.decimals = decimals;
  f.offset = 1;
  return f;
}

std::string Stored(const Field& f, const std::vector<uint8_t>& rec) {
  return std::string(reinterpret_cast<const char*>(rec.data() + f.offset), f.width);
}

TEST(Values, DoublesAreRightAlignedAndRoundedHalfAwayFromZero) {
  struct Case {
    uint32_t width, decimals;
    double v;
    const char* want;
  } cases[] = {
      {20, 4, 10.02, "             10.0200"},
      {20, 4, 3 * 10.02, "             30.0600"},   // 30.059999999999995 in binary
      {20, 4, 99800 * 10.02, "         999996.0000"},
      {11, 4, 999999.99994, "999999.9999"},
      {11, 4, 1000000.0, "***********"},           // too wide: asterisks
      {6, 0, 999999, "999999"},
      {6, 0, 1000000, "******"},
      {5, 0, 2.5, "    3"},                        // an exact half goes away from zero
      {5, 0, -2.5, "   -3"},
      {5, 0, 0.5, "    1"},
      {5, 0, -0.4, "    0"},                       // never "-0"
      {6, 2, 0.125, "  0.13"},
      {6, 2, 1.005, "  1.00"},                     // 1.00499999999999989... stays below the half
      {6, 2, -1.5, " -1.50"},
      {4, 2, 0.5, "0.50"},
      {3, 2, 0.5, ".50"},                          // drops the leading zero rather than overflow
      {4, 2, -0.5, "-.50"},
      {3, 2, 1.5, "***"},
      {14, 6, 0.0000006, "      0.000001"},
      {20, 0, 1e19, "10000000000000000000"},
      {20, 0, -1e19, "********************"},
  };
  for (const auto& c : cases) {
    Field f = NumField(c.width, c.decimals);
    // Pre-filled with 'x' so any byte the encoder leaves unwritten shows up in the comparison.
    std::vector<uint8_t> rec(1 + c.width, 'x');
    EncodeResult r = EncodeDouble(f, rec.data(), c.v);
    EXPECT_EQ(Stored(f, rec), c.want) << c.v << " in N(" << c.width << "," << c.decimals << ")";
    // kOverflow is expected exactly when the stored text contains asterisks, and kOk otherwise.
    EXPECT_EQ(r, std::string(c.want).find('*') == std::string::npos ? EncodeResult::kOk : EncodeResult::kOverflow) << c.v;
  }
  Field f = NumField(8, 2);
  std::vector<uint8_t> rec(9, ' ');
  // NaN and infinity are rejected as kInvalid rather than written as asterisks.
  EXPECT_EQ(EncodeDouble(f, rec.data(), std::nan("")), EncodeResult::kInvalid);
  EXPECT_EQ(EncodeDouble(f, rec.data(), std::numeric_limits<double>::infinity()), EncodeResult::kInvalid);
}

TEST(Values, IntegersAndDecimalsStoreExactly) {
  struct Case {
    uint32_t width, decimals;
    int64_t unscaled;
    int scale;
    const char* want;
  } cases[] = {
      {6, 0, 42, 0, "    42"},        {10, 3, 42, 0, "    42.000"}, {10, 2, 12345, 3, "     12.35"},
      {10, 2, -12345, 3, "    -12.35"}, {10, 2, 12344, 3, "     12.34"}, {4, 0, 12345, 0, "****"},
      {20, 4, INT64_MAX, 4, "922337203685477.5807"},
  };
  for (const auto& c : cases) {
    Field f = NumField(c.width, c.decimals);
    std::vector<uint8_t> rec(1 + c.width, 'x');
    // EncodeInt64 is used only when neither value nor field has decimals; {10,3,42,0} therefore
    // goes through EncodeDecimal and gains ".000".
    if (c.scale == 0 && c.decimals == 0)
      EncodeInt64(f, rec.data(), c.unscaled);
    else
      EncodeDecimal(f, rec.data(), Decimal{c.unscaled, c.scale});
    // For example, 12345 at scale 3 is 12.345; in two decimals it rounds to 12.35, while 12344
    // gives 12.34.
    EXPECT_EQ(Stored(f, rec), c.want) << c.unscaled << "e-" << c.scale;
  }
  Field f = NumField(10, 3);
  std::vector<uint8_t> rec(11, 'x');
  // EncodeInt64 also pads a field that has decimals: -7 fills N(10,3) as -7.000.
  EncodeInt64(f, rec.data(), -7);
  EXPECT_EQ(Stored(f, rec), "    -7.000");
}

TEST(Values, NumbersReadBackExactlyOrBlank) {
  struct Case {
    const char* stored;
    uint32_t decimals;
    bool has_value;
    int64_t unscaled;
    int scale;
  } cases[] = {
      {"   10.0200", 4, true, 100200, 4},
      {"  -0.5", 1, true, -5, 1},
      {"     3", 2, true, 300, 2},           // fewer fraction digits than declared: rescaled
      {"  1.125", 2, true, 1125, 3},         // more: kept
      {"      ", 0, false, 0, 0},
      {"******", 0, false, 0, 0},
      {"  1e10", 0, false, 0, 0},            // not a plain decimal (double still parses it)
      {" 12 34", 0, false, 0, 0},
      {"-", 0, false, 0, 0},
      {"1234567890123456789", 0, false, 0, 0},  // beyond 18 digits
  };
  for (const auto& c : cases) {
    // The field width is the stored text's length, so each case fills its field exactly.
    Field f = NumField(static_cast<uint32_t>(std::strlen(c.stored)), c.decimals);
    std::vector<uint8_t> rec(1 + f.width, ' ');
    std::memcpy(rec.data() + 1, c.stored, f.width);
    Decimal d;
    ASSERT_EQ(DecodeDecimal(f, rec.data(), &d), c.has_value) << c.stored;
    if (c.has_value) {
      EXPECT_EQ(d.unscaled, c.unscaled) << c.stored;
      EXPECT_EQ(d.scale, c.scale) << c.stored;
      double v;
      ASSERT_TRUE(DecodeDouble(f, rec.data(), &v));
      // The double decoder must agree with the decimal one: unscaled divided by 10 to the power of
      // scale.
      EXPECT_EQ(v, static_cast<double>(c.unscaled) / std::pow(10.0, c.scale)) << c.stored;
    }
  }
  Field f = NumField(6, 0);
  // The exponent form that DecodeDecimal refuses still decodes as a double.
  std::vector<uint8_t> rec = {' ', ' ', ' ', '1', 'e', '1', '0'};
  double v;
  ASSERT_TRUE(DecodeDouble(f, rec.data(), &v));
  EXPECT_EQ(v, 1e10);
}

TEST(Values, TextComparesAndDatesConvert) {
  Field f;
  f.type = FieldType::kCharacter;
  f.width = 20;
  f.offset = 1;
  std::vector<uint8_t> rec(21, ' ');
  std::memcpy(rec.data() + 1, "SP", 2);
  EXPECT_TRUE(TextEquals(f, rec.data(), "SP"));
  EXPECT_FALSE(TextEquals(f, rec.data(), "S"));
  EXPECT_FALSE(TextEquals(f, rec.data(), "SPX"));
  // A non-blank in the last byte breaks equality, so only trailing blanks are ignored when
  // comparing.
  rec[20] = 'x';
  EXPECT_FALSE(TextEquals(f, rec.data(), "SP"));
  Schema s({f});
  // TextBytes returns the whole field, padding included.
  EXPECT_EQ(TextBytes(s, f, rec.data()), std::string("SP") + std::string(17, ' ') + "x");

  // Dates from year 1 to 9999, including a leap day, must survive the trip to a Julian day and
  // back.
  for (Date d : {Date{1970, 1, 1}, Date{2000, 2, 29}, Date{1899, 12, 30}, Date{9999, 12, 31}, Date{1, 1, 1}}) {
    Date back = DateOfJulianDay(JulianDay(d));
    EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, d.year * 10000 + d.month * 100 + d.day);
  }
  // 2440588 is the Julian day of 1970-01-01.
  EXPECT_EQ(JulianDay(Date{1970, 1, 1}), 2440588);
}

TEST(CodePage, MarksAndTheCallersChoice) {
  EXPECT_STREQ(CodePageOfMark(0x03), "CP1252");
  EXPECT_STREQ(CodePageOfMark(0xC9), "CP1251");
  EXPECT_EQ(CodePageOfMark(0x00), nullptr);
  EXPECT_EQ(MarkOfCodePage("windows-1252"), 0x03);
  EXPECT_EQ(MarkOfCodePage("cp850"), 0x02);
  TextOptions ansi, oem;
  oem.oem_translate = true;
  oem.oem_codepage = "CP850";
  EXPECT_EQ(EffectiveCodePage(0, ansi), "CP1252");
  EXPECT_EQ(EffectiveCodePage(0, oem), "CP850");
  // A nonzero mark overrides the caller's OEM choice.
  EXPECT_EQ(EffectiveCodePage(0xC9, oem), "CP1251");  // a mark wins

  auto cp850 = TextCodec::Open("CP850");
  ASSERT_TRUE(cp850.ok());
  std::string out;
  cp850->FromUtf8("ação", &out);
  EXPECT_EQ(out, "a\x87\xC6o");
  // The output string is also the input here.
  cp850->ToUtf8(out, &out);
  EXPECT_EQ(out, "ação");
  // A character missing from CP850 and an invalid UTF-8 byte each become '?'.
  cp850->FromUtf8("€ and \xFF", &out);  // not in CP850, and invalid UTF-8
  EXPECT_EQ(out, "? and ?");
  EXPECT_EQ(TextCodec::Open("NO-SUCH-CODEPAGE").status().code(), Code::kNotSupported);
  EXPECT_TRUE(IsAscii("plain text, longer than a word"));
  EXPECT_FALSE(IsAscii("plain text, longer than a wordé"));
}

}  // namespace
}  // namespace pendrel::dbf

namespace pendrel::dbf {
namespace {

// Both Find and FindCString must ignore case and match whole names only. Prefixes, empty queries
// and queries longer than any name give -1.
TEST(Schema, NamesAreFoundRegardlessOfCaseByBothLookups) {
  std::vector<Field> fields;
  for (const char* n : {"A", "Codigo", "ABCDEFGH", "ABCDEFGHI", "Nome_2", "_NullFlags"}) {
    Field f;
    f.name = n;
    f.type = FieldType::kCharacter;
    f.width = 1;
    f.offset = static_cast<uint32_t>(1 + fields.size());
    fields.push_back(f);
  }
  Schema s(std::move(fields));
  struct Case {
    const char* query;
    int want;
  } cases[] = {
      {"a", 0},         {"A", 0},          {"CODIGO", 1},  {"codigo", 1},     {"CoDiGo", 1},       {"abcdefgh", 2},
      {"ABCDEFGHI", 3}, {"abcdefghi", 3},  {"nome_2", 4},  {"_nullflags", 5}, {"", -1},            {"B", -1},
      {"ABCDEFG", -1},  {"ABCDEFGHIJ", -1}, {"ABCDEFGHIJKLMNOP", -1},          {"ABCDEFGHIJKLMNOPQ", -1}, {"codig", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.Find(c.query), c.want) << c.query;
    EXPECT_EQ(s.FindCString(c.query), c.want) << c.query;
  }
}

}  // namespace
}  // namespace pendrel::dbf
