// Tables written by real FoxPro-family programs: every one opens, counts as its summary says and
// decodes every field of every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

struct Summary {
  int64_t records = -1;
  size_t fields = 0;
};

Summary ReadSummary(const fs::path& p) {
  Summary s;
  std::ifstream in(p);
  std::string line;
  bool in_fields = false;
  while (std::getline(in, line)) {
    if (line.rfind("Records:", 0) == 0) s.records = std::stoll(line.substr(8));
    if (line.rfind("------", 0) == 0) {
      in_fields = true;
      continue;
    }
    if (in_fields && !line.empty() && line[0] != ' ') ++s.fields;
  }
  return s;
}

TEST(SqlFixtures, RealTablesReadWhole) {
  const char* root = std::getenv("PENDREL_SHARED_FIXTURES");
  ASSERT_NE(root, nullptr);
  fs::path dir = fs::path(root) / "foxpro-family";
  if (!fs::exists(dir)) GTEST_SKIP() << "no shared fixtures at " << dir;
  sql::Settings settings;
  settings.show_deleted = true;  // the summaries count every record
  auto conn = sql::Connection::Open(dir.string(), settings);
  ASSERT_TRUE(conn.ok()) << conn.status().ToString();
  int checked = 0;
  for (const char* name : {"dbase_03", "dbase_30", "dbase_83", "cp1251"}) {
    SCOPED_TRACE(name);
    Summary s = ReadSummary(dir / (std::string(name) + "_summary.txt"));
    ASSERT_GE(s.records, 0);
    auto rs = (*conn)->Execute(std::string("select * from ") + name);
    ASSERT_TRUE(rs.ok()) << rs.status().ToString();
    EXPECT_EQ((*rs)->row_count(), s.records);
    EXPECT_EQ((*rs)->columns().size(), s.fields);
    ++checked;
  }
  EXPECT_EQ(checked, 4);

  // The Cyrillic table's text comes out as UTF-8 through its code-page mark.
  auto rs = (*conn)->Execute("select name from cp1251 where rn = 1");
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  ASSERT_EQ((*rs)->row_count(), 1);
  std::string text((*rs)->row(0)[0].str());
  EXPECT_TRUE(std::regex_search(text, std::regex("\xD0|\xD1"))) << text;  // Cyrillic lead bytes

  // A database container's tables, with every field type they hold.
  auto db = sql::Connection::Open((dir / "foxprodb").string(), settings);
  ASSERT_TRUE(db.ok());
  for (const char* name : {"calls", "contacts", "setup", "types"}) {
    SCOPED_TRACE(name);
    auto all = (*db)->Execute(std::string("select * from ") + name);
    ASSERT_TRUE(all.ok()) << all.status().ToString();
    auto n = (*db)->Execute(std::string("select count(*) from ") + name);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ((*n)->row(0)[0].i, (*all)->row_count());
  }
}

}  // namespace
