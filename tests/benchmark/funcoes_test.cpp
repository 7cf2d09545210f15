// The string helper and the duration rule.
#include <gtest/gtest.h>

#include "benchmark/eFuncoes.h"
#include "benchmark/sVelocidade.h"

TEST(TrocaCaractere, ReplacesOneCharacterPieces) {
  struct Case {
    QString s, old_text, new_text, expected;
  };
  const Case cases[] = {
      {"12,5", ",", ".", "12.5"}, {"1,234,5", ",", ".", "1.234.5"}, {"125", ",", ".", "125"},
      {"", ",", ".", ""},         {"1,,5", ",,", ".", "1,,5"},  // an Old of two characters never matches
      {"a,b", ",", "xy", "axyb"},  // a longer New: the scan still stops at the first length
      {",,,", ",", "", ","},       // removing shifts the next comma under the position just done
      {"a,b", "", ".", "a,b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrocaCaractere(c.s, c.old_text, c.new_text), c.expected)
        << qPrintable(c.s) << " / " << qPrintable(c.old_text) << " / " << qPrintable(c.new_text);
}

TEST(TextoDuracao, RoundsToTheMillisecondAndShowsWholeSeconds) {
  FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
  const double s = 1.0 / 86400;
  struct Case {
    TDateTime inicio, fim;
    const char* expected;
  };
  const Case cases[] = {
      {EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 0, 999), "00:00:00"},
      {EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 1, 999), "00:00:01"},
      {EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 0, 0) + 0.9996 * s, "00:00:01"},  // 1.000 s once rounded
      {EncodeTime(10, 0, 0, 0), EncodeTime(11, 2, 3, 0), "01:02:03"},
      {EncodeTime(12, 0, 0, 0), EncodeTime(12, 0, 0, 0), "00:00:00"},
      // Across midnight the phase lasts two minutes.
      {EncodeTime(23, 59, 0, 0), EncodeTime(0, 1, 0, 0), "00:02:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextoDuracao(c.inicio, c.fim), QString::fromLatin1(c.expected));
}

TEST(TextoDuracao, FollowsTheLongTimeFormat) {
  const TFormatSettings saved = FormatSettings();
  FormatSettings() = TFormatSettings::FromPosixTimeFormat(QStringLiteral("%I:%M:%S %p"), "AM", "PM");
  EXPECT_EQ(TextoDuracao(EncodeTime(9, 0, 0, 0), EncodeTime(9, 0, 5, 400)), QStringLiteral("12:00:05 AM"));
  FormatSettings() = saved;
}
