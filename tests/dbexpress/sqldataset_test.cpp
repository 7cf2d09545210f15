/*
 * Runs TSQLDataSet, TSQLQuery and a provider-backed TClientDataSet against NEW_TABLE in the
 * fixture's fresh database. The helpers build insert text, set up a table-mode dataset, run a
 * statement and return its error text, and count rows by reopening. The tests check the table's
 * field definitions and commits seen from a second connection. They also check failed statements,
 * the table name taken only as a name, values of each column kind, forward-only reading, and a
 * client dataset that reloads at every open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>

#include "db/dbclient.h"
#include "db/field.h"
#include "db/provider.h"
#include "firebird_fixture.h"

namespace {

// This text is 34 characters, within NOME's 40, and the same text fills NOME, ENDERECO and BAIRRO.
const QString kText = QStringLiteral("teste teste teste teste steste ste");

// arg(i) fills %1, then the three-argument arg fills %2, %3 and %4 in order. total goes in
// unquoted as a numeric literal, and estado goes in quoted. For example, InsertText(2, "20.04",
// "SP") inserts codigo 2 with total 20.04 and estado 'SP'.
QString InsertText(int i, const QString& total, const QString& estado) {
  return QStringLiteral("insert into new_table (codigo,nome,endereco,bairro,cidade,total,estado) values(%1,'%2','%2','%2',"
                        "'teste teste tes', %3 ,'%4')")
      .arg(i)
      .arg(kText, total, estado);
}

// The dataset keeps a pointer to connection, so the connection must outlive it.
std::unique_ptr<TSQLDataSet> NewTable(TSQLConnection& connection) {
  auto table = std::make_unique<TSQLDataSet>();
  table->SetSQLConnection(&connection);
  table->SetCommandType(ctTable);
  table->SetCommandText(QStringLiteral("NEW_TABLE"));
  table->SetDbxCommandType(QStringLiteral("Dbx.Table"));
  table->SetMaxBlobSize(-1);
  return table;
}

// Executes `text` and returns the error's message, empty when it succeeded.
QString Execute(TSQLQuery& query, const QString& text) {
  // Closing first lets one query run statement after statement, whatever state the last one left
  // it in.
  query.Close();
  query.SQL()->SetText(text);
  try {
    query.ExecSQL(true);
  } catch (const EDatabaseError& e) {
    // Only EDatabaseError becomes a returned message, and any other exception reaches the test.
    return e.Message();
  }
  return {};
}

int RowCount(TDataSet& table) {
  int rows = 0;
  // Closing before Open makes the count start at the first row even if the dataset was open and
  // partly read. Closing again afterwards leaves it ready for the next statement or count.
  table.Close();
  for (table.Open(); !table.Eof(); table.Next()) ++rows;
  table.Close();
  return rows;
}

}  // namespace

TEST_F(FirebirdTest, TableGivesTheFieldsOfNewTable) {
  auto connection = NewConnection();
  auto table = NewTable(*connection);
  table->Open();  // connects on the way
  EXPECT_TRUE(connection->Connected());
  // NEW_TABLE starts empty, so Eof holds straight after Open.
  EXPECT_TRUE(table->Eof());
  struct Expected {
    const char* name;
    TFieldType type;
    int size, precision;
  };
  // TOTAL is the only ftBCD column, with Size 4 and Precision 18. ESTADO's size of 2 is why 'XYZ'
  // fails in the statement test.
  const Expected expected[] = {
      {"CODIGO", ftInteger, 0, 0}, {"NOME", ftString, 40, 0},   {"ENDERECO", ftString, 40, 0},
      {"BAIRRO", ftString, 40, 0}, {"CIDADE", ftString, 40, 0}, {"TOTAL", ftBCD, 4, 18},
      {"ESTADO", ftString, 2, 0},
  };
  ASSERT_EQ(table->FieldCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].name);
    const TField* f = table->Fields()[i];
    EXPECT_EQ(f->FieldName(), QLatin1String(expected[i].name));
    EXPECT_EQ(f->DataType(), expected[i].type);
    EXPECT_EQ(f->Size(), expected[i].size);
    EXPECT_EQ(f->Precision(), expected[i].precision);
    EXPECT_FALSE(f->Required());
  }
  // The lookup ignores case, and the BCD column is backed by a TBCDField. FindField returns
  // nullptr for an unknown name.
  EXPECT_NE(dynamic_cast<TBCDField*>(table->FieldByName("Total")), nullptr);
  EXPECT_EQ(table->FindField("status"), nullptr);
}

TEST_F(FirebirdTest, InsertedRowsAreCommittedForAnotherConnection) {
  auto writer = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(writer.get());
  EXPECT_EQ(Execute(query, InsertText(1, QStringLiteral("10.02"), QStringLiteral("MG"))), QString());
  EXPECT_EQ(Execute(query, InsertText(2, QStringLiteral("20.04"), QStringLiteral("SP"))), QString());
  EXPECT_TRUE(writer->Connected());  // the query connected it, and keeps it

  // A second connection sees the rows only if the writer's inserts were committed.
  auto reader = NewConnection();
  auto table = NewTable(*reader);
  table->Open();
  int rows = 0;
  double sum_sp = 0;
  for (; !table->Eof(); table->Next(), ++rows) {
    const int codigo = table->FieldByName("codigo")->AsInteger();
    EXPECT_EQ(table->FieldByName("Nome")->AsString(), kText);
    EXPECT_EQ(table->FieldByName("Cidade")->AsString(), QStringLiteral("teste teste tes"));
    const double total = table->FieldByName("Total")->AsFloat();
    EXPECT_EQ(total, codigo == 1 ? 10.02 : 20.04);  // the nearest doubles, exactly
    // Only row 2 is SP, so sum_sp ends at exactly 20.04.
    if (table->FieldByName("Estado")->AsString() == QLatin1String("SP")) sum_sp += total;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(sum_sp, 20.04);
  table->Close();

  // The delete is committed too, and counts what it removed.
  query.Close();
  query.SQL()->SetText(QStringLiteral("delete from new_table "));
  // ExecSQL returns the number of rows affected, here both rows inserted above.
  EXPECT_EQ(query.ExecSQL(true), 2);
  // RowCount reopens the reader's table, so the delete must be visible on that other connection
  // too.
  EXPECT_EQ(RowCount(*table), 0);
}

TEST_F(FirebirdTest, FailedStatementRaisesFirebirdsTextAndCommitsNothing) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  struct Case {
    const char* name;
    QString sql;
    const char* text;
  };
  // 'XYZ' is three characters for the two-character ESTADO. An empty QString gives no statement at
  // all.
  const Case cases[] = {
      {"value too long for its column", InsertText(1, QStringLiteral("1"), QStringLiteral("XYZ")), "string right truncation"},
      {"unknown column", QStringLiteral("insert into new_table (status) values (1)"), "Column unknown"},
      {"not a statement", QStringLiteral("insert new_table"), "Token unknown"},
      {"no statement", QString(), "No SQL statement available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(Execute(query, c.sql).toStdString(), testing::HasSubstr(c.text));
  }
  // A statement of several rows that fails on its second leaves none of them.
  EXPECT_THAT(Execute(query, QStringLiteral("insert into new_table (codigo, estado) select 1, 'MG' from rdb$database "
                                            "union all select 2, 'XYZ' from rdb$database"))
                  .toStdString(),
              testing::HasSubstr("string right truncation"));
  // Zero rows shows that none of the failed statements above left a row, including the union's
  // valid first row.
  auto table = NewTable(*connection);
  EXPECT_EQ(RowCount(*table), 0);

  // No connection is ever set on this query, so Execute returns the missing-property text.
  TSQLQuery loose;
  EXPECT_THAT(Execute(loose, QStringLiteral("delete from new_table")).toStdString(),
              testing::HasSubstr("Missing SQLConnection property"));
}

TEST_F(FirebirdTest, TableNameIsOnlyEverAName) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  ASSERT_EQ(Execute(query, InsertText(1, QStringLiteral("1"), QStringLiteral("MG"))), QString());
  auto table = NewTable(*connection);
  // Case and surrounding spaces do not matter, and each spelling reaches the single row inserted
  // above.
  for (const char* name : {"new_table", "New_Table", " NEW_TABLE "}) {
    SCOPED_TRACE(name);
    table->SetCommandText(QString::fromLatin1(name));
    EXPECT_EQ(RowCount(*table), 1);
  }
  // Anything beyond a bare name is refused: a trailing clause, a second statement, a quoted
  // identifier. Each refusal must leave the dataset inactive.
  for (const char* name : {"NEW_TABLE where 1=0", "NEW_TABLE; delete from NEW_TABLE", "\"NEW_TABLE\""}) {
    SCOPED_TRACE(name);
    table->SetCommandText(QString::fromLatin1(name));
    EXPECT_THROW(table->Open(), EDatabaseError);
    EXPECT_FALSE(table->Active());
  }
  // The refusals left nothing behind, so the plain name still opens and counts its row.
  table->SetCommandText(QStringLiteral("NEW_TABLE"));
  EXPECT_EQ(RowCount(*table), 1);
  // Switching the command type also switches DbxCommandType, and the same name then fails to open
  // as a stored procedure.
  table->SetCommandType(ctStoredProc);
  EXPECT_EQ(table->DbxCommandType(), QStringLiteral("Dbx.StoredProcedure"));
  EXPECT_THROW(table->Open(), EDatabaseError);
}

TEST_F(FirebirdTest, QueryReadsEachKindOfColumn) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  using Value = std::variant<std::monostate, int64_t, double, QString, bool>;  // monostate: NULL
  // In the cases, numerics with scale up to 4 come back as ftBCD and the scale-6 one as ftFMTBcd.
  // -922337203685477.5808 is INT64_MIN divided by 10^4, the lowest numeric(18,4) value. char(4)
  // pads 'ab' with two spaces.
  struct Case {
    const char* expression;
    TFieldType type;
    Value value;
  };
  // Dates and times are day counts from 1899-12-30: 2000-01-01 is 36526 days later, 06:00 is 0.25
  // of a day and 18:00 is 0.75. Before day zero the time is added away from zero, so 1899-12-29
  // 06:00 is -1.25, not -0.75.
  const Case cases[] = {
      {"cast(-7 as smallint)", ftSmallint, int64_t{-7}},
      {"cast(2147483647 as integer)", ftInteger, int64_t{2147483647}},
      {"cast(-9223372036854775808 as bigint)", ftLargeint, int64_t{INT64_MIN}},
      {"cast(1.5 as float)", ftFloat, 1.5},
      {"cast(10.02 as double precision)", ftFloat, 10.02},
      {"cast(-0.05 as numeric(4,2))", ftBCD, -0.05},
      {"cast(1234567.891 as numeric(9,3))", ftBCD, 1234567.891},
      {"cast(10.02 as numeric(18,4))", ftBCD, 10.02},
      {"cast(-922337203685477.5808 as numeric(18,4))", ftBCD, -922337203685477.5808},
      {"cast(0.000001 as numeric(18,6))", ftFMTBcd, 0.000001},
      {"cast('ação' as varchar(10))", ftString, QStringLiteral("ação")},
      {"cast('ab' as char(4))", ftString, QStringLiteral("ab  ")},
      {"true", ftBoolean, true},
      {"date '1899-12-30'", ftDate, 0.0},
      {"date '2000-01-01'", ftDate, 36526.0},
      {"time '06:00:00'", ftTime, 0.25},
      {"timestamp '2000-01-01 18:00:00'", ftDateTime, 36526.75},
      {"timestamp '1899-12-29 06:00:00'", ftDateTime, -1.25},
      {"cast(null as integer)", ftInteger, std::monostate{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    query.Close();
    query.SQL()->SetText(QStringLiteral("select %1 as v from rdb$database").arg(QString::fromUtf8(c.expression)));
    query.Open();
    // ASSERT ends the test if the select yields no row. The Next below must then reach Eof, so
    // each expression gives exactly one row.
    ASSERT_FALSE(query.Eof());
    const TField* f = query.FieldByName("V");
    EXPECT_EQ(f->DataType(), c.type);
    EXPECT_EQ(f->IsNull(), std::holds_alternative<std::monostate>(c.value));
    // The alternative held by the expected value picks the accessor. int64_t is read through
    // AsLargeInt, and double through AsFloat, or AsDateTime for the three time types. QString is
    // read through AsString and bool through AsBoolean, while monostate is checked only through
    // IsNull.
    if (auto* i = std::get_if<int64_t>(&c.value)) {
      EXPECT_EQ(f->AsLargeInt(), *i);
    } else if (auto* d = std::get_if<double>(&c.value)) {
      const bool when = c.type == ftDate || c.type == ftTime || c.type == ftDateTime;
      EXPECT_EQ(when ? f->AsDateTime() : f->AsFloat(), *d);
    } else if (auto* s = std::get_if<QString>(&c.value)) {
      EXPECT_EQ(f->AsString(), *s);
    } else if (auto* b = std::get_if<bool>(&c.value)) {
      EXPECT_EQ(f->AsBoolean(), *b);
    }
    query.Next();
    EXPECT_TRUE(query.Eof());
  }
  query.Close();
  query.SQL()->SetText(QStringLiteral("select rdb$description from rdb$database"));
  EXPECT_THROW(query.Open(), EDatabaseError);  // blobs are not read
  EXPECT_FALSE(query.Active());
}

TEST_F(FirebirdTest, DataSetReadsForwardOnlyAndCannotBeChanged) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  query.SQL()->SetText(QStringLiteral("select 1 as n from rdb$database union all select 2 from rdb$database "
                               "union all select 3 from rdb$database"));
  query.Open();
  EXPECT_EQ(query.FieldByName("N")->AsInteger(), 1);
  EXPECT_THROW(query.RecordCount(), EDatabaseError);  // not known before the end
  query.Next();
  query.Next();
  EXPECT_EQ(query.FieldByName("N")->AsInteger(), 3);
  // Prior is refused on this forward-only dataset.
  EXPECT_THROW(query.Prior(), EDatabaseError);
  query.Next();
  EXPECT_TRUE(query.Eof());
  // Once the end has been reached, the count is known to be 3.
  EXPECT_EQ(query.RecordCount(), 3);
  query.First();  // runs the statement again
  EXPECT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName("N")->AsInteger(), 1);
  // Append and the field edit are accepted, only Post refuses the change, and Cancel drops the
  // pending record.
  query.Append();
  query.FieldByName("N")->SetAsInteger(9);
  EXPECT_THROW(query.Post(), EDatabaseError);
  query.Cancel();
}

// The components of the benchmark's Firebird build, as its form holds them.
TEST_F(FirebirdTest, ClientDataSetLoadsTheTableAnewAtEveryOpen) {
  TComponent form(nullptr);
  // made is never opened. It only supplies the driver name and the parameters, including the
  // Database path, for connection1.
  std::unique_ptr<TSQLConnection> made = NewConnection();
  auto* connection1 = new TSQLConnection(&form);
  connection1->SetName(QStringLiteral("connection1"));
  connection1->SetDriverName(made->DriverName());
  connection1->SetLoginPrompt(false);
  connection1->SetParams(made->Params());
  auto* sqlTabela = new TSQLDataSet(&form);
  sqlTabela->SetName(QStringLiteral("sqlTabela"));
  sqlTabela->SetSQLConnection(connection1);
  sqlTabela->SetCommandType(ctTable);
  sqlTabela->SetCommandText(QStringLiteral("NEW_TABLE"));
  auto* sqlAtualiza = new TSQLQuery(&form);
  sqlAtualiza->SetSQLConnection(connection1);
  auto* dstTabela = new TDataSetProvider(&form);
  dstTabela->SetName(QStringLiteral("dstTabela"));
  dstTabela->SetDataSet(sqlTabela);
  auto* cdstabela = new TClientDataSet(&form);
  // The provider is referred to by the name dstTabela, set above.
  cdstabela->SetProviderName(QStringLiteral("dstTabela"));

  cdstabela->Open();  // connects, and finds the table empty
  EXPECT_TRUE(connection1->Connected());
  EXPECT_TRUE(cdstabela->Eof());
  // Appended records stay in the copy.
  cdstabela->Append();
  cdstabela->FieldByName("Codigo")->SetAsInteger(1);
  cdstabela->FieldByName("Estado")->SetAsString(QStringLiteral("SP"));
  cdstabela->Post();
  cdstabela->Close();

  // Rows 1 to 4 get totals of i * 10.02, with MG for odd i and SP for even i. The SP sum is
  // therefore 2 * 10.02 + 4 * 10.02.
  for (int i = 1; i <= 4; ++i)
    ASSERT_EQ(Execute(*sqlAtualiza, InsertText(i, QString::number(i * 10.02, 'g', 15), i % 2 ? "MG" : "SP")), QString());
  cdstabela->Open();  // the rows inserted since, and nothing of the copy's
  // Four rows, not five, because the record posted before the close was neither sent to NEW_TABLE
  // nor kept in the copy.
  EXPECT_EQ(cdstabela->RecordCount(), 4);
  double sum = 0;
  for (cdstabela->First(); !cdstabela->Eof(); cdstabela->Next())
    if (cdstabela->FieldByName("Estado")->AsString() == QLatin1String("SP")) sum += cdstabela->FieldByName("Total")->AsFloat();
  EXPECT_DOUBLE_EQ(sum, 2 * 10.02 + 4 * 10.02);
  cdstabela->Close();

  // The table is cleared through the other query on the same connection, and the next open must
  // see it empty.
  ASSERT_EQ(Execute(*sqlAtualiza, QStringLiteral("delete from new_table ")), QString());
  cdstabela->Open();
  EXPECT_EQ(cdstabela->RecordCount(), 0);
  cdstabela->Close();

  // The provider leaves sqlTabela open after loading, as the stored-form test also shows, so it is
  // closed before the connection.
  sqlTabela->Close();
  connection1->Close();
  EXPECT_FALSE(connection1->Connected());
}
