/*
 * Tests TApolloTable against DBF files in a temporary folder: creating a table from field
 * definitions, appending and reading records, deleting the table and its companion files, and
 * reporting errors. Most tests build a benchmark layout through CreateNew, CreateField and
 * CreateExec, which must be called in that order, then open, fill, close and reopen the table so
 * values are read back from the file. Some tests also check the raw file bytes, and the final one
 * reads the Apollo components from a stored form. A library override, undone by a local
 * destructor, stands in for an absent engine library.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "apollo/apollo.h"
#include "apollo/engine_link.h"
#include "rtl/streaming.h"

namespace {

const QString kText = QStringLiteral("teste teste teste teste steste ste");

// The benchmark's layout, with TOTAL of the given width.
void CreateTestTable(TApolloTable& t, const QString& folder, int total_width = 11) {
  // Fields are laid out in declaration order; with the default TOTAL width of 11, each record has
  // 191 field characters.
  ASSERT_TRUE(t.CreateNew(QFile::encodeName(folder + "/teste"), ttSXFOX, 17));
  t.CreateField("CODIGO", "N", 6, 0);
  t.CreateField("Nome", "C", 40, 0);
  t.CreateField("Endereco", "C", 40, 0);
  t.CreateField("BAIRRO", "C", 40, 0);
  t.CreateField("CIDADE", "C", 20, 0);
  t.CreateField("ESTADO", "C", 20, 0);
  t.CreateField("TOTAL", "N", total_width, 4);
  t.CreateField("STATUS", "N", 14, 6);
  ASSERT_NE(t.CreateExec(), 0);
}

// Adds codes from through to inclusive; the state alternates from MG, so the first record added is
// always MG whatever its code.
void AppendRecords(TApolloTable& t, int from, int to) {
  QString state = QStringLiteral("MG");
  for (int i = from; i <= to; ++i) {
    t.Append();
    t.FieldByName("Codigo")->SetAsInteger(i);
    t.FieldByName("Nome")->SetAsString(kText);
    t.FieldByName("Endereco")->SetAsString(kText);
    t.FieldByName("Bairro")->SetAsString(kText);
    t.FieldByName("Cidade")->SetAsString(kText);
    t.FieldByName("Total")->SetAsFloat(i * 10.02);
    t.FieldByName("Estado")->SetAsString(state);
    state = state == "MG" ? QStringLiteral("SP") : QStringLiteral("MG");
    t.Post();
  }
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty array, which the comparisons then fail on.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a one-byte placeholder so a file of that name exists.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

class ApolloTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path();
    table_.SetDatabaseName(folder_ + "/");
    table_.SetTableName("teste");
    table_.SetOEMTranslate(false);  // as the benchmark's table has it
  }
  QString File(const QString& name) const { return folder_ + "/" + name; }

  QTemporaryDir dir_;
  QString folder_;
  TApolloTable table_{nullptr};
};

TEST_F(ApolloTableTest, CreatesFillsReadsAndDeletesTheBenchmarkTable) {
  CreateTestTable(table_, folder_);
  ASSERT_TRUE(QFile::exists(File("teste.DBF")));
  EXPECT_FALSE(table_.Active());  // CreateExec leaves the table closed

  table_.Open();
  table_.DisableControls();
  AppendRecords(table_, 1, 5);
  table_.Close();

  // A FoxPro-type file with 192-byte records: 191 characters of fields and the deletion flag.
  const QByteArray bytes = ReadFile(File("teste.DBF"));
  ASSERT_GT(bytes.size(), 32);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x30);
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8), 192);
  // The byte checked holds the count of the five appended records.
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 5);

  table_.Open();
  table_.First();
  const char* states[] = {"MG", "SP", "MG", "SP", "MG"};
  double sum = 0;
  int n = 0;
  while (!table_.Eof()) {
    ASSERT_LT(n, 5);
    EXPECT_EQ(table_.FieldByName("Codigo")->AsInteger(), n + 1);
    EXPECT_EQ(table_.FieldByName("Estado")->AsString(), states[n]);
    // Each total comes back exactly, since i x 10.02 at four decimals fits in 11 characters.
    EXPECT_DOUBLE_EQ(table_.FieldByName("Total")->AsFloat(), (n + 1) * 10.02);
    EXPECT_EQ(table_.FieldByName("Cidade")->AsString(), "teste teste teste te");
    EXPECT_EQ(table_.FieldByName("NOME")->AsString(), kText);
    EXPECT_TRUE(table_.FieldByName("status")->IsNull());
    // A blank numeric field reads as null and its text is empty.
    EXPECT_EQ(table_.FieldByName("STATUS")->AsString(), "");
    if (table_.FieldByName("Estado")->AsString() == "SP") sum += table_.FieldByName("Total")->AsFloat();
    table_.Next();
    ++n;
  }
  EXPECT_EQ(n, 5);
  // The SP records are 2 and 4: 20.04 + 40.08 = 60.12.
  EXPECT_NEAR(sum, 60.12, 1e-9);
  table_.EnableControls();

  // The stored bytes of record 2: right-aligned numbers, blank-filled text, a blank STATUS.
  const int header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  const QByteArray rec = bytes.mid(header + 192, 192);
  // A blank flag marks a live record.
  EXPECT_EQ(rec.mid(0, 1), " ");
  EXPECT_EQ(rec.mid(1, 6), "     2");
  // kText is 34 characters, filled with 6 blanks to the field's 40.
  EXPECT_EQ(rec.mid(1 + 6, 40), (kText + QString(6, u' ')).toLatin1());
  // ESTADO follows CODIGO, the three 40-character fields (126 in all) and the 20-character CIDADE.
  EXPECT_EQ(rec.mid(1 + 126 + 20, 20), QByteArray("SP").leftJustified(20, ' '));
  EXPECT_EQ(rec.mid(1 + 166, 11), "    20.0400");
  EXPECT_EQ(rec.mid(1 + 177, 14), QByteArray(14, ' '));

  table_.DeleteTable();
  EXPECT_FALSE(table_.Active());
  // DeleteTable removes every file the table made, leaving the folder empty.
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

TEST_F(ApolloTableTest, AnEmptyTableIsAtItsEndAtOnce) {
  CreateTestTable(table_, folder_);
  table_.Open();
  table_.First();
  EXPECT_TRUE(table_.Eof());
  table_.Close();
  table_.Close();  // closing a closed table does nothing
}

TEST_F(ApolloTableTest, RowsAlreadyThereAreKeptAndReadWithTheNewOnes) {
  CreateTestTable(table_, folder_);
  table_.Open();
  AppendRecords(table_, 1, 3);
  table_.Close();
  table_.Open();
  // Codes 1 and 2 appear twice; appending never replaces rows already there.
  AppendRecords(table_, 1, 2);
  table_.Close();
  table_.Open();
  int n = 0;
  for (table_.First(); !table_.Eof(); table_.Next()) ++n;
  EXPECT_EQ(n, 5);
  EXPECT_EQ(table_.RecordCount(), 5);
}

TEST_F(ApolloTableTest, ATotalTooWideForItsFieldDoesNotStopTheRun) {
  CreateTestTable(table_, folder_);
  table_.Open();
  // 99800 x 10.02 = 999996.0000 fits exactly in 11 characters.
  AppendRecords(table_, 99800, 99801);  // 99801 x 10.02 needs 12 characters at four decimals
  table_.Close();
  table_.Open();
  EXPECT_DOUBLE_EQ(table_.FieldByName("Total")->AsFloat(), 999996.0);
  table_.Next();
  EXPECT_EQ(table_.FieldByName("Codigo")->AsInteger(), 99801);
  // The total that does not fit is stored blank, while the rest of the record and the run carry
  // on.
  EXPECT_TRUE(table_.FieldByName("Total")->IsNull());
}

TEST_F(ApolloTableTest, TextIsCutAndStoredInTheAnsiCodePage) {
  CreateTestTable(table_, folder_);
  table_.Open();
  const QString texts[] = {
      QStringLiteral("Jo\u00e3o da Silva Concei\u00e7\u00e3o \u20ac 1"),  // cut within the accented text
      QStringLiteral("Another long text of more than twenty"),
      QStringLiteral("short"),
      QStringLiteral("Another long text of more than twenty"),
  };
  for (const QString& text : texts) {
    table_.Append();
    table_.FieldByName("Cidade")->SetAsString(text);
    table_.FieldByName("Nome")->SetAsString(text);
    table_.Post();
  }
  table_.Close();
  table_.Open();
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    // Text longer than the field's 20 characters is cut, and trailing blanks are removed on
    // reading.
    EXPECT_EQ(table_.FieldByName("Cidade")->AsString(), text.left(20).trimmed());
    // NOME's 40 characters hold each text whole.
    EXPECT_EQ(table_.FieldByName("Nome")->AsString(), text);
    table_.Next();
  }
  table_.Close();
  const QByteArray bytes = ReadFile(File("teste.DBF"));
  // The accented characters and the euro sign are each stored as a single byte.
  EXPECT_TRUE(bytes.contains("Jo\xe3o da Silva Concei\xe7\xe3o \x80 1"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x03);  // the mark of Windows ANSI (1252)
}

TEST_F(ApolloTableTest, OpeningAMissingTableNamesTheFile) {
  try {
    table_.Open();
    FAIL() << "no error";
  } catch (const EApolloError& e) {
    EXPECT_TRUE(e.Message().contains(File("teste.DBF"))) << e.Message().toStdString();
  }
  EXPECT_FALSE(table_.Active());
}

TEST_F(ApolloTableTest, CreateNewRefusesWhatCannotBeMade) {
  EXPECT_FALSE(table_.CreateNew(QFile::encodeName(folder_ + "/no/such/folder/teste"), ttSXFOX, 17));
  // A table type value the engine does not accept.
  EXPECT_FALSE(table_.CreateNew(QFile::encodeName(folder_ + "/teste"), 1, 17));
  EXPECT_FALSE(table_.CreateNew(QByteArray(), ttSXFOX, 17));
  // CreateExec after only failed CreateNew calls returns 0.
  EXPECT_EQ(table_.CreateExec(), 0);  // nothing was started
  // Root ignores permission bits, so the read-only folder case only holds for other users.
  if (::geteuid() != 0) {
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(table_.CreateNew(QFile::encodeName(folder_ + "/teste"), ttSXFOX, 17));
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

TEST_F(ApolloTableTest, CreateExecFailsWithoutTouchingATableThatIsThere) {
  // Upper-case name: an existing file counts as the table whatever the letter case of its name.
  Touch(File("TESTE.DBF"));
  ASSERT_TRUE(table_.CreateNew(QFile::encodeName(folder_ + "/teste"), ttSXFOX, 17));
  table_.CreateField("CODIGO", "N", 6, 0);
  EXPECT_EQ(table_.CreateExec(), 0);
  EXPECT_EQ(ReadFile(File("TESTE.DBF")), "x");
  // Fields the engine refuses fail the execution, not the definition.
  ASSERT_TRUE(table_.CreateNew(QFile::encodeName(folder_ + "/other"), ttSXFOX, 17));
  table_.CreateField("CODIGO", "N", 6, 0);
  // A repeated name is accepted by CreateField and only fails at CreateExec.
  table_.CreateField("CODIGO", "N", 6, 0);
  EXPECT_EQ(table_.CreateExec(), 0);
  ASSERT_TRUE(table_.CreateNew(QFile::encodeName(folder_ + "/other"), ttSXFOX, 17));
  table_.CreateField("CODIGO", "?", 6, 0);
  EXPECT_EQ(table_.CreateExec(), 0);
  // A failed CreateExec leaves no file behind.
  EXPECT_FALSE(QFile::exists(File("other.DBF")));
}

TEST_F(ApolloTableTest, CreateFieldRaisesForMisuse) {
  struct Case {
    const char* what;
    bool create_new;
    const char* name;
    const char* type;
    int length;
  };
  const Case cases[] = {
      {"no CreateNew", false, "CODIGO", "N", 6},       {"name begins with a digit", true, "1CODIGO", "N", 6},
      {"name begins with _", true, "_CODIGO", "N", 6}, {"empty name", true, "", "N", 6},
      {"empty type", true, "CODIGO", "", 6},           {"length 0", true, "CODIGO", "N", 0},
      {"negative length", true, "CODIGO", "C", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TApolloTable t(nullptr);
    // Each case uses a fresh table, so only the "no CreateNew" case lacks a started definition.
    if (c.create_new) {
      ASSERT_TRUE(t.CreateNew(QFile::encodeName(folder_ + "/teste"), ttSXFOX, 17));
    }
    // Bad names, empty types and non-positive lengths throw at once, unlike the engine refusals
    // seen at CreateExec.
    EXPECT_THROW(t.CreateField(c.name, c.type, c.length, 0), EApolloError);
  }
  // A finished definition takes no more fields.
  TApolloTable t(nullptr);
  CreateTestTable(t, folder_);
  EXPECT_THROW(t.CreateField("EXTRA", "C", 10, 0), EApolloError);
}

TEST_F(ApolloTableTest, DeleteTableRemovesCompanionsOnlyAfterTheTable) {
  struct Case {
    const char* what;
    QStringList present;
    QStringList left;
  };
  // Names match in any letter case; companions are removed only when the table file exists; other
  // tables' files stay.
  const Case cases[] = {
      {"table with both companions", {"teste.DBF", "teste.FPT", "teste.CDX"}, {}},
      {"names in another case", {"TESTE.DBF", "Teste.fpt", "TESTE.CDX"}, {}},
      {"table alone", {"teste.DBF"}, {}},
      {"no table: companions stay", {"teste.FPT", "teste.CDX"}, {"teste.CDX", "teste.FPT"}},
      {"nothing there", {}, {}},
      {"other tables stay", {"teste.DBF", "teste2.DBF", "outro.CDX"}, {"outro.CDX", "teste2.DBF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    for (const QString& f : c.present) Touch(dir.path() + "/" + f);
    TApolloTable t(nullptr);
    t.SetDatabaseName(dir.path() + "/");
    t.SetTableName("teste");
    EXPECT_NO_THROW(t.DeleteTable());
    // Sorted by name so the list compares with the expected order.
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(ApolloTableTest, ATableThatCannotBeDeletedKeepsItsCompanionsAndSaysSo) {
  // A folder where the table file should be cannot be removed as a file.
  ASSERT_TRUE(QDir(folder_).mkdir("teste.DBF"));
  Touch(File("teste.FPT"));
  Touch(File("teste.CDX"));
  // The failure is reported, and the companions are kept because the table file was not removed.
  EXPECT_THROW(table_.DeleteTable(), EApolloError);
  EXPECT_TRUE(QFile::exists(File("teste.FPT")));
  EXPECT_TRUE(QFile::exists(File("teste.CDX")));
}

TEST_F(ApolloTableTest, DeleteTableClosesAnOpenTable) {
  CreateTestTable(table_, folder_);
  table_.Open();
  table_.DeleteTable();
  EXPECT_FALSE(table_.Active());
  EXPECT_FALSE(QFile::exists(File("teste.DBF")));
}

TEST_F(ApolloTableTest, AMissingEngineLibraryIsReportedByTheFirstOperation) {
  pendrel::packs::SetEngineLibraryOverride("sde7", "pendrel_no_such_engine");
  struct Restore {
    ~Restore() { pendrel::packs::SetEngineLibraryOverride("sde7", ""); }
  } restore;
  // Creating the component, also from a stored form, says nothing.
  {
    RegisterClass<TComponent>();
    TComponent owner(nullptr);
    // Reading a table from a form does not load the engine, so a missing library is not noticed
    // yet.
    EXPECT_NO_THROW(
        ReadComponent(&owner,
                      ParseStoredObject("object Owner: TComponent\n  object ibdTabela: TApolloTable\n"
                                        "    TableName = 'teste'\n  end\nend",
                                        "form"),
                      "form"));
  }
  auto t = std::make_unique<TApolloTable>(nullptr);
  t->SetDatabaseName(folder_ + "/");
  t->SetTableName("teste");
  // With the library missing, the first engine operation fails quietly here; CreateExec then has
  // nothing to run.
  EXPECT_FALSE(t->CreateNew(QFile::encodeName(folder_ + "/teste"), ttSXFOX, 17));
  EXPECT_EQ(t->CreateExec(), 0);
  try {
    t->Open();
    FAIL() << "no error";
  } catch (const EApolloError& e) {
    EXPECT_TRUE(e.Message().contains("libpendrel_no_such_engine.so")) << e.Message().toStdString();
    // The open error names both the missing library and the table file.
    EXPECT_TRUE(e.Message().contains(File("teste.DBF"))) << e.Message().toStdString();
  }
  // Deleting needs the engine too, so it fails instead of removing files.
  EXPECT_THROW(t->DeleteTable(), EApolloError);
}

TEST(ApolloClasses, AreKnownToTheFormReader) {
  const char* form = R"(object Owner: TComponent
  object ibdTabela: TApolloTable
    TableName = 'teste'
    OEMTranslate = False
    FieldDefs = <>
    IndexDefs = <>
  end
  object ApolloEnv1: TApolloEnv
    ApplyTo = [atLocal, atServer]
  end
  object ApolloDatabase1: TApolloDatabase
    DataPathAlias = 'APOLLODBF'
    DataPath = 'd:\vux\firma34'
  end
end)";
  RegisterClass<TComponent>();
  TComponent owner(nullptr);
  ReadComponent(&owner, ParseStoredObject(QString::fromUtf8(form), "form"), "form");
  auto* t = qobject_cast<TApolloTable*>(owner.FindComponent("ibdTabela"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TableName(), "teste");
  EXPECT_FALSE(t->OEMTranslate());
  // Properties absent from the form keep their defaults: SXFOX type, local access, shared,
  // writable, no database name.
  EXPECT_EQ(t->TableType(), ttSXFOX);
  EXPECT_EQ(t->AccessMethod(), amLocal);
  EXPECT_FALSE(t->Exclusive());
  EXPECT_FALSE(t->ReadOnly());
  EXPECT_TRUE(t->DatabaseName().isEmpty());
  auto* env = qobject_cast<TApolloEnv*>(owner.FindComponent("ApolloEnv1"));
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->ApplyTo(), TApolloApplyToSet(atLocal) | atServer);
  auto* db = qobject_cast<TApolloDatabase*>(owner.FindComponent("ApolloDatabase1"));
  ASSERT_NE(db, nullptr);
  // The backslashes of the stored path are kept as they are.
  EXPECT_EQ(db->DataPath(), "d:\\vux\\firma34");
}

}  // namespace
