// Walks the statement files under tests/sql/golden. Each file declares small tables (written as real
// DBF files into a temporary folder), session settings, and statements with their expected rows or
// error. Format:
//
//   table NAME [cp=NNN]          field lines "NAME TYPE [WIDTH [DECIMALS]] [null]", then "--",
//   ...                          then rows "v|v|v" (NULL for null, a leading "*" flags the row deleted),
//   end                          ended by "end"
//   settings KEY=VALUE ...       date_format, show_deleted (0/1), oem (0/1)
//   query [rowsort]              SQL lines, "----", expected rows "v|v|v", a blank line
//   columns                      SQL lines, "----", lines "NAME TYPE WIDTH DECIMALS", a blank line
//   error TEXT                   SQL lines, a blank line; the error message must contain TEXT
//   plan TEXT                    SQL lines, a blank line; the EXPLAIN tree must contain TEXT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gendata/gendata.h"
#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

// Empty pieces are kept: "a||b" gives {"a", "", "b"} and "" gives {""}, so n separators always
// yield n + 1 cells.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// Strips spaces, tabs and carriage returns from both ends; an all-blank line becomes "", and "
// end\r" becomes "end".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Run loads the whole file into lines_, then each handler consumes its own body lines by advancing
// pos_. settings_ carries over to every later directive in the same file, and every table is
// written to dir_ at once, so later statements see it.
class GoldenFile {
 public:
  GoldenFile(const fs::path& file, const fs::path& dir) : file_(file), dir_(dir) {}

  void Run() {
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
    while (pos_ < lines_.size()) {
      std::string l = Trim(lines_[pos_]);
      // at is the directive's line number counting from 1, taken before pos_ moves past it.
      int at = static_cast<int>(pos_ + 1);
      ++pos_;
      if (l.empty() || l[0] == '#') continue;
      SCOPED_TRACE(file_.filename().string() + ":" + std::to_string(at));
      // "table ", "error " and "plan " need an argument after the space, "settings" and "query"
      // match as prefixes, and "columns" must match exactly.
      if (l.rfind("table ", 0) == 0) Table(l);
      else if (l.rfind("settings", 0) == 0) SettingsLine(l);
      else if (l.rfind("query", 0) == 0) Query(l.find("rowsort") != std::string::npos, at);
      else if (l == "columns") Columns(at);
      else if (l.rfind("error ", 0) == 0) Error(l.substr(6), at);
      else if (l.rfind("plan ", 0) == 0) Plan(l.substr(5), at);
      else ADD_FAILURE() << "unknown directive: " << l;
    }
  }

 private:
  void Table(const std::string& l) {
    auto words = Split(l, ' ');
    gendata::TableData t;
    t.name = words[1];
    for (size_t i = 2; i < words.size(); ++i)
      if (words[i].rfind("cp=", 0) == 0) t.code_page = std::stoi(words[i].substr(3));
    bool rows = false;
    while (pos_ < lines_.size()) {
      std::string s = lines_[pos_++];
      // "end" closes the table and "--" switches from field lines to row lines; if the file runs
      // out first, the table is still written with what was read.
      if (Trim(s) == "end") break;
      if (Trim(s) == "--") {
        rows = true;
        continue;
      }
      if (!rows) {
        std::istringstream ws(s);
        gendata::FieldSpec f;
        std::string type, extra;
        ws >> f.name >> type;
        // The type is the first letter of the second word; in "QTY N 5 0 null", width 5 and then
        // decimals 0 are taken only when they start with a digit, and "null" must come after them.
        f.type = type[0];
        std::vector<std::string> rest;
        while (ws >> extra) rest.push_back(extra);
        size_t k = 0;
        if (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k][0]))) f.width = std::stoi(rest[k++]);
        if (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k][0]))) f.decimals = std::stoi(rest[k++]);
        if (k < rest.size() && rest[k] == "null") f.nullable = true;
        t.fields.push_back(f);
        continue;
      }
      // Row lines are not trimmed; a leading "*" marks the row deleted and is removed before
      // splitting, and only an exact "NULL" becomes a null cell.
      bool del = !s.empty() && s[0] == '*';
      auto vals = Split(del ? s.substr(1) : s, '|');
      std::vector<gendata::Cell> row;
      for (auto& v : vals) {
        if (v == "NULL") row.push_back(std::nullopt);
        else row.push_back(v);
      }
      t.rows.push_back(row);
      t.deleted.push_back(del);
    }
    auto st = gendata::WriteDbf(t, dir_.string());
    ASSERT_TRUE(st.ok()) << st.ToString();
  }

  void SettingsLine(const std::string& l) {
    for (auto& w : Split(l, ' ')) {
      auto kv = Split(w, '=');
      if (kv.size() != 2) continue;
      // Words without exactly one "=" are skipped, including "settings" itself; show_deleted and
      // oem are on only for the value "1".
      if (kv[0] == "date_format") settings_.date_format = kv[1];
      else if (kv[0] == "show_deleted") settings_.show_deleted = kv[1] == "1";
      else if (kv[0] == "oem") settings_.oem_translate = kv[1] == "1";
      else ADD_FAILURE() << "unknown setting " << kv[0];
    }
  }

  // SQL lines up to "----" or a blank line.
  std::string Sql(bool* has_expect) {
    std::string sql;
    *has_expect = false;
    while (pos_ < lines_.size()) {
      std::string s = lines_[pos_++];
      if (Trim(s) == "----") {
        *has_expect = true;
        break;
      }
      if (Trim(s).empty()) break;
      // Lines are kept untrimmed, each followed by a newline, so the line and column of any error
      // refer to the statement's layout in the file.
      sql += s + "\n";
    }
    return sql;
  }

  // Expected lines run until a blank line or the end of the file and are compared untrimmed.
  std::vector<std::string> Expected() {
    std::vector<std::string> rows;
    while (pos_ < lines_.size()) {
      std::string s = lines_[pos_++];
      if (Trim(s).empty()) break;
      rows.push_back(s);
    }
    return rows;
  }

  // Each statement opens a new connection with the current settings_, so a settings line affects
  // only the statements after it.
  Result<std::unique_ptr<sql::ResultSet>> Execute(const std::string& text) {
    auto conn = sql::Connection::Open(dir_.string(), settings_);
    if (!conn.ok()) return conn.status();
    return (*conn)->Execute(text);
  }

  void Query(bool rowsort, int at) {
    bool has_expect;
    std::string text = Sql(&has_expect);
    // A query with no "----" expects no rows at all.
    auto expected = has_expect ? Expected() : std::vector<std::string>{};
    auto rs = Execute(text);
    ASSERT_TRUE(rs.ok()) << "query at line " << at << " failed: " << rs.status().ToString() << "\n" << text;
    std::vector<std::string> got;
    for (int64_t i = 0; i < (*rs)->row_count(); ++i) {
      std::string line;
      const auto& row = (*rs)->row(i);
      // Each row is rendered as its cells' display text joined by "|", which must equal an
      // expected line exactly.
      for (size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + sql::ToDisplay(row[c]);
      got.push_back(line);
    }
    // rowsort sorts both sides as strings, so row order stops mattering while duplicate rows still
    // count.
    if (rowsort) {
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(got, expected) << text;
  }

  void Columns(int at) {
    bool has_expect;
    std::string text = Sql(&has_expect);
    auto expected = Expected();
    auto rs = Execute(text);
    ASSERT_TRUE(rs.ok()) << "query at line " << at << " failed: " << rs.status().ToString();
    std::vector<std::string> got;
    for (const auto& c : (*rs)->columns())
      got.push_back(c.name + " " + c.dbf_type + " " + std::to_string(c.width) + " " + std::to_string(c.decimals));
    EXPECT_EQ(got, expected) << text;
  }

  void Error(const std::string& want, int at) {
    bool has_expect;
    std::string text = Sql(&has_expect);
    auto rs = Execute(text);
    ASSERT_FALSE(rs.ok()) << "statement at line " << at << " should fail with \"" << want << "\"\n" << text;
    EXPECT_NE(rs.status().message().find(want), std::string::npos)
        << "got: " << rs.status().message() << "\nwanted: " << want;
  }

  void Plan(const std::string& want, int at) {
    bool has_expect;
    std::string text = Sql(&has_expect);
    // The statement is run with "explain " in front; the first cell of each row is joined with
    // newlines, so the wanted text can match any part of the tree.
    auto rs = Execute("explain " + text);
    ASSERT_TRUE(rs.ok()) << "explain at line " << at << " failed: " << rs.status().ToString();
    std::string tree;
    for (int64_t i = 0; i < (*rs)->row_count(); ++i) tree += std::string((*rs)->row(i)[0].str()) + "\n";
    EXPECT_NE(tree.find(want), std::string::npos) << tree;
  }

  fs::path file_, dir_;
  std::vector<std::string> lines_;
  size_t pos_ = 0;
  sql::Settings settings_;
};

// Files ending in .test run in name order, each in its own folder named by process id and file
// stem; the folder is removed before and after, so no tables carry over between files.
TEST(SqlGolden, AllFiles) {
  const char* src = std::getenv("PENDREL_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  fs::path golden = fs::path(src) / "tests/sql/golden";
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(golden))
    if (e.path().extension() == ".test") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (auto& f : files) {
    fs::path dir = fs::temp_directory_path() / ("sql_golden_" + std::to_string(::getpid()) + "_" + f.stem().string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    GoldenFile(f, dir).Run();
    fs::remove_all(dir);
  }
}

}  // namespace
