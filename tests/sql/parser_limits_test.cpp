// Hostile SQL text: deep nesting, huge literals and junk end in an error, never a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

// Builds n copies of s, reserving the space first; Repeat("(", 3) gives "(((".
std::string Repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// The folder holds no tables, so every statement here either needs none or must fail before
// looking one up.
class ParserLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sql_limits_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    auto c = sql::Connection::Open(dir_.string(), sql::Settings{});
    ASSERT_TRUE(c.ok());
    conn_ = std::move(*c);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::unique_ptr<sql::Connection> conn_;
};

TEST_F(ParserLimits, HostileTextGivesAnError) {
  struct Case {
    const char* what;
    std::string sql;
    const char* error;
  };
  // Each case pairs the text with a substring the error message must contain. 9999999999999999999
  // exceeds the int64 maximum of 9223372036854775807, so it is out of range. The NUL case is 9
  // bytes including the NUL, and the junk case is 4 bytes followed by the 7 bytes of " select".
  const Case cases[] = {
      {"10^4 parentheses", "select " + Repeat("(", 10000) + "1" + Repeat(")", 10000), "nested too deeply"},
      {"10^4 unclosed parentheses", "select " + Repeat("(", 10000), "nested too deeply"},
      {"10^4 NOT", "select " + Repeat("not ", 10000) + "1=1", "nested too deeply"},
      {"10^4 unary minus", "select " + Repeat("- ", 10000) + "1", "nested too deeply"},
      {"10^4 nested subqueries", "select " + Repeat("(select ", 10000) + "1" + Repeat(")", 10000), "nested too deeply"},
      {"10^4 derived tables", "select * from " + Repeat("(select * from ", 10000) + "t", "nested too deeply"},
      {"10^5 operators", "select 1" + Repeat(" + 1", 100000), "too long or too deep"},
      {"2 MB string literal", "select '" + std::string(2u << 20, 'x') + "'", "string literal too long"},
      {"huge number", "select " + std::string(5000, '9'), "numeric literal too long"},
      {"19-digit number", "select 9999999999999999999", "out of range"},
      {"NUL byte", std::string("select 1\0", 9), "unexpected character"},
      {"binary junk", std::string("\x01\x02\xff\xfe select", 11), "unexpected character"},
      {"unterminated comment", "select 1 /* ...", "unterminated comment"},
      {"only a keyword", "select", "unexpected end of text"},
      {"empty text", "", "expected SELECT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rs = conn_->Execute(c.sql);
    ASSERT_FALSE(rs.ok());
    // Only the first 200 characters of the message are printed when the check fails.
    EXPECT_NE(rs.status().message().find(c.error), std::string::npos) << rs.status().message().substr(0, 200);
  }
}

TEST_F(ParserLimits, LongButFlatTextWorks) {
  // A long IN list and a long select list are flat, not deep: they run.
  std::string in = "select 1 where 5 in (" ;
  // A comma follows every item except the last, which gets ")"; 5 is among the 100000 values, so
  // the query returns one row.
  for (int i = 0; i < 100000; ++i) in += std::to_string(i) + (i + 1 < 100000 ? "," : ")");
  auto rs = conn_->Execute(in);
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  EXPECT_EQ((*rs)->row_count(), 1);
  std::string cols = "select 1";
  for (int i = 0; i < 5000; ++i) cols += ", " + std::to_string(i);
  rs = conn_->Execute(cols);
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  // 5000 added items plus the leading 1 give 5001 columns.
  EXPECT_EQ((*rs)->columns().size(), 5001u);
}

TEST_F(ParserLimits, JunkBytesNeverCrash) {
  // Deterministic pseudo-random bytes and mutations of a valid statement.
  uint64_t x = 88172645463325252ULL;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  const std::string base = "select a.x, sum(b.y) from (select 1 x) a join (select 2 y) b on 1=1 group by a.x order by 1";
  for (int i = 0; i < 3000; ++i) {
    std::string s = base;
    // Each input gets 1 to 6 single-byte overwrites at random positions, and every third one is
    // also cut to a random prefix, which may be empty.
    int edits = static_cast<int>(next() % 6) + 1;
    for (int k = 0; k < edits; ++k) s[next() % s.size()] = static_cast<char>(next() & 0xFF);
    if (i % 3 == 0) s = s.substr(0, next() % s.size());
    // The result is discarded: the only requirement is that Execute returns instead of crashing.
    auto rs = conn_->Execute(s);
    (void)rs;
  }
}

}  // namespace
