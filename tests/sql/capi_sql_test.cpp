// The SQL entry points through the shared library loaded by name, as the data-access packs use it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "capi/sql_loader.h"
#include "gendata/gendata.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

// The sample folder is generated once per suite, while each test reopens the engine library by
// name and reloads every entry point into api_.
class CapiSql : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // dir_ lives on the heap from SetUpTestSuite until TearDownTestSuite; the process id keeps
    // concurrent runs apart, and remove_all clears anything left from an earlier run.
    dir_ = new fs::path(fs::temp_directory_path() / ("capi_sql_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    ASSERT_TRUE(gendata::WriteSample(dir_->string(), 0.05, 3).ok());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    std::string error;
    // If the library or any entry point fails to load, the test stops with the loader's error
    // text.
    ASSERT_TRUE(lib_.Open("sdesql7", &error)) << error;
    ASSERT_TRUE(capi::LoadSqlApi(lib_, &api_, &error)) << error;
  }

  // The status check is an EXPECT, not an ASSERT, so a failed connect returns null and callers
  // check the pointer themselves.
  pd_sql_connection* Connect(const std::string& dir, const pd_sql_settings* s = nullptr) {
    pd_sql_connection* c = nullptr;
    EXPECT_EQ(api_.pd_sql_connect(dir.c_str(), s, &c), PD_OK) << api_.pd_last_error();
    return c;
  }

  static fs::path* dir_;
  capi::EngineLibrary lib_;
  capi::SqlApi api_;
};
fs::path* CapiSql::dir_ = nullptr;

TEST_F(CapiSql, ExecuteDescribeAndFetchFromBothEnds) {
  pd_sql_connection* c = Connect(dir_->string());
  ASSERT_NE(c, nullptr);
  pd_sql_result* r = nullptr;
  ASSERT_EQ(api_.pd_sql_execute(c, "select codigo, nome, limite, nascimento from clientes order by codigo", &r), PD_OK)
      << api_.pd_last_error();
  // The connection is closed before anything is read, so every later call proves the result stays
  // usable on its own.
  api_.pd_sql_disconnect(c);  // the result outlives its connection

  int ncol = 0;
  int64_t nrow = 0;
  ASSERT_EQ(api_.pd_sql_column_count(r, &ncol), PD_OK);
  ASSERT_EQ(api_.pd_sql_row_count(r, &nrow), PD_OK);
  ASSERT_EQ(ncol, 4);
  ASSERT_GT(nrow, 10);
  struct Want {
    const char* name;
    char type;
    int width, decimals;
  };
  // Expected descriptors in select-list order: name, type letter, width, decimals.
  const Want want[] = {{"codigo", 'N', 8, 0}, {"nome", 'C', 50, 0}, {"limite", 'N', 12, 2}, {"nascimento", 'D', 8, 0}};
  for (int i = 0; i < ncol; ++i) {
    pd_sql_column col;
    ASSERT_EQ(api_.pd_sql_column_info(r, i, &col), PD_OK);
    EXPECT_STREQ(col.name, want[i].name);
    EXPECT_EQ(col.type, want[i].type);
    EXPECT_EQ(col.width, want[i].width);
    EXPECT_EQ(col.decimals, want[i].decimals);
  }
  pd_sql_column col;
  // Index 4 is one past the last of the four columns, so it is rejected.
  EXPECT_EQ(api_.pd_sql_column_info(r, 4, &col), PD_ERR_INVALID);

  // Values are laid out row by row, ncol per row, so v[0] through v[3] are the first row's four
  // columns.
  std::vector<pd_sql_value> v(static_cast<size_t>(ncol) * 100);
  int got = 0;
  ASSERT_EQ(api_.pd_sql_fetch(r, 0, 100, v.data(), &got), PD_OK);
  // got is the smaller of the rows remaining and the 100 requested.
  EXPECT_EQ(got, std::min<int64_t>(nrow, 100));
  EXPECT_EQ(v[0].type, PD_SQL_NUMERIC);
  EXPECT_EQ(v[0].number, 1);
  EXPECT_EQ(v[1].type, PD_SQL_TEXT);
  EXPECT_GT(v[1].text_len, 0u);
  EXPECT_EQ(v[2].scale, 2);
  EXPECT_EQ(v[3].type, PD_SQL_DATE);
  EXPECT_GE(v[3].year, 1940);
  // The last block, then past the end.
  ASSERT_EQ(api_.pd_sql_fetch(r, nrow - 1, 100, v.data(), &got), PD_OK);
  EXPECT_EQ(got, 1);
  // Starting exactly at nrow is not an error and returns zero rows; only a negative start is
  // invalid.
  ASSERT_EQ(api_.pd_sql_fetch(r, nrow, 100, v.data(), &got), PD_OK);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(api_.pd_sql_fetch(r, -1, 10, v.data(), &got), PD_ERR_INVALID);
  api_.pd_sql_close(r);
}

TEST_F(CapiSql, ErrorsCarryTheirPosition) {
  pd_sql_connection* c = Connect(dir_->string());
  pd_sql_result* r = nullptr;
  // "nada" is on the second line; the text "from clientes where " is 20 characters long, so the
  // name starts at column 21, counting from 1.
  EXPECT_EQ(api_.pd_sql_execute(c, "select codigo\nfrom clientes where nada = 1", &r), PD_ERR_INVALID);
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(std::string(api_.pd_last_error()).find("unknown column \"nada\""), std::string::npos);
  int line = 0, col = 0;
  api_.pd_sql_error_position(&line, &col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 21);
  // A missing table is not a position error.
  EXPECT_EQ(api_.pd_sql_execute(c, "select * from nada", &r), PD_ERR_INVALID);
  EXPECT_EQ(api_.pd_sql_execute(nullptr, "select 1", &r), PD_ERR_INVALID);
  api_.pd_sql_disconnect(c);

  pd_sql_connection* none = nullptr;
  // A folder that does not exist gives PD_ERR_NOT_FOUND, not PD_ERR_INVALID, and the output
  // pointer stays null.
  EXPECT_EQ(api_.pd_sql_connect("/no/such/folder", nullptr, &none), PD_ERR_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
}

TEST_F(CapiSql, SettingsReachTheSession) {
  // A directory with blanks around it is still found; the date format reads m/d/yyyy.
  pd_sql_settings s{"m/d/yyyy", 1, 1, nullptr, nullptr};
  pd_sql_connection* c = Connect("  " + dir_->string() + "  ", &s);
  ASSERT_NE(c, nullptr);
  pd_sql_result* r = nullptr;
  ASSERT_EQ(api_.pd_sql_execute(c, "select count(*) from sinf where data_nf between '1/1/2017' and '12/31/2017'", &r), PD_OK)
      << api_.pd_last_error();
  pd_sql_value v;
  int got = 0;
  ASSERT_EQ(api_.pd_sql_fetch(r, 0, 1, &v, &got), PD_OK);
  EXPECT_GT(v.number, 0);
  api_.pd_sql_close(r);
  // show_deleted on: the deleted rows count too.
  pd_sql_settings hide{nullptr, 0, 1, nullptr, nullptr};
  pd_sql_connection* c2 = Connect(dir_->string(), &hide);
  // counts[0] comes from c, whose settings have 1 in the third field, and counts[1] comes from c2,
  // which has 0 there.
  int64_t counts[2];
  pd_sql_connection* conns[2] = {c, c2};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(api_.pd_sql_execute(conns[i], "select count(*) from siproecf", &r), PD_OK);
    ASSERT_EQ(api_.pd_sql_fetch(r, 0, 1, &v, &got), PD_OK);
    counts[i] = v.number;
    api_.pd_sql_close(r);
  }
  EXPECT_GT(counts[0], counts[1]);
  api_.pd_sql_disconnect(c);
  api_.pd_sql_disconnect(c2);
}

TEST_F(CapiSql, CancelStopsARunningStatement) {
  pd_sql_connection* c = Connect(dir_->string());
  pd_sql_result* r = nullptr;
  int rc = PD_OK;
  // The statement runs on a worker thread while the main thread waits 200 ms and then cancels; rc
  // and r are written by the worker and read only after join.
  std::thread t([&] { rc = api_.pd_sql_execute(c, "select count(*) from siproecf a cross join siproecf b", &r); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(api_.pd_sql_cancel(c), PD_OK);
  t.join();
  // A cancelled statement returns PD_ERR_INTERNAL and leaves no result.
  EXPECT_EQ(rc, PD_ERR_INTERNAL);
  EXPECT_EQ(r, nullptr);
  // The connection stays usable.
  ASSERT_EQ(api_.pd_sql_execute(c, "select count(*) from tipomov", &r), PD_OK);
  api_.pd_sql_close(r);
  api_.pd_sql_disconnect(c);
}

}  // namespace
