// ORDER BY over a few thousand generated rows of every kind of key, checked row against row: each
// row must not sort after the next one (NULLs first, last when descending), and rows with equal keys
// must keep their input order. The keys take every form the sort has: packed in one or two words,
// texts longer than the inline form, and byte strings for keys that do not pack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gendata/gendata.h"
#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

class SortOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("pendrel_sort_order_" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    gendata::TableData t;
    t.name = "r";
    t.fields = {{"id", 'N', 6, 0, false},  {"s", 'C', 6, 0, true},  {"l", 'C', 30, 0, false},
                {"d", 'C', 20, 0, false},  {"n", 'N', 9, 2, true},  {"m", 'N', 20, 0, false},
                {"dt", 'D', 8, 0, true},   {"b", 'L', 1, 0, false}, {"f", 'B', 8, 2, true}};
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto letters = [&](int len, const char* from, int nfrom) {
      std::string s;
      for (int i = 0; i < len; ++i) s.push_back(from[pick(nfrom)]);
      return s;
    };
    for (int id = 1; id <= kRows; ++id) {
      std::vector<gendata::Cell> row;
      row.push_back(std::to_string(id));
      if (pick(10) == 0) row.push_back(std::nullopt);
      else row.push_back(letters(pick(7), "abc", 3));  // short prefixes of each other, "" among them
      row.push_back("the same long prefix " + letters(1 + pick(8), "xyz", 3));
      row.push_back(letters(1 + pick(20), "0123456789", 10));
      if (pick(10) == 0) row.push_back(std::nullopt);
      else row.push_back(std::to_string(pick(2001) - 1000) + "." + std::to_string(10 + pick(90)));
      row.push_back((pick(2) ? "-" : "") + std::to_string(900000000000000000LL + pick(5)));
      const int dt = pick(12);
      if (dt == 0) row.push_back(std::nullopt);
      else if (dt == 1) row.push_back("");  // the empty date
      else row.push_back("2017-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10)));
      row.push_back(pick(2) ? "T" : "F");
      const int f = pick(12);
      if (f == 0) row.push_back(std::nullopt);
      else if (f == 1) row.push_back(pick(2) ? "-0" : "0");
      else row.push_back(std::to_string(pick(401) - 200) + ".25");
      t.rows.push_back(row);
      t.deleted.push_back(false);
    }
    ASSERT_TRUE(gendata::WriteDbf(t, dir_->string()).ok());
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*dir_, ec);
    delete dir_;
  }

  static constexpr int kRows = 5000;
  static fs::path* dir_;
};

fs::path* SortOrderTest::dir_ = nullptr;

// -1, 0, 1 as a sorts before, with or after b ascending; NULL first.
int KeyOrder(const sql::Value& a, const sql::Value& b) {
  if (a.is_null() || b.is_null()) return (b.is_null() ? 0 : -1) + (a.is_null() ? 0 : 1);
  return sql::Compare(a, b);
}

TEST_F(SortOrderTest, RowsComeInKeyOrderAndEqualKeysInInputOrder) {
  struct Case {
    const char* sql;        // the keys first, then the input position last
    std::vector<bool> desc;  // per key
  };
  const Case cases[] = {
      {"select s, id from r order by s", {false}},
      {"select s, n, id from r order by s desc, n", {true, false}},
      {"select n, s, id from r order by n desc, s desc", {true, true}},
      {"select d, b, dt, id from r order by d desc, b, dt", {true, false, false}},
      {"select l, n, id from r order by l, n desc", {false, true}},
      {"select dt, f, s, id from r order by dt, f desc, s", {false, true, false}},
      {"select f, id from r order by f", {false}},
      {"select b, dt, id from r order by b desc, dt desc", {true, true}},
      {"select m, id from r order by m desc", {true}},
      {"select l, s, id from r order by l desc, s", {true, false}},
      {"select n, id from r union all select n * 10, id + 100000 from r order by 1 desc", {true}},
  };
  auto conn = sql::Connection::Open(dir_->string(), sql::Settings{});
  ASSERT_TRUE(conn.ok()) << conn.status().ToString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto rs = (*conn)->Execute(c.sql);
    ASSERT_TRUE(rs.ok()) << rs.status().ToString();
    const size_t keys = c.desc.size();
    const bool unioned = std::string(c.sql).find("union") != std::string::npos;
    ASSERT_EQ((*rs)->row_count(), unioned ? 2 * kRows : kRows);
    for (int64_t i = 0; i + 1 < (*rs)->row_count(); ++i) {
      sql::RowView a = (*rs)->row(i), b = (*rs)->row(i + 1);
      int order = 0;
      for (size_t k = 0; k < keys && order == 0; ++k) order = KeyOrder(a[k], b[k]) * (c.desc[k] ? -1 : 1);
      ASSERT_LE(order, 0) << "row " << i << ": " << sql::ToDisplay(a[0]) << " before " << sql::ToDisplay(b[0]);
      if (order == 0) {
        ASSERT_LT(sql::Compare(a[keys], b[keys]), 0) << "equal keys out of input order at row " << i;
      }
    }
  }
}

}  // namespace
