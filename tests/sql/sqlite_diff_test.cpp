// The same queries over the same generated rows, through our engine (DBF files) and through SQLite
// (tables loaded from the generator's rows, deleted rows left out, dates as ISO text). Rows compare as
// multisets, or in order where the query orders by a unique key; numbers compare to three decimals.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "gendata/gendata.h"
#include "gendata/sqlite_load.h"
#include "gendata/workload.h"
#include "sql/engine.h"

namespace fs = std::filesystem;
using namespace pendrel;

namespace {

// One query run on both engines. A null sqlite field runs the same text in SQLite. ordered selects
// an in-order comparison in Check; otherwise both row lists are sorted first. So set ordered only
// where ORDER BY gives each row one fixed place.
struct Case {
  const char* ours;
  const char* sqlite;  // null: the same text
  bool ordered;
};

// Where our dialect differs, the SQLite text is rewritten: dd/mm/yyyy date literals become ISO
// text, top N becomes limit N, substring becomes substr, and year/month become strftime casts.
// Every other case runs word for word on both engines.
const Case kCases[] = {
    {"select count(*) from sinf", nullptr, false},
    {"select serie_nf, count(*), sum(vrtotal_nf) from sinf group by serie_nf", nullptr, false},
    {"select natoper_nf, count(*) from sinf where nf_can <> 'S' group by natoper_nf", nullptr, false},
    {"select codigo_nf, serie_nf, data_nf from sinf where data_nf between '01/03/2017' and '31/03/2017'",
     "select codigo_nf, serie_nf, data_nf from sinf where data_nf between '2017-03-01' and '2017-03-31'", false},
    {"select i.coditem, i.descricao, n.nome_ncm from item i left join SINCM n on n.codigo_ncm = i.cod_ncm", nullptr, false},
    {"select count(*) from item i left join SINCM n on n.codigo_ncm = i.cod_ncm where n.codigo_ncm is null", nullptr, false},
    {"select p.codigo_nfp, sum(p.qtde), sum(p.vr_total) from sipronfs p group by p.codigo_nfp having sum(p.qtde) > 50",
     nullptr, false},
    {"select c.impressora, count(*), max(c.vr_vendas), min(c.data) from ecfmovim c where c.status <> 'C' group by c.impressora",
     nullptr, false},
    {"select p.codigo_nf, p.serie_nf, sum(p.qtde + p.valor), max(p.valor - p.qtde), min(p.codigo_nfp), count(distinct p.codigo_nfp) "
     "from sipronfs p group by p.codigo_nf, p.serie_nf",
     nullptr, false},
    {"select distinct cod_imp from siproecf", nullptr, false},
    {"select count(distinct codpro_pro) from siproecf where itemcan = 'S'", nullptr, false},
    {"select desc_tm, soma_fat from tipomov where soma_fat = 'X'", nullptr, false},
    {"select desc_tm from tipomov where soma_fat = ''", nullptr, false},
    {"select nome, cidade, estado from CLIENTES where estado in ('SP','MG') and limite > 20000", nullptr, false},
    {"select estado, count(*), avg(limite) from CLIENTES group by estado", nullptr, false},
    {"select codigo, upper(estado) || '-' || cidade from CLIENTES where codigo < 50", nullptr, false},
    {"select substring(nome, 1, 4), length(nome) from CLIENTES where codigo <= 30",
     "select substr(nome, 1, 4), length(nome) from CLIENTES where codigo <= 30", false},
    {"select codigo from CLIENTES where nome like 'J%' order by codigo", nullptr, true},
    {"select codigo from CLIENTES where nome not like '%a%'", nullptr, false},
    {"select e.cupom, e.impressora, (select count(*) from siproecf m where m.cupom_pro = e.cupom and m.cod_imp = e.impressora) "
     "from ecfmovim e where e.cupom < 20",
     nullptr, false},
    {"select s.codigo_nf, s.serie_nf from sinf s where exists (select 1 from sipronfs p where p.codigo_nf = s.codigo_nf and "
     "p.serie_nf = s.serie_nf and p.qtde > 19)",
     nullptr, false},
    {"select coditem from item where coditem not in (select codpro_pro from siproecf)", nullptr, false},
    {"select codigo_nf, serie_nf from sinf where vrtotal_nf > (select avg(vrtotal_nf) from sinf)", nullptr, false},
    {"select year(data_nf), month(data_nf), count(*) from sinf where data_nf <> '' group by year(data_nf), month(data_nf)",
     "select cast(strftime('%Y', data_nf) as integer), cast(strftime('%m', data_nf) as integer), count(*) from sinf "
     "where data_nf <> '' group by 1, 2",
     false},
    {"select codigo_nf n, 'NF' o from sinf where natoper_nf = 1 union select cupom, 'CUPOM' from ecfmovim "
     "where impressora = '001' and cupom < 100",
     nullptr, false},
    {"select case when vrtotal_nf > 1000 then 'grande' else 'pequena' end, count(*) from sinf "
     "group by case when vrtotal_nf > 1000 then 'grande' else 'pequena' end",
     nullptr, false},
    {"select top 10 codigo, nome from CLIENTES order by limite desc, codigo",
     "select codigo, nome from CLIENTES order by limite desc, codigo limit 10", true},
    {"select a.coditem, b.coditem from item a inner join item b on a.cod_ncm = b.cod_ncm and a.coditem < b.coditem "
     "where a.coditem < 'P000010'",
     nullptr, false},
    {"select count(*) from sinf s, sipronfs p where s.codigo_nf = p.codigo_nf and s.serie_nf = p.serie_nf and s.nf_can = 'S'",
     nullptr, false},
    {"select m.CODIGO_MOV, m.QTDE, m.CUSTUNIT, m.QTDE * m.CUSTUNIT from MOVIM m where m.TIPO_REG = 'EN' and m.FILIAL = 2",
     nullptr, false},
    {"select USUARIO, count(*), sum(QTDE) from MOVIM group by USUARIO", nullptr, false},
    {"select t.cod_ncm, count(*) from (select cod_ncm from item where preco > 100) t group by t.cod_ncm", nullptr, false},
    {"select i.descricao, sum(m.qtde) from siproecf m right join item i on i.coditem = m.codpro_pro group by i.descricao",
     nullptr, false},
    {"select coalesce(n.nome_ncm, 'sem ncm'), count(*) from item i left join SINCM n on n.codigo_ncm = i.cod_ncm "
     "group by coalesce(n.nome_ncm, 'sem ncm')",
     nullptr, false},
    {"select codigo_nf, vrtotal_nf - 100, vrtotal_nf * 2, -vrtotal_nf from sinf where codigo_nf < 30", nullptr, false},
    {"select count(*) from ecfmovim where data >= '2018-01-01' or status = 'C'", nullptr, false},
    {"select abs(qtde - 10), valor from sipronfs where codigo_nf < 20", nullptr, false},
    {"select codigo_nf, serie_nf from sinf where nf_can = 'S' and natoper_nf in (1, 2, 3) order by codigo_nf, serie_nf",
     nullptr, true},
    {"select m.cod_imp, count(*) from siproecf m inner join ecfmovim c on m.cupom_pro = c.cupom and m.cod_imp = c.impressora "
     "where c.data between ('01/01/2017') and ('31/12/2017') group by m.cod_imp",
     "select m.cod_imp, count(*) from siproecf m inner join ecfmovim c on m.cupom_pro = c.cupom and m.cod_imp = c.impressora "
     "where c.data between '2017-01-01' and '2017-12-31' group by m.cod_imp",
     false},
    {"select * from ecfmovim c inner join sdadecf d on 1=1 inner join tipomov tp on d.tp_mov = tp.codigo_tm "
     "where c.cupom < 30",
     nullptr, false},
    {"select * from sinf s inner join sipronfs p on s.codigo_nf = p.codigo_nf and s.serie_nf = p.serie_nf "
     "inner join tipomov t on s.natoper_nf = t.codigo_tm and t.soma_fat = 'X' where s.codigo_nf < 40",
     nullptr, false},
    // GROUP BY without aggregates over a left join, the keys selected in another order: one side
    // already grouped (rows unique on the keys), then a side with repeated keys.
    {"select n.nome_ncm, t.c, t.cod_ncm from (select cod_ncm, count(*) c from item group by cod_ncm) t "
     "left join SINCM n on n.codigo_ncm = t.cod_ncm group by t.cod_ncm, n.nome_ncm, t.c",
     nullptr, false},
    {"select i.cod_ncm, n.nome_ncm from item i left join SINCM n on n.codigo_ncm = i.cod_ncm "
     "group by n.nome_ncm, i.cod_ncm",
     nullptr, false},
};

// Prints a number with three decimals so numbers from both engines can be compared as strings. For
// example, 2.5 gives "2.500", and 1.0004 and 1.0001 both give "1.000". A negative zero, or a value
// such as -0.0001, prints as "-0.000". The next step maps that to "0.000" so it matches a plain
// zero from the other side.
std::string Canon(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", d);
  if (std::string(buf) == "-0.000") return "0.000";
  return buf;
}

// Holds state shared by every test in the suite: one directory of DBF files and one in-memory
// SQLite database. Both are built once, from the same generated tables, before any test runs.
class SqliteDiff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two concurrent runs from sharing a directory. remove_all
    // clears anything left from an earlier run that had the same id.
    dir_ = new fs::path(fs::temp_directory_path() / ("sql_diff_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    // The single generated vector feeds both the DBF writer and the SQLite loader, so both engines
    // read the same rows.
    auto tables = gendata::GenerateSample(0.05, 7);
    for (const auto& t : tables) ASSERT_TRUE(gendata::WriteDbf(t, dir_->string()).ok());
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    Status loaded = gendata::LoadIntoSqlite(tables, db_);
    ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  }
  static void TearDownTestSuite() {
    sqlite3_close(db_);
    fs::remove_all(*dir_);
    delete dir_;
  }

  // Opens a fresh connection for each query and renders each row as one string, with every value
  // followed by "|". Decimal and double values go through Canon so they match SQLite's rendering;
  // other kinds use ToDisplay. A failed query records a non-fatal failure and returns no rows, so
  // Check then reports a size mismatch.
  static std::vector<std::string> Ours(const std::string& text) {
    auto conn = sql::Connection::Open(dir_->string(), sql::Settings{});
    EXPECT_TRUE(conn.ok());
    auto rs = (*conn)->Execute(text);
    EXPECT_TRUE(rs.ok()) << rs.status().ToString() << "\n" << text;
    std::vector<std::string> out;
    if (!rs.ok()) return out;
    for (int64_t i = 0; i < (*rs)->row_count(); ++i) {
      std::string line;
      for (const auto& v : (*rs)->row(i)) {
        if (v.kind == sql::Kind::kDecimal || v.kind == sql::Kind::kDouble) line += Canon(sql::AsDouble(v));
        else line += sql::ToDisplay(v);
        line += "|";
      }
      out.push_back(line);
    }
    return out;
  }

  // Prepares the text on the shared database and collects rows until sqlite3_step stops returning
  // SQLITE_ROW. Integer and float columns both go through Canon as doubles, so 3 becomes "3.000".
  // NULL becomes "NULL", and any other type is appended as its text.
  static std::vector<std::string> Theirs(const std::string& text) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "sqlite: " << sqlite3_errmsg(db_) << "\n" << text;
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string line;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_NULL: line += "NULL"; break;
          case SQLITE_INTEGER:
          case SQLITE_FLOAT: line += Canon(sqlite3_column_double(st, c)); break;
          default: line += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        }
        line += "|";
      }
      out.push_back(line);
    }
    sqlite3_finalize(st);
    return out;
  }

  // For unordered queries, both row lists are sorted as strings. This compares them as multisets:
  // a duplicate row must appear the same number of times on each side.
  static void Check(const std::string& ours, const std::string& theirs, bool ordered) {
    auto a = Ours(ours);
    auto b = Theirs(theirs);
    if (!ordered) {
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    // The size is asserted first so the loop below never indexes past the shorter vector. A
    // failing ASSERT returns only from Check, not from the calling test.
    ASSERT_EQ(a.size(), b.size()) << ours;
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "row " << i << " of\n" << ours;
  }

  static fs::path* dir_;
  static sqlite3* db_;
};

fs::path* SqliteDiff::dir_ = nullptr;
sqlite3* SqliteDiff::db_ = nullptr;

// The SQLite copy of the workload gets its two dd/mm/yyyy literals rewritten to ISO form. Each
// replace loop searches from the start until no occurrence is left, so every copy is replaced,
// e.g. '01/01/2017' becomes '2017-01-01'.
TEST_F(SqliteDiff, Workload) {
  std::string ours = gendata::kWorkloadSql;
  std::string theirs = ours;
  for (auto [from, to] : {std::pair<std::string, std::string>{"'01/01/2017'", "'2017-01-01'"}, {"'31/12/2017'", "'2017-12-31'"}}) {
    for (size_t p; (p = theirs.find(from)) != std::string::npos;) theirs.replace(p, from.size(), to);
  }
  auto rows = Ours(ours);
  // Guards against a pass where both engines return nothing. Because it is an EXPECT, Check still
  // runs when it fails.
  EXPECT_GT(rows.size(), 100u) << "the sample data must make the workload's joins produce rows";
  Check(ours, theirs, false);
}

// SCOPED_TRACE tags every failure with our query text. Because Check's assertions return only from
// Check, later cases still run after one fails.
TEST_F(SqliteDiff, VariedQueries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ours);
    Check(c.ours, c.sqlite ? c.sqlite : c.ours, c.ordered);
  }
}

}  // namespace
