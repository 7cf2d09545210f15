/*
 * Table-driven tests of TField conversions. Each row builds a one-field dataset named "ds" with
 * field "F", appends, writes one value through a typed setter, posts, and reads back through one
 * getter, comparing the value or the exact message raised by the write or the read. Messages
 * starting with a quote are parse failures and must be EConvertError; those prefixed "ds: " come
 * from range or type checks on the field. Further tests cover null reads, the locale's decimal
 * separator, Clear, and text cut to width on every write.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <variant>

#include "test_dataset.h"

namespace {

// Marks "no value": nothing is written, or a read has no value to compare.
struct Null {};
using Value = std::variant<Null, QString, int, double, bool>;
// Selects the getter; rNull only checks IsNull, and only when the expected value is a bool.
enum Read { rNull, rString, rInteger, rFloat, rDateTime, rBoolean };

// The table shows the rules these rows check. Text is cut by characters: "ação é" keeps "ação ",
// and an emoji that would be split at the fifth position is dropped whole, leaving "abcd". Writing
// "" gives null. Whole numbers from 2.5 and 3.5 round to 2 and 4. Floats print with 15 significant
// digits ("0.333333333333333") and exponents as "1E20". A date field drops the .75 of 43100.75,
// while a time field shows it as 18:00:00.
struct Conversion {
  TFieldType type;
  int size;
  Value write;       // written through SetAsString / SetAsInteger / SetAsFloat / SetAsBoolean
  // Lets one double go either to a float field or to a date field, through SetAsDateTime.
  bool as_datetime;  // a double written through SetAsDateTime instead of SetAsFloat
  Read read;
  Value expected;     // what the read gives (rNull: whether IsNull)
  const char* error;  // or the message raised, by the write or the read
};

// Decodes as UTF-8 so the non-ASCII and emoji literals keep their characters.
QString S(const char* s) { return QString::fromUtf8(s); }

// Under the C locale: decimal point, short dates as dd/MM/yyyy, times as hh:nn:ss.
const Conversion kConversions[] = {
    // Text
    {ftString, 5, S("abcdefgh"), false, rString, S("abcde"), nullptr},
    {ftString, 5, S("abc"), false, rString, S("abc"), nullptr},
    {ftString, 5, S("ação é"), false, rString, S("ação "), nullptr},
    {ftString, 5, S("abcd\xF0\x9F\x98\x80"), false, rString, S("abcd"), nullptr},
    {ftString, 5, S(""), false, rNull, true, nullptr},
    {ftString, 5, S("  42"), false, rInteger, 42, nullptr},
    {ftString, 5, S("42x"), false, rInteger, Null{}, "'42x' is not a valid integer value"},
    {ftString, 5, S("3.5"), false, rFloat, 3.5, nullptr},
    {ftString, 5, S("3,5"), false, rFloat, Null{}, "'3,5' is not a valid floating point value"},
    {ftString, 5, S("true"), false, rBoolean, true, nullptr},
    {ftString, 5, S("maybe"), false, rBoolean, Null{}, "'maybe' is not a valid boolean value"},
    {ftString, 5, S("xx"), false, rDateTime, Null{}, "'xx' is not a valid date and time"},
    {ftString, 8, 12345, false, rString, S("12345"), nullptr},
    {ftString, 4, 2.5, false, rString, S("2.5"), nullptr},
    {ftString, 10, true, false, rString, S("True"), nullptr},
    {ftMemo, 0, S("a text longer than any column width"), false, rString,
     S("a text longer than any column width"), nullptr},
    // Integers
    {ftInteger, 0, S("17"), false, rString, S("17"), nullptr},
    {ftInteger, 0, S(" -17"), false, rInteger, -17, nullptr},
    {ftInteger, 0, S("17 "), false, rNull, Null{}, "'17 ' is not a valid integer value"},
    {ftInteger, 0, S("1.5"), false, rNull, Null{}, "'1.5' is not a valid integer value"},
    {ftInteger, 0, S("abc"), false, rNull, Null{}, "'abc' is not a valid integer value"},
    {ftInteger, 0, S(""), false, rNull, true, nullptr},
    {ftInteger, 0, S("99999999999"), false, rNull, Null{},
     "ds: 99999999999 is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647"},
    {ftSmallint, 0, 40000, false, rNull, Null{},
     "ds: 40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
    {ftInteger, 0, 2.5, false, rInteger, 2, nullptr},
    {ftInteger, 0, 3.5, false, rInteger, 4, nullptr},
    {ftInteger, 0, 7, false, rFloat, 7.0, nullptr},
    {ftInteger, 0, 7, false, rDateTime, Null{}, "ds: Cannot access field 'F' as type DateTime"},
    {ftInteger, 0, 7, false, rBoolean, Null{}, "ds: Cannot access field 'F' as type Boolean"},
    {ftLargeint, 0, S("9000000000"), false, rString, S("9000000000"), nullptr},
    {ftLargeint, 0, S("9000000000"), false, rInteger, Null{},
     "ds: 9000000000 is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647"},
    // Floating point
    {ftFloat, 0, 10.02, false, rString, S("10.02"), nullptr},
    {ftFloat, 0, 1e20, false, rString, S("1E20"), nullptr},
    {ftFloat, 0, 0.00001, false, rString, S("1E-5"), nullptr},
    {ftFloat, 0, 1.0 / 3, false, rString, S("0.333333333333333"), nullptr},
    {ftFloat, 0, -0.0, false, rString, S("0"), nullptr},
    {ftFloat, 0, S("1e3"), false, rFloat, 1000.0, nullptr},
    {ftFloat, 0, 1e20, false, rInteger, Null{}, "'1E20' is not a valid integer value"},
    {ftFloat, 0, S(" 2.5 "), false, rInteger, 2, nullptr},
    {ftFloat, 0, S("1.2.3"), false, rNull, Null{}, "'1.2.3' is not a valid floating point value"},
    {ftFloat, 0, S("1,000"), false, rNull, Null{}, "'1,000' is not a valid floating point value"},
    {ftFloat, 0, 1.5, false, rBoolean, Null{}, "ds: Cannot access field 'F' as type Boolean"},
    // Decimals: rounded to the field's scale
    {ftBCD, 2, 2.5678, false, rFloat, 2.57, nullptr},
    {ftBCD, 2, S("10.129"), false, rString, S("10.13"), nullptr},
    {ftFMTBcd, 4, 999999 * 10.02, false, rString, S("10019989.98"), nullptr},
    // Boolean
    {ftBoolean, 0, true, false, rString, S("True"), nullptr},
    {ftBoolean, 0, S("false"), false, rBoolean, false, nullptr},
    {ftBoolean, 0, S("T"), false, rBoolean, true, nullptr},
    {ftBoolean, 0, S("x"), false, rNull, Null{}, "'x' is not a valid boolean value"},
    {ftBoolean, 0, true, false, rInteger, Null{}, "ds: Cannot access field 'F' as type Integer"},
    // Dates and times: TDateTime 43100 is 31/12/2017
    {ftDate, 0, S("31/12/2017"), false, rDateTime, 43100.0, nullptr},
    {ftDate, 0, 43100.75, true, rString, S("31/12/2017"), nullptr},
    {ftDate, 0, 43100.75, true, rDateTime, 43100.0, nullptr},
    {ftDate, 0, S("32/12/2017"), false, rNull, Null{}, "'32/12/2017' is not a valid date"},
    {ftDate, 0, S("2017"), false, rNull, Null{}, "'2017' is not a valid date"},
    {ftDateTime, 0, 43100.5, true, rString, S("31/12/2017 12:00:00"), nullptr},
    {ftDateTime, 0, 43100.0, true, rString, S("31/12/2017"), nullptr},
    {ftDateTime, 0, S("31/12/2017 06:00"), false, rDateTime, 43100.25, nullptr},
    {ftDateTime, 0, S("31/12/2017 25:00"), false, rNull, Null{},
     "'31/12/2017 25:00' is not a valid date and time"},
    {ftTime, 0, S("06:00"), false, rDateTime, 0.25, nullptr},
    {ftTime, 0, 43100.75, true, rString, S("18:00:00"), nullptr},
    {ftTime, 0, S("6h"), false, rNull, Null{}, "'6h' is not a valid time"},
    {ftDateTime, 0, 1e300, true, rString, S(""), nullptr},
};

// Gives the written value for the trace message; doubles print with std::to_string's six decimals.
std::string Describe(const Value& v) {
  if (std::holds_alternative<QString>(v)) return "'" + std::get<QString>(v).toStdString() + "'";
  if (std::holds_alternative<int>(v)) return std::to_string(std::get<int>(v));
  if (std::holds_alternative<double>(v)) return std::to_string(std::get<double>(v));
  if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "true" : "false";
  return "null";
}

void CheckConversion(const Conversion& c) {
  // BCD fields get 10 as the fourth definition value, and the row's size is 2 or 4 for BCD rows.
  // With size 2, 2.5678 reads back as 2.57 and "10.129" as "10.13".
  TTestDataSet ds(nullptr, {{QStringLiteral("F"), c.type, c.size, c.type == ftBCD ? 10 : 0, false}});
  ds.SetName(QStringLiteral("ds"));
  ds.Open();
  // Append first, because fields can only be written in insert or edit mode.
  ds.Append();
  TField* f = ds.FieldByName("F");
  QString error;
  try {
    // Rows with rNull and an error message, such as "17 " into an integer field, expect the write
    // itself to raise.
    if (auto* s = std::get_if<QString>(&c.write))
      f->SetAsString(*s);
    else if (auto* i = std::get_if<int>(&c.write))
      f->SetAsInteger(*i);
    else if (auto* d = std::get_if<double>(&c.write))
      c.as_datetime ? f->SetAsDateTime(*d) : f->SetAsFloat(*d);
    else if (auto* b = std::get_if<bool>(&c.write))
      f->SetAsBoolean(*b);
    // Read back after a round trip through the cursor.
    ds.Post();
    switch (c.read) {
      case rNull:
        if (auto* b = std::get_if<bool>(&c.expected)) {
          EXPECT_EQ(f->IsNull(), *b);
        }
        break;
      // The read comes first: it is what raises in the error cases.
      case rString: {
        const QString v = f->AsString();
        EXPECT_EQ(v, std::get<QString>(c.expected));
        break;
      }
      case rInteger: {
        const int v = f->AsInteger();
        EXPECT_EQ(v, std::get<int>(c.expected));
        break;
      }
      case rFloat: {
        const double v = f->AsFloat();
        EXPECT_DOUBLE_EQ(v, std::get<double>(c.expected));
        break;
      }
      case rDateTime: {
        const double v = f->AsDateTime();
        EXPECT_NEAR(v, std::get<double>(c.expected), 1e-9);
        break;
      }
      case rBoolean: {
        const bool v = f->AsBoolean();
        EXPECT_EQ(v, std::get<bool>(c.expected));
        break;
      }
    }
  } catch (const Exception& e) {
    error = e.Message();
    // Only parse failures, whose message starts with a quote, are required to be EConvertError;
    // "ds: " messages are checked by text only.
    if (c.error && QString::fromUtf8(c.error).startsWith(u'\'')) {
      EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
    }
  }
  // The message must match exactly, and stay empty when the row expects no error.
  EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
}

TEST(FieldConversion, TableOfValues) {
  for (const Conversion& c : kConversions) {
    // The trace names type, size and written value, since many rows share a type.
    SCOPED_TRACE(testing::Message() << FieldTypeName(c.type).toStdString() << "(" << c.size << ") written "
                                    << Describe(c.write));
    CheckConversion(c);
  }
}

TEST(FieldConversion, NullReadsAsZeroValues) {
  const TFieldType types[] = {ftString, ftInteger, ftLargeint, ftFloat, ftBCD, ftBoolean, ftDateTime, ftMemo};
  for (TFieldType t : types) {
    SCOPED_TRACE(FieldTypeName(t).toStdString());
    TTestDataSet ds(nullptr, {{QStringLiteral("F"), t, 10, 0, false}});
    // A null QString in AddRow stores a null value.
    ds.AddRow({QString()});
    ds.Open();
    TField* f = ds.Fields()[0];
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), QString());
    // Boolean, memo and date-time fields are not read as numbers here; for the others a null reads
    // as 0.
    if (t != ftBoolean && t != ftMemo && t != ftDateTime) {
      EXPECT_EQ(f->AsInteger(), 0);
      EXPECT_EQ(f->AsFloat(), 0.0);
    }
  }
}

TEST(FieldConversion, FollowsTheLocaleDecimalSeparator) {
  // A default-constructed QLocale copies the current default, so both settings can be restored at
  // the end.
  const QLocale saved;
  const TFormatSettings saved_settings = FormatSettings();
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // The field formats and parses with FormatSettings' separator, so "10.02" prints as "10,02",
  // "12,5" parses, and "12.5" is rejected.
  FormatSettings().DecimalSeparator = u',';
  TTestDataSet ds(nullptr,
                  {{QStringLiteral("F"), ftFloat, 0, 0, false}, {QStringLiteral("D"), ftDate, 0, 0, false}});
  ds.Open();
  ds.Append();
  ds.FieldByName("F")->SetAsFloat(10.02);
  EXPECT_EQ(ds.FieldByName("F")->AsString(), QStringLiteral("10,02"));
  ds.FieldByName("F")->SetAsString(QStringLiteral("12,5"));
  EXPECT_EQ(ds.FieldByName("F")->AsFloat(), 12.5);
  QString error;
  try {
    ds.FieldByName("F")->SetAsString(QStringLiteral("12.5"));
  } catch (const EConvertError& e) {
    error = e.Message();
  }
  EXPECT_EQ(error, QStringLiteral("'12.5' is not a valid floating point value"));
  ds.FieldByName("D")->SetAsString(QStringLiteral("01/02/2017"));
  EXPECT_EQ(ds.FieldByName("D")->AsString(), QStringLiteral("01/02/2017"));
  // 01/02/2017 is read day first, giving 42767.0, the first of February.
  EXPECT_EQ(ds.FieldByName("D")->AsDateTime(), 42767.0);  // 1 February 2017
  QLocale::setDefault(saved);
  FormatSettings() = saved_settings;
}

TEST(FieldConversion, ClearMakesNull) {
  TTestDataSet ds(nullptr, SampleDefs());
  ds.AddRow({QStringLiteral("1"), QStringLiteral("um"), QStringLiteral("1.5")});
  ds.Open();
  ds.Edit();
  // Clear sets TOTAL to null; the Post stores it while NOME keeps its value.
  ds.FieldByName("TOTAL")->Clear();
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("TOTAL")->IsNull());
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("um"));
}

}  // namespace

namespace {

// Writes four texts into a five-character field; each is cut from its own content, so equal texts
// give equal cuts and the short "abc" is stored whole.
TEST(FieldConversion, EveryWriteOfALongTextIsCutAnew) {
  TTestDataSet ds(nullptr, {{QStringLiteral("F"), ftString, 5, 0, false}});
  ds.Open();
  TField* f = ds.FieldByName("F");
  QString text = QStringLiteral("abcdefgh");
  const QString texts[] = {text, QStringLiteral("zyxwvuts"), text, QStringLiteral("abc")};
  const char* const cuts[] = {"abcde", "zyxwv", "abcde", "abc"};
  for (int i = 0; i < 4; ++i) {
    ds.Append();
    f->SetAsString(texts[i]);
    ds.Post();
    EXPECT_EQ(f->AsString(), QString::fromLatin1(cuts[i])) << i;
  }
  // The same variable changed in place between two writes.
  ds.Append();
  f->SetAsString(text);
  // Changing the QString between two writes must show in the second cut, "Xbcde", so the field
  // cuts each write from the text it is given.
  text[0] = u'X';
  f->SetAsString(text);
  ds.Post();
  EXPECT_EQ(f->AsString(), QStringLiteral("Xbcde"));
}

}  // namespace
