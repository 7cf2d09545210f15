/*
 * Checks the conversion and time helpers: what StrToInt accepts and its error message, Trim,
 * FloatToStr's digits and separator, TimeToStr under several time formats, Time's millisecond
 * resolution, and GetTickCount's 32-bit wrap with a replaceable tick source.
 */
#include "rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "qt_print.h"

namespace {

TEST(StrToInt, AcceptsAndRejects) {
  struct Case {
    const char* text;
    std::optional<int> value;  // nullopt: EConvertError
  };
  // Leading blanks and tabs and one sign are accepted; trailing or inner blanks, a second sign, or
  // anything outside the signed 32-bit range is rejected.
  const Case cases[] = {
      {"100000", 100000},
      {"0", 0},
      {"  42", 42},
      {"\t7", 7},
      {"-5", -5},
      {"+5", 5},
      {"  -2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"007", 7},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"- 5", std::nullopt},
      {"abc", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), *c.value);
    } else {
      try {
        StrToInt(QString::fromLatin1(c.text));
        ADD_FAILURE() << "no error";
      } catch (const EConvertError& e) {
        // The rejected text is quoted unchanged in the message, blanks included.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(c.text)));
        EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
      }
    }
  }
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
  // Control characters and blanks go from both ends, while inner ones stay.
  EXPECT_EQ(Trim(QStringLiteral(" \t\r\n x y \x01\x1f")), QStringLiteral("x y"));
  EXPECT_EQ(Trim(QStringLiteral("   ")), QString());
  EXPECT_EQ(Trim(QString::fromUtf8("\u00a0a\u00a0")), QString::fromUtf8("\u00a0a\u00a0"));  // code 160 stays
}

TEST(FloatToStr, FifteenDigitsAndTheLocaleSeparator) {
  TFormatSettings dot;
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1002.0, "1002"},
      {10.02 * 3, "30.06"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {0.0001, "0.0001"},
      {1.5e-7, "1.5E-7"},
      {0.0, "0"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value, dot), QString::fromLatin1(c.text));
    EXPECT_EQ(FloatToStr(c.value, comma), QString::fromLatin1(c.text).replace('.', ','));
  }
}

TEST(TimeToStr, FollowsTheLongTimeFormatOfTheLocale) {
  // What LC_TIME gives for a 24-hour locale ("%H:%M:%S", C and pt_BR) and a 12-hour one ("%r").
  const TFormatSettings h24 = TFormatSettings::FromPosixTimeFormat("%H:%M:%S", "", "");
  const TFormatSettings h12 = TFormatSettings::FromPosixTimeFormat("%r", "AM", "PM");
  const TFormatSettings dots = TFormatSettings::FromPosixTimeFormat("%H.%M.%S", "", "");
  struct Case {
    TDateTime t;
    const char* h24;
    const char* h12;
  };
  const Case cases[] = {
      {EncodeTime(0, 0, 0, 0), "00:00:00", "12:00:00 AM"},
      {EncodeTime(13, 5, 9, 0), "13:05:09", "01:05:09 PM"},
      {EncodeTime(0, 0, 0, 999), "00:00:00", "12:00:00 AM"},  // under a second shows zero
      {EncodeTime(0, 0, 1, 999), "00:00:01", "12:00:01 AM"},
      {EncodeTime(0, 0, 0, 1) - EncodeTime(0, 0, 0, 0), "00:00:00", "12:00:00 AM"},
      // Across midnight: 00:01:00 - 23:59:00 shows its magnitude modulo a day.
      {EncodeTime(0, 1, 0, 0) - EncodeTime(23, 59, 0, 0), "23:58:00", "11:58:00 PM"},
      {45000.0 + EncodeTime(8, 30, 0, 0), "08:30:00", "08:30:00 AM"},  // the date part is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h24);
    EXPECT_EQ(TimeToStr(c.t, h24), QString::fromLatin1(c.h24));
    EXPECT_EQ(TimeToStr(c.t, h12), QString::fromLatin1(c.h12));
  }
  EXPECT_EQ(TimeToStr(EncodeTime(7, 8, 9, 0), dots), QStringLiteral("07.08.09"));
  // The environment's own locale is read through the C library; "C" is always there.
  EXPECT_EQ(TimeToStr(EncodeTime(13, 5, 9, 0), TFormatSettings::FromLocale("C")), QStringLiteral("13:05:09"));
}

TEST(Time, IsTheTimeOfDayToTheMillisecond) {
  const TDateTime t = Time();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  // Converts the day fraction to milliseconds, which must be within 1e-3 of a whole number.
  const double ms = t * 86400000.0;
  EXPECT_NEAR(ms, std::round(ms), 1e-3);
  int h, m, s, z;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, m, s, z);
  // Packs hours, minutes, seconds and milliseconds into one number so a single comparison checks
  // the round trip of 23:59:59.999.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + z, 235959999);
}

TEST(GetTickCount, WrapsAsAnUnsigned32BitCounter) {
  // Starts ten milliseconds before 2^32; the low 32 bits give 4294967296 - 10 = 4294967286.
  uint64_t now = (uint64_t{1} << 32) - 10;
  SetTickCountSource([&now] { return now; });
  const uint32_t before = GetTickCount();
  EXPECT_EQ(before, 4294967286u);
  now += 25;  // crosses 2^32
  const uint32_t after = GetTickCount();
  // 2^32 + 15 keeps only 15, and the unsigned difference 15 - 4294967286 still wraps to 25.
  EXPECT_EQ(after, 15u);
  EXPECT_EQ(static_cast<uint32_t>(after - before), 25u);
  // nullptr drops the stubbed source; two reads in a row must then be under a second apart.
  SetTickCountSource(nullptr);
  const uint32_t a = GetTickCount();
  const uint32_t b = GetTickCount();
  EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);
}

}  // namespace
