/*
 * Tests the Advantage components (connection, table, query and settings) against local DBF files
 * that the Apollo table creates in a temporary folder. The fixture points a local-only connection
 * at that folder and a CDX table named teste at the connection; tables are opened, filled and
 * checked both through the components and by reading the raw file bytes. TAdsSettings changes
 * engine-wide state that is visible through AdsEngineSettings(), so TearDown and some tests put
 * the defaults back. Several tests loop over cases and expect each failure to throw
 * EADSDatabaseError with a message naming the cause.
 */
#include "ads/ads.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "apollo/apollo.h"
#include "apollo/engine_link.h"
#include "rtl/streaming.h"

namespace {

const QString kText = QStringLiteral("teste teste teste teste steste ste");

// The Advantage build's layout (TOTAL N(20,4)), made through the Apollo table as the build does.
void CreateTestTable(const QString& folder) {
  TApolloTable t(nullptr);
  // The table is created through Apollo because the tests expect a file that exists beforehand and
  // is then opened through the Advantage components.
  ASSERT_TRUE(t.CreateNew(QFile::encodeName(folder + "teste"), ttSXFOX, 17));
  t.CreateField("CODIGO", "N", 6, 0);
  t.CreateField("Nome", "C", 40, 0);
  t.CreateField("Endereco", "C", 40, 0);
  t.CreateField("BAIRRO", "C", 40, 0);
  t.CreateField("CIDADE", "C", 20, 0);
  t.CreateField("ESTADO", "C", 20, 0);
  t.CreateField("TOTAL", "N", 20, 4);
  t.CreateField("STATUS", "N", 14, 6);
  ASSERT_NE(t.CreateExec(), 0);
}

// Codigo i is stored with Total i x 10.02; odd codes get MG and even codes get SP.
void AppendRecord(TAdsTable& t, int i) {
  t.Append();
  t.FieldByName("Codigo")->SetAsInteger(i);
  t.FieldByName("Nome")->SetAsString(kText);
  t.FieldByName("Endereco")->SetAsString(kText);
  t.FieldByName("Bairro")->SetAsString(kText);
  t.FieldByName("Cidade")->SetAsString(kText);
  t.FieldByName("Total")->SetAsFloat(i * 10.02);
  t.FieldByName("Estado")->SetAsString(i % 2 ? QStringLiteral("MG") : QStringLiteral("SP"));
  t.Post();
}

// Puts the process-wide engine settings back to their defaults.
void ResetEngineSettings() {
  TAdsSettings defaults(nullptr);
  defaults.SetShowDeleted(true);
  defaults.SetDateFormat(QStringLiteral("MM/dd/ccyy"));
  defaults.SetAdsServerTypes(TAdsServerTypes());
}

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path() + "/";
    connection_.SetAdsServerTypes(stADS_LOCAL);
    connection_.SetConnectPath(folder_);
    table_.SetAdsConnection(&connection_);
    table_.SetTableName("teste");
    table_.SetTableType(ttAdsCDX);
  }
  // Resets after every test so settings changed by one test do not leak into the next.
  void TearDown() override { ResetEngineSettings(); }

  QTemporaryDir dir_;
  QString folder_;
  TAdsConnection connection_{nullptr};
  TAdsTable table_{nullptr};
};

TEST_F(AdsTest, TheLargestCountFitsEveryField) {
  CreateTestTable(folder_);
  table_.Open();
  AppendRecord(table_, 1);
  AppendRecord(table_, 999999);
  table_.Close();

  table_.Open();
  table_.Next();
  EXPECT_EQ(table_.FieldByName("Codigo")->AsInteger(), 999999);
  // 999999 x 10.02 = 10019989.98, which fits TOTAL N(20,4) without loss.
  EXPECT_NEAR(table_.FieldByName("Total")->AsFloat(), 10019989.98, 1e-6);
  // CIDADE holds 20 characters, so only the first 20 of kText come back.
  EXPECT_EQ(table_.FieldByName("Cidade")->AsString(), "teste teste teste te");
  EXPECT_EQ(table_.FieldByName("Estado")->AsString(), "MG");
  EXPECT_TRUE(table_.FieldByName("STATUS")->IsNull());
  table_.Close();

  QFile f(folder_ + "teste.DBF");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Bytes 8-9 and 10-11 are read as little-endian header and record sizes. 201 is the 200 field
  // characters (6+40+40+40+20+20+20+14) plus the deletion flag.
  const int header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8), 201);
  // The second record starts one record length after the header.
  const QByteArray rec = bytes.mid(header + 201, 201);
  EXPECT_EQ(rec.mid(1, 6), "999999");
  // TOTAL begins after the flag and the 166 characters of the six fields before it;
  // "10019989.9800" is 13 characters, right-aligned in 20 with seven blanks.
  EXPECT_EQ(rec.mid(1 + 166, 20), "       10019989.9800");
}

TEST_F(AdsTest, OpeningConnectsAndDisconnectingClosesEveryTable) {
  CreateTestTable(folder_);
  TAdsTable second(nullptr);
  second.SetAdsConnection(&connection_);
  // A different letter case of the same name, so both components open the one file at once.
  second.SetTableName("TESTE");
  second.SetTableType(ttAdsCDX);

  EXPECT_FALSE(connection_.IsConnected());
  table_.Open();
  EXPECT_TRUE(connection_.IsConnected());
  second.Open();
  // One Disconnect must close every table open on the connection, not only the first one.
  connection_.Disconnect();
  EXPECT_FALSE(connection_.IsConnected());
  EXPECT_FALSE(table_.Active());
  EXPECT_FALSE(second.Active());
  connection_.Disconnect();  // not connected: nothing happens
  // Clearing IsConnected on a disconnected connection is also harmless.
  connection_.SetIsConnected(false);
  EXPECT_FALSE(connection_.IsConnected());
}

TEST_F(AdsTest, ConnectPathIsRefusedWhileConnected) {
  connection_.SetIsConnected(true);
  ASSERT_TRUE(connection_.IsConnected());
  // The failed change keeps the old path.
  EXPECT_THROW(connection_.SetConnectPath("/tmp/"), EADSDatabaseError);
  EXPECT_EQ(connection_.ConnectPath(), folder_);
  connection_.SetIsConnected(false);
  connection_.SetConnectPath("/tmp/");
  EXPECT_EQ(connection_.ConnectPath(), "/tmp/");
}

TEST_F(AdsTest, AFolderTypedWithBlanksAroundItIsFound) {
  CreateTestTable(folder_);
  connection_.SetConnectPath("  " + folder_ + " ");
  table_.Open();
  // The path stays as typed; only the lookup of the folder tolerates the blanks.
  EXPECT_EQ(connection_.ConnectPath(), "  " + folder_ + " ");
  TAdsQuery query(nullptr);
  query.SetAdsConnection(&connection_);
  query.SetSourceTableType(ttAdsCDX);
  query.SQL()->SetText("SELECT * FROM teste");
  query.Open();
  // The table was created without records.
  EXPECT_EQ(query.RecordCount(), 0);
}

TEST_F(AdsTest, OnlyTheLocalServerConnects) {
  struct Case {
    const char* what;
    TAdsServerTypes types;
    bool connects;
  };
  // An empty set counts as "any" and connects like a set that includes local; every set without
  // stADS_LOCAL is refused and names it.
  const Case cases[] = {
      {"local", stADS_LOCAL, true},
      {"any", TAdsServerTypes(), true},
      {"local or remote", TAdsServerTypes(stADS_LOCAL) | stADS_REMOTE, true},
      {"remote", stADS_REMOTE, false},
      {"remote or internet", TAdsServerTypes(stADS_REMOTE) | stADS_AIS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAdsConnection conn(nullptr);
    conn.SetConnectPath(folder_);
    conn.SetAdsServerTypes(c.types);
    if (c.connects) {
      EXPECT_NO_THROW(conn.Connect());
    } else {
      try {
        conn.Connect();
        ADD_FAILURE() << "connected";
      } catch (const EADSDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("stADS_LOCAL")) << e.Message().toStdString();
      }
    }
    // A refused connect leaves the connection not connected.
    EXPECT_EQ(conn.IsConnected(), c.connects);
  }
}

TEST_F(AdsTest, OpenFailuresSayWhy) {
  struct Case {
    const char* what;
    QString path;
    TAdsTableTypes type;
    const char* says;
  };
  // A missing table names its DBF file, a missing folder names the folder, and the ADT type is
  // refused with a message naming the CDX type it accepts.
  const Case cases[] = {
      {"missing table", folder_, ttAdsCDX, "teste.DBF"},
      {"missing folder", folder_ + "nowhere/", ttAdsCDX, "nowhere"},
      {"the engine's own format", folder_, ttAdsADT, "ttAdsCDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAdsConnection conn(nullptr);
    conn.SetConnectPath(c.path);
    TAdsTable t(nullptr);
    t.SetAdsConnection(&conn);
    t.SetTableName("teste");
    t.SetTableType(c.type);
    try {
      t.Open();
      ADD_FAILURE() << "opened";
    } catch (const EADSDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(c.says)) << e.Message().toStdString();
    }
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(AdsTest, AMissingEngineLibraryFailsTheConnect) {
  // The override makes the engine look for a library that does not exist.
  pendrel::packs::SetEngineLibraryOverride("ace32", "pendrel_no_such_client");
  // The destructor restores the override even when FAIL returns from the test early.
  struct Restore {
    ~Restore() { pendrel::packs::SetEngineLibraryOverride("ace32", ""); }
  } restore;
  try {
    table_.Open();
    FAIL() << "opened";
  } catch (const EADSDatabaseError& e) {
    // The message names the file that was looked for, with the platform's lib prefix and .so
    // suffix.
    EXPECT_TRUE(e.Message().contains("libpendrel_no_such_client.so")) << e.Message().toStdString();
  }
  EXPECT_FALSE(connection_.IsConnected());

  // The settings component loads the library while its form is read, and fails the form.
  const char* form = R"(object Owner: TComponent
  object AdsSettings1: TAdsSettings
    DateFormat = 'dd/MM/yyyy'
  end
end)";
  TComponent owner(nullptr);
  // Reading a TAdsSettings makes it apply its properties, which needs the library, so the read of
  // the whole form throws.
  EXPECT_ANY_THROW(ReadComponent(&owner, ParseStoredObject(QString::fromUtf8(form), "form"), "form"));
}

// Marks record `recno` (from 1) of a DBF file deleted.
void MarkDeleted(const QString& path, int recno) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QByteArray head = f.read(12);
  // Bytes 8-9 give the header size and 10-11 the record length; record n starts at header + (n -
  // 1) x length. For example, record 3 with 201-byte records starts at header + 402.
  const int header = static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
  const int length = static_cast<unsigned char>(head[10]) | (static_cast<unsigned char>(head[11]) << 8);
  ASSERT_TRUE(f.seek(header + static_cast<qint64>(recno - 1) * length));
  // The first byte of a record is its deletion flag.
  f.write("*");
}

TEST_F(AdsTest, SettingsHideDeletedRecordsFromTablesOpenedAfterwards) {
  CreateTestTable(folder_);
  table_.Open();
  for (int i = 1; i <= 5; ++i) AppendRecord(table_, i);
  table_.Close();
  MarkDeleted(folder_ + "teste.DBF", 1);
  MarkDeleted(folder_ + "teste.DBF", 3);
  MarkDeleted(folder_ + "teste.DBF", 4);

  // Each call opens the table afresh, so the current settings apply. It returns the codes in
  // order, then the code at Last, the code after one Prior, and the record count.
  auto codes = [this] {
    std::vector<int> seen;
    table_.Open();
    for (table_.First(); !table_.Eof(); table_.Next())
      seen.push_back(table_.FieldByName("CODIGO")->AsInteger());
    table_.Last();
    seen.push_back(table_.FieldByName("CODIGO")->AsInteger());
    table_.Prior();
    seen.push_back(table_.FieldByName("CODIGO")->AsInteger());
    seen.push_back(table_.RecordCount());
    table_.Close();
    return seen;
  };
  // By default deleted records 1, 3 and 4 are still visited and counted: five codes, Last 5, Prior
  // 4, count 5.
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4, 5, 5, 4, 5}));

  TAdsSettings settings(nullptr);
  settings.SetShowDeleted(false);
  EXPECT_FALSE(AdsEngineSettings().ShowDeleted);
  // Hidden: only 2 and 5 are visited; Last is 5, Prior steps back over the hidden 4 and 3 to 2,
  // and the count is 2.
  EXPECT_EQ(codes(), (std::vector<int>{2, 5, 5, 2, 2}));

  // A record appended while deleted ones are hidden becomes the last visible one.
  table_.Open();
  AppendRecord(table_, 6);
  // 6 is the third visible record after 2 and 5.
  EXPECT_EQ(table_.RecNo(), 3);
  table_.First();
  table_.Next();
  table_.Next();
  EXPECT_EQ(table_.FieldByName("CODIGO")->AsInteger(), 6);
  table_.Close();
}

TEST_F(AdsTest, SettingsRefuseWhatTheEngineCannotTake) {
  TAdsSettings settings(nullptr);
  // A format made only of time parts is refused, and so is a remote-only server set.
  EXPECT_THROW(settings.SetDateFormat("hh:nn"), EADSDatabaseError);
  EXPECT_THROW(settings.SetAdsServerTypes(stADS_REMOTE), EADSDatabaseError);
  settings.SetDateFormat("dd/MM/yyyy");
  settings.SetAdsServerTypes(stADS_LOCAL);
  EXPECT_EQ(AdsEngineSettings().DateFormat, "dd/MM/yyyy");
}

TEST_F(AdsTest, ATableWithAStructuralIndexIsReadButNotWritten) {
  // The fixture folder comes from the environment; copying keeps the shared files unchanged.
  const QString source = qEnvironmentVariable("PENDREL_SHARED_FIXTURES") + "/foxpro-family/foxprodb/";
  for (const char* name : {"calls.dbf", "calls.CDX", "calls.FPT"})
    ASSERT_TRUE(QFile::copy(source + name, folder_ + name)) << name;
  table_.SetTableName("CALLS");
  table_.Open();
  EXPECT_GT(table_.FieldCount(), 0);
  int n = 0;
  for (table_.First(); !table_.Eof(); table_.Next()) {
    // Reading every field of every record checks that each value can be decoded; the values
    // themselves are not compared.
    for (int i = 0; i < table_.FieldCount(); ++i) (void)table_.Fields()[i]->AsString();
    ++n;
  }
  EXPECT_EQ(n, table_.RecordCount());
  EXPECT_GT(n, 0);
  table_.Append();
  table_.Fields()[0]->SetAsString("1");
  try {
    table_.Post();
    FAIL() << "posted";
  } catch (const EADSDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("reading only")) << e.Message().toStdString();
  }
  // Cancel drops the refused record so Close does not try to post it again.
  table_.Cancel();
  table_.Close();
  // An unchanged size shows that the refused Post wrote nothing to the file.
  EXPECT_EQ(QFileInfo(folder_ + "calls.dbf").size(), QFileInfo(source + "calls.dbf").size());
}

TEST_F(AdsTest, AQueryRunsOverTheConnectionsFolder) {
  CreateTestTable(folder_);
  table_.Open();
  for (int i = 1; i <= 250; ++i) AppendRecord(table_, i);
  table_.Close();

  TAdsQuery query(nullptr);
  query.SetAdsConnection(&connection_);
  query.SetSourceTableType(ttAdsCDX);
  // The connection is reset and reconnected to the same folder, so the query runs over the
  // connection's path rather than anything the table left behind.
  connection_.Disconnect();
  connection_.SetConnectPath(folder_);
  connection_.SetIsConnected(true);
  query.SQL()->Clear();
  query.SQL()->Add(
      "SELECT codigo, estado, total, cidade\nFROM teste WHERE estado = 'SP' ORDER BY codigo DESC");
  query.Open();
  // Of 250 rows, the 125 even codes are SP.
  EXPECT_EQ(query.RecordCount(), 125);
  query.First();
  EXPECT_EQ(query.FieldByName("CODIGO")->AsInteger(), 250);
  EXPECT_EQ(query.FieldByName("Estado")->AsString(), "SP");
  // 250 x 10.02 = 2505.0.
  EXPECT_NEAR(query.FieldByName("TOTAL")->AsFloat(), 2505.0, 1e-9);
  EXPECT_EQ(query.FieldByName("cidade")->AsString(), "teste teste teste te");
  query.Last();
  // The smallest even code, so Prior gives the next even code, 4.
  EXPECT_EQ(query.FieldByName("CODIGO")->AsInteger(), 2);
  query.Prior();  // back across a block of rows
  EXPECT_EQ(query.FieldByName("CODIGO")->AsInteger(), 4);
  query.Append();
  query.FieldByName("CODIGO")->SetAsInteger(1);
  // Query results cannot be posted.
  EXPECT_THROW(query.Post(), EADSDatabaseError);
  query.Cancel();

  connection_.SetIsConnected(false);
  // Clearing IsConnected also closes the query that runs over the connection.
  EXPECT_FALSE(query.Active());
  // Opening again connects again.
  query.Open();
  EXPECT_TRUE(connection_.IsConnected());
  EXPECT_EQ(query.RecordCount(), 125);
}

TEST_F(AdsTest, AQueryThatCannotRunSaysWhy) {
  CreateTestTable(folder_);
  struct Case {
    const char* what;
    const char* sql;
    TAdsTableTypes type;
    const char* says;
  };
  // The parse error gives its line, an unknown table is named, empty SQL is refused, and the ADT
  // type names the CDX type again.
  const Case cases[] = {
      {"error in the text", "SELECT FROM WHERE", ttAdsCDX, "line 1"},
      {"no such table", "SELECT * FROM clientes", ttAdsCDX, "clientes"},
      {"no statement", "", ttAdsCDX, "No SQL"},
      {"the engine's own format", "SELECT * FROM teste", ttAdsADT, "ttAdsCDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAdsQuery query(nullptr);
    query.SetAdsConnection(&connection_);
    query.SetSourceTableType(c.type);
    query.SQL()->SetText(c.sql);
    try {
      query.Open();
      ADD_FAILURE() << "opened";
    } catch (const EADSDatabaseError& e) {
      // Matched case-insensitively, since the wording of engine messages may use either case.
      EXPECT_TRUE(e.Message().contains(c.says, Qt::CaseInsensitive)) << e.Message().toStdString();
    }
    EXPECT_FALSE(query.Active());
  }
}

TEST_F(AdsTest, TheSettingsDateFormatReadsTheDatesOfAStatement) {
  {
    TApolloTable t(nullptr);
    ASSERT_TRUE(t.CreateNew(QFile::encodeName(folder_ + "teste"), ttSXFOX, 2));
    t.CreateField("CODIGO", "N", 6, 0);
    t.CreateField("DATA", "D", 8, 0);
    ASSERT_NE(t.CreateExec(), 0);
  }
  const QDate days[] = {QDate(2020, 1, 2), QDate(2020, 2, 1), QDate(2021, 12, 31)};
  // Date-time values are counted in days from this day, so zero.daysTo(d) is the whole-day value
  // of d.
  const QDate zero(1899, 12, 30);
  table_.Open();
  for (int i = 0; i < 3; ++i) {
    table_.Append();
    table_.FieldByName("codigo")->SetAsInteger(i + 1);
    // Adds 0.75 of a day as a time of day; the D field keeps only the date.
    table_.FieldByName("data")->SetAsDateTime(static_cast<double>(zero.daysTo(days[i])) + 0.75);
    table_.Post();
  }
  table_.Close();
  table_.Open();
  for (int i = 0; i < 3; ++i) {
    // The time part is gone: only the whole-day value comes back.
    EXPECT_EQ(table_.FieldByName("DATA")->AsDateTime(), static_cast<double>(zero.daysTo(days[i])));
    table_.Next();
  }
  table_.Close();

  auto match = [this](const QString& format) {
    TAdsSettings settings(nullptr);
    settings.SetDateFormat(format);
    // Dropped before each run, so each query connects anew after the format is set.
    connection_.Disconnect();
    TAdsQuery query(nullptr);
    query.SetAdsConnection(&connection_);
    query.SetSourceTableType(ttAdsCDX);
    // The literal is read through the settings' date format.
    query.SQL()->SetText("SELECT codigo FROM teste WHERE data = '02/01/2020'");
    query.Open();
    return query.RecordCount() == 1 ? query.FieldByName("CODIGO")->AsInteger() : -1;
  };
  // Read as day/month, it is 2 January 2020, code 1.
  EXPECT_EQ(match("dd/MM/yyyy"), 1);
  // Read as month/day, it is 1 February 2020, code 2.
  EXPECT_EQ(match("MM/dd/ccyy"), 2);
}

TEST(AdsClasses, AreReadFromAStoredForm) {
  QTemporaryDir dir;
  // The table refers to AdsConnection1 before that object appears in the text, so the reader must
  // resolve a reference to an object declared later.
  const QString form = QStringLiteral(R"(object Owner: TComponent
  object tblTabela: TAdsTable
    AdsConnection = AdsConnection1
    TableName = 'teste'
    TableType = ttAdsCDX
  end
  object AdsConnection1: TAdsConnection
    ConnectPath = '%1'
    AdsServerTypes = [stADS_LOCAL]
  end
  object AdsSettings1: TAdsSettings
    DateFormat = 'dd/MM/yyyy'
    ShowDeleted = False
    AdsServerTypes = [stADS_LOCAL]
  end
  object AdsQuery1: TAdsQuery
    AdsConnection = AdsConnection1
    SourceTableType = ttAdsCDX
    AdsTableOptions.AdsIndexPageSize = 512
    SQL.Strings = (
      'select * from clientes')
  end
end)")
                           .arg(dir.path());
  // The root object's class must be known by name to the reader, like the classes the form
  // contains.
  RegisterClass<TComponent>();
  {
    TComponent owner(nullptr);
    ReadComponent(&owner, ParseStoredObject(form, "form"), "form");
    auto* table = qobject_cast<TAdsTable*>(owner.FindComponent("tblTabela"));
    auto* conn = qobject_cast<TAdsConnection*>(owner.FindComponent("AdsConnection1"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(table->AdsConnection(), conn);
    EXPECT_EQ(table->TableType(), ttAdsCDX);
    EXPECT_EQ(conn->AdsServerTypes(), TAdsServerTypes(stADS_LOCAL));
    EXPECT_FALSE(conn->IsConnected());
    auto* query = qobject_cast<TAdsQuery*>(owner.FindComponent("AdsQuery1"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->AdsConnection(), conn);
    EXPECT_EQ(query->AdsTableOptions()->AdsIndexPageSize(), 512);
    EXPECT_EQ(query->SQL()->Text(), "select * from clientes");
    // The settings reached the engine while the form was read.
    EXPECT_EQ(AdsEngineSettings().DateFormat, "dd/MM/yyyy");
    EXPECT_FALSE(AdsEngineSettings().ShowDeleted);
    // A connect after the read works with the path and server set from the form.
    conn->Connect();
  }  // the connection and the table go with their owner, in either order
  ResetEngineSettings();
  TAdsTable defaults(nullptr);
  // Without a stored TableType a table defaults to ADT, unlike the CDX type these tests set.
  EXPECT_EQ(defaults.TableType(), ttAdsADT);
}

}  // namespace
