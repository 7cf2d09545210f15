/*
 * Reads a stored form text into live TSQLConnection, TSQLDataSet and TSQLQuery components and
 * checks the loaded properties and the links between them. It then points the connection at the
 * fixture's database, inserts a row and reads it back through the table data set. Finally it
 * writes the form back as text. The written text must drop a password set at run time but keep the
 * empty stored entry, and must not write Connected.
 */
#include <gtest/gtest.h>

#include "db/db.h"
#include "firebird_fixture.h"
#include "rtl/streaming.h"

namespace {

// The data-access components of the benchmark's Firebird build as its form stores them.
const char* const kDescription = R"(object Form1: TComponent
  object connection1: TSQLConnection
    ConnectionName = 'FBConnection'
    DriverName = 'InterXpress for Firebird'
    LoginPrompt = False
    Params.Strings = (
      'DriverName=InterXpress for Firebird'
      'BlobSize=-1'
      'Database=/design/time/path.fdb'
      'ErrorResourceFile='
      'HostName=localhost'
      'LocaleCode=0000'
      'Password='
      'User_Name=SYSDBA'
      'Compressed=False'
      'Encrypted=False')
  end
  object sqlTabela: TSQLDataSet
    CommandText = 'NEW_TABLE'
    CommandType = ctTable
    DbxCommandType = 'Dbx.Table'
    MaxBlobSize = -1
    SQLConnection = connection1
  end
  object sqlAtualiza: TSQLQuery
    MaxBlobSize = -1
    SQLConnection = connection1
  end
end
)";

}  // namespace

TEST_F(FirebirdTest, StoredComponentsConnectOnceTheDatabaseIsSet) {
  // Registration comes before ReadComponent so the class names in the stored text can be turned
  // into objects.
  RegisterSqlExprClasses();
  TComponent form(nullptr);
  ReadComponent(&form, ParseStoredObject(QString::fromUtf8(kDescription), QStringLiteral("form")),
                QStringLiteral("form"));
  auto* connection1 = qobject_cast<TSQLConnection*>(form.FindComponent(QStringLiteral("connection1")));
  auto* sqlTabela = qobject_cast<TSQLDataSet*>(form.FindComponent(QStringLiteral("sqlTabela")));
  auto* sqlAtualiza = qobject_cast<TSQLQuery*>(form.FindComponent(QStringLiteral("sqlAtualiza")));
  ASSERT_NE(connection1, nullptr);
  ASSERT_NE(sqlTabela, nullptr);
  ASSERT_NE(sqlAtualiza, nullptr);
  // The stored text has no Connected line, so the loaded connection starts closed; each of the ten
  // Params.Strings lines becomes one entry.
  EXPECT_FALSE(connection1->Connected());
  EXPECT_EQ(connection1->Params()->Count(), 10);
  EXPECT_EQ(sqlTabela->SQLConnection(), connection1);
  EXPECT_EQ(sqlTabela->CommandType(), ctTable);
  EXPECT_EQ(sqlTabela->MaxBlobSize(), -1);
  EXPECT_EQ(sqlAtualiza->SQLConnection(), connection1);

  // The connection is never opened by hand: only the Database entry changes, from the stored
  // design-time path to the fixture's file, before the insert and the table open run through it.
  connection1->Params()->SetValues(QStringLiteral("Database"), database());
  sqlAtualiza->SQL()->SetText(QStringLiteral("insert into new_table (codigo, estado) values (1, 'SP')"));
  sqlAtualiza->ExecSQL(true);
  sqlTabela->Open();
  // FieldByName reads the current row of NEW_TABLE, expected to hold the 'SP' just inserted.
  EXPECT_EQ(sqlTabela->FieldByName("ESTADO")->AsString(), QStringLiteral("SP"));
  sqlTabela->Close();
  connection1->Close();

  // A password set at run time is never stored: the writer leaves its value out.
  connection1->Params()->SetValues(QStringLiteral("Password"), QStringLiteral("Run-Time-Secret"));
  const QString written = WriteComponentText(&form);
  EXPECT_FALSE(written.contains(QLatin1String("Run-Time-Secret"))) << "the stored form holds the password";
  // The Password key must survive with an empty value while the run-time value is left out;
  // Connected is absent because the connection was closed above.
  EXPECT_TRUE(written.contains(QLatin1String("'Password='"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QLatin1String("CommandType = ctTable"))) << written.toStdString();
  EXPECT_FALSE(written.contains(QLatin1String("Connected"))) << written.toStdString();
}
