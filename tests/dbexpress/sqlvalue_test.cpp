/*
 * Checks that a dbx::Decimal built from an unscaled integer and a scale prints with exactly
 * `scale` fractional digits and converts to the matching double.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "dbexpress/sqlvalue.h"

TEST(Decimal, TextAndDouble) {
  struct Case {
    int64_t unscaled;
    int scale;
    const char* text;
    double value;
  };
  // 100200 at scale 4 prints "10.0200", keeping trailing zeros, and INT64_MIN is the one unscaled
  // value whose negation overflows.
  const Case cases[] = {
      {100200, 4, "10.0200", 10.02},   {-5, 2, "-0.05", -0.05},     {0, 4, "0.0000", 0.0},
      {42, 0, "42", 42.0},             {7, 3, "0.007", 0.007},      {-1234567891, 3, "-1234567.891", -1234567.891},
      {INT64_MIN, 4, "-922337203685477.5808", -922337203685477.5808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const dbx::Decimal d{c.unscaled, c.scale};
    EXPECT_EQ(d.ToString().toStdString(), c.text);
    EXPECT_DOUBLE_EQ(d.ToDouble(), c.value);
  }
}
