#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "firebird_fixture.h"

namespace {

const QString kText = QStringLiteral("teste teste teste teste steste ste");

QString InsertText(int i, const QString& total, const QString& estado) {
  return QStringLiteral("insert into new_table (codigo,nome,endereco,bairro,cidade,total,estado) values(%1,'%2','%2','%2',"
                        "'teste teste tes', %3 ,'%4')")
      .arg(i)
      .arg(kText, total, estado);
}

std::unique_ptr<TSQLDataSet> NewTable(TSQLConnection& connection) {
  auto table = std::make_unique<TSQLDataSet>();
  table->SetSQLConnection(&connection);
  table->SetCommandType(ctTable);
  table->SetCommandText(QStringLiteral("NEW_TABLE"));
  table->SetDbxCommandType(QStringLiteral("Dbx.Table"));
  table->SetMaxBlobSize(-1);
  return table;
}

QString Execute(TSQLQuery& query, const QString& text) {
  query.Close();
  query.SetText(text);
  try {
    query.ExecSQL(true);
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return {};
}

int RowCount(TSQLDataSet& table) {
  int rows = 0;
  table.Close();
  for (table.Open(); !table.Eof(); table.Next()) ++rows;
  table.Close();
  return rows;
}

}  // namespace

TEST_F(FirebirdTest, TableGivesTheColumnsOfNewTable) {
  auto connection = NewConnection();
  auto table = NewTable(*connection);
  table->Open();  // connects on the way
  EXPECT_TRUE(connection->Connected());
  EXPECT_TRUE(table->Eof());
  struct Expected {
    const char* name;
    dbx::ColumnKind kind;
    int size, precision, scale;
  };
  const Expected expected[] = {
      {"CODIGO", dbx::ColumnKind::kInteger, 0, 0, 0},   {"NOME", dbx::ColumnKind::kString, 40, 0, 0},
      {"ENDERECO", dbx::ColumnKind::kString, 40, 0, 0}, {"BAIRRO", dbx::ColumnKind::kString, 40, 0, 0},
      {"CIDADE", dbx::ColumnKind::kString, 40, 0, 0},   {"TOTAL", dbx::ColumnKind::kDecimal, 0, 18, 4},
      {"ESTADO", dbx::ColumnKind::kString, 2, 0, 0},
  };
  ASSERT_EQ(table->FieldCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].name);
    const dbx::Column& c = table->Columns(i);
    EXPECT_EQ(c.name, QLatin1String(expected[i].name));
    EXPECT_EQ(c.kind, expected[i].kind);
    EXPECT_EQ(c.size, expected[i].size);
    EXPECT_EQ(c.precision, expected[i].precision);
    EXPECT_EQ(c.scale, expected[i].scale);
  }
  EXPECT_EQ(table->FieldIndex(QStringLiteral("Estado")), 6);
  EXPECT_EQ(table->FieldIndex(QStringLiteral("status")), -1);
}

TEST_F(FirebirdTest, InsertedRowsAreCommittedForAnotherConnection) {
  auto writer = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(writer.get());
  EXPECT_EQ(Execute(query, InsertText(1, QStringLiteral("10.02"), QStringLiteral("MG"))), QString());
  EXPECT_EQ(Execute(query, InsertText(2, QStringLiteral("20.04"), QStringLiteral("SP"))), QString());
  EXPECT_TRUE(writer->Connected());  // the query connected it, and keeps it

  auto reader = NewConnection();
  auto table = NewTable(*reader);
  table->Open();
  int rows = 0;
  double sum_sp = 0;
  for (; !table->Eof(); table->Next(), ++rows) {
    const int codigo = table->FieldValue(0).toInt();
    EXPECT_EQ(table->FieldValue(1).toString(), kText);
    EXPECT_EQ(table->FieldValue(4).toString(), QStringLiteral("teste teste tes"));
    const auto total = table->FieldValue(5).value<dbx::Decimal>();
    EXPECT_EQ(total.ToString(), codigo == 1 ? QStringLiteral("10.0200") : QStringLiteral("20.0400"));
    if (table->FieldValue(6).toString() == QLatin1String("SP")) sum_sp += total.ToDouble();
  }
  EXPECT_EQ(rows, 2);
  EXPECT_DOUBLE_EQ(sum_sp, 20.04);
  table->Close();

  // The delete is committed too, and counts what it removed.
  query.Close();
  query.SetText(QStringLiteral("delete from new_table "));
  EXPECT_EQ(query.ExecSQL(true), 2);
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
  const Case cases[] = {
      {"value too long for its column", InsertText(1, QStringLiteral("1"), QStringLiteral("XYZ")), "string right truncation"},
      {"unknown column", QStringLiteral("insert into new_table (status) values (1)"), "Column unknown"},
      {"not a statement", QStringLiteral("insert new_table"), "Token unknown"},
      {"no statement", QString(), "no SQL statement is given"},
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
  auto table = NewTable(*connection);
  EXPECT_EQ(RowCount(*table), 0);

  TSQLQuery loose;
  loose.SetText(QStringLiteral("delete from new_table"));
  EXPECT_THAT(Execute(loose, loose.Text()).toStdString(), testing::HasSubstr("no SQL connection"));
}

TEST_F(FirebirdTest, TableNameIsOnlyEverAName) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  ASSERT_EQ(Execute(query, InsertText(1, QStringLiteral("1"), QStringLiteral("MG"))), QString());
  auto table = NewTable(*connection);
  for (const char* name : {"new_table", "New_Table", " NEW_TABLE "}) {
    SCOPED_TRACE(name);
    table->SetCommandText(QString::fromLatin1(name));
    EXPECT_EQ(RowCount(*table), 1);
  }
  for (const char* name : {"NEW_TABLE where 1=0", "NEW_TABLE; delete from NEW_TABLE", "\"NEW_TABLE\""}) {
    SCOPED_TRACE(name);
    table->SetCommandText(QString::fromLatin1(name));
    EXPECT_THROW(table->Open(), EDatabaseError);
    EXPECT_FALSE(table->Active());
  }
  table->SetCommandText(QStringLiteral("NEW_TABLE"));
  EXPECT_EQ(RowCount(*table), 1);
  table->SetCommandType(ctStoredProc);
  EXPECT_EQ(table->DbxCommandType(), QStringLiteral("Dbx.StoredProcedure"));
  EXPECT_THROW(table->Open(), EDatabaseError);
}

TEST_F(FirebirdTest, QueryReadsEachKindOfColumn) {
  auto connection = NewConnection();
  TSQLQuery query;
  query.SetSQLConnection(connection.get());
  struct Case {
    const char* expression;
    dbx::ColumnKind kind;
    QVariant value;
  };
  const Case cases[] = {
      {"cast(-7 as smallint)", dbx::ColumnKind::kSmallint, QVariant(-7)},
      {"cast(2147483647 as integer)", dbx::ColumnKind::kInteger, QVariant(2147483647)},
      {"cast(-9223372036854775808 as bigint)", dbx::ColumnKind::kBigint, QVariant(qlonglong(INT64_MIN))},
      {"cast(1.5 as float)", dbx::ColumnKind::kFloat, QVariant(1.5)},
      {"cast(10.02 as double precision)", dbx::ColumnKind::kDouble, QVariant(10.02)},
      {"cast(-0.05 as numeric(4,2))", dbx::ColumnKind::kDecimal, QVariant::fromValue(dbx::Decimal{-5, 2})},
      {"cast(1234567.891 as numeric(9,3))", dbx::ColumnKind::kDecimal, QVariant::fromValue(dbx::Decimal{1234567891, 3})},
      {"cast(1002.0000 as numeric(18,4))", dbx::ColumnKind::kDecimal, QVariant::fromValue(dbx::Decimal{10020000, 4})},
      {"cast('ação' as varchar(10))", dbx::ColumnKind::kString, QVariant(QStringLiteral("ação"))},
      {"cast('ab' as char(4))", dbx::ColumnKind::kString, QVariant(QStringLiteral("ab  "))},
      {"cast('' as varchar(3))", dbx::ColumnKind::kString, QVariant(QString())},
      {"true", dbx::ColumnKind::kBoolean, QVariant(true)},
      {"date '1899-12-30'", dbx::ColumnKind::kDate, QVariant(0.0)},
      {"date '2000-01-01'", dbx::ColumnKind::kDate, QVariant(36526.0)},
      {"time '06:00:00'", dbx::ColumnKind::kTime, QVariant(0.25)},
      {"timestamp '2000-01-01 18:00:00'", dbx::ColumnKind::kTimeStamp, QVariant(36526.75)},
      {"timestamp '1899-12-29 06:00:00'", dbx::ColumnKind::kTimeStamp, QVariant(-1.25)},
      {"cast(null as integer)", dbx::ColumnKind::kInteger, QVariant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    query.Close();
    query.SetText(QStringLiteral("select %1 as v from rdb$database").arg(QString::fromUtf8(c.expression)));
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Columns(0).kind, c.kind);
    const QVariant value = query.FieldValue(0);
    EXPECT_EQ(value.isNull(), c.value.isNull());
    if (c.value.typeId() == QMetaType::Double) {
      EXPECT_EQ(value.typeId(), QMetaType::Double);
      EXPECT_DOUBLE_EQ(value.toDouble(), c.value.toDouble());
    } else if (c.kind == dbx::ColumnKind::kDecimal) {
      EXPECT_EQ(value.value<dbx::Decimal>(), c.value.value<dbx::Decimal>());
    } else if (!c.value.isNull()) {
      EXPECT_EQ(value, c.value);
    }
    query.Next();
    EXPECT_TRUE(query.Eof());
  }
  query.Close();
  query.SetText(QStringLiteral("select rdb$description from rdb$database"));
  EXPECT_THROW(query.Open(), EDatabaseError);  // blobs are not read
}
