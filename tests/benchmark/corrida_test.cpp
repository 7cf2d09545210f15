// Whole runs of the Apollo and Advantage builds, clicked through the window, on a table in a
// scratch program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "cadastro_ads.h"
#include "cadastro_apollo.h"
#include "crash/crash_reporter.h"
#include "dbf_bruto.h"
#include "duracao_texto.h"
#include "vcl/dialogs.h"

namespace {

// The text a run writes into its text fields: 34 characters, so in the table it is padded to 40 in
// Nome, Endereco and Bairro, and cut to its first 20 in Cidade.
const char* const kTexto = "teste teste teste teste steste ste";

// Describes one build: its form type, the program file name, and the width of its Total field and
// of its records in the raw table.
struct Apollo {
  using Form = TForm1Apollo;
  static constexpr const char* kPrograma = "PendrelApollo";
  static constexpr int kTamanhoTotal = 11;
  static constexpr int kTamanhoRegistro = 192;
};
// The Advantage table uses a 20-wide Total field, so its records are 201 bytes against Apollo's
// 192.
struct Ads {
  using Form = TForm1Ads;
  static constexpr const char* kPrograma = "Pendrel_Ads";
  static constexpr int kTamanhoTotal = 20;
  static constexpr int kTamanhoRegistro = 201;
};

// Each typed test runs once for each build in Builds, on a fresh scratch folder.
template <class Build>
class Corrida : public ::testing::Test {
 protected:
  // Order matters: the program file name must point into the scratch folder and the hooks must be
  // installed before the form is created. Crash reports auto-continue and go to the scratch
  // folder, and ShowMessage texts are collected instead of shown.
  void SetUp() override {
    ASSERT_TRUE(pasta_.isValid());
    ASSERT_TRUE(QDir().mkpath(Pasta()));
    ASSERT_TRUE(QDir().mkpath(Outra()));
    SetProgramFileName(Pasta() + Build::kPrograma);
    InstallCrashReporter();
    SetCrashAutoAnswer(TCrashAction::caContinue);
    SetCrashReportFolder(pasta_.path());
    SetShowMessageHook([this](const QString& text) { mensagens_ << text; });
    TForm1::SetPassagensContagem(1000);
    FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    // The current directory is not the program's folder, and holds a teste.DBF of its own.
    anterior_ = QDir::currentPath();
    // A file named like the table sits in the current directory. TearDown checks it is unchanged,
    // which catches any run that opens the table relative to the current directory instead of the
    // program's folder.
    QFile alheio(Outra() + "teste.DBF");
    ASSERT_TRUE(alheio.open(QIODevice::WriteOnly));
    alheio.write("not a table");
    alheio.close();
    QDir::setCurrent(Outra());
    form_ = new typename Build::Form(nullptr);
    // Called just before a run deletes its table: counts the calls, keeps the path, takes a raw
    // snapshot, then runs the test's own extra step.
    form_->AntesDeApagarTabela = [this](const QString& path) {
      ++avisos_;
      tabela_ = path;
      antes_ = DbfBruto::Le(path);
      if (no_aviso_) no_aviso_();
    };
    form_->Show();
  }

  // Deletes the form before restoring the current directory and clearing the hooks the form might
  // still use.
  void TearDown() override {
    delete form_;
    QDir::setCurrent(anterior_);
    SetShowMessageHook(nullptr);
    SetProgramFileName(QString());
    SetCrashReportFolder(QString());
    // The other folder's file is untouched.
    QFile alheio(Outra() + "teste.DBF");
    ASSERT_TRUE(alheio.open(QIODevice::ReadOnly));
    EXPECT_EQ(alheio.readAll(), QByteArray("not a table"));
  }

  QString Pasta() const { return pasta_.path() + "/programa/"; }
  QString Outra() const { return pasta_.path() + "/outra/"; }

  // The run happens inside the click, so checks can follow the call directly.
  void Corre(const QString& registros) {
    form_->mRegistros->SetText(registros);
    QTest::mouseClick(form_->eConfirma->Widget(), Qt::LeftButton);
  }

  // No table file is left in the program's folder.
  void SemArquivos() {
    // Both upper- and lower-case names are checked, since either spelling might be created.
    for (const char* ext : {"DBF", "FPT", "CDX", "dbf", "fpt", "cdx"})
      EXPECT_FALSE(QFile::exists(Pasta() + "teste." + ext)) << ext;
  }

  QTemporaryDir pasta_;
  QString anterior_;
  typename Build::Form* form_ = nullptr;
  QStringList mensagens_;
  int avisos_ = 0;
  QString tabela_;
  DbfBruto antes_;
  // An extra step for the deletion hook; it runs after the snapshot in antes_ has been taken.
  std::function<void()> no_aviso_;
};

using Builds = ::testing::Types<Apollo, Ads>;
TYPED_TEST_SUITE(Corrida, Builds);

TYPED_TEST(Corrida, FiveRecordsAreWrittenReadAndDeleted) {
  // The report count before the run, so this run must add none.
  const int relatorios = CrashReportCount();
  this->Corre("5");
  ASSERT_EQ(this->avisos_, 1);
  const DbfBruto& t = this->antes_;
  ASSERT_TRUE(t.ok) << qPrintable(this->tabela_);
  EXPECT_EQ(this->tabela_, this->Pasta() + "teste.DBF");
  EXPECT_EQ(t.tamanho_registro, TypeParam::kTamanhoRegistro);
  ASSERT_EQ(t.registros, 5);
  // Records alternate MG and SP, and each total is Codigo times 10.02; for example, record 3 is
  // 30.06.
  const char* estados[] = {"MG", "SP", "MG", "SP", "MG"};
  const char* totais[] = {"10.0200", "20.0400", "30.0600", "40.0800", "50.1000"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(t.Texto(i, "Codigo").trimmed(), QString::number(i + 1));
    EXPECT_EQ(t.Texto(i, "Nome"), QString(kTexto).leftJustified(40));
    EXPECT_EQ(t.Texto(i, "Endereco"), QString(kTexto).leftJustified(40));
    EXPECT_EQ(t.Texto(i, "Bairro"), QString(kTexto).leftJustified(40));
    EXPECT_EQ(t.Texto(i, "Cidade"), QStringLiteral("teste teste teste te"));
    EXPECT_EQ(t.Texto(i, "Estado"), QString(estados[i]).leftJustified(20));
    // Totals are right-aligned with four decimals, to the build's Total width: 11 for Apollo, 20
    // for Advantage.
    EXPECT_EQ(t.Texto(i, "Total"), QString(totais[i]).rightJustified(TypeParam::kTamanhoTotal));
    EXPECT_EQ(t.Texto(i, "Status").trimmed(), QString());
  }
  // The sum over the SP rows, records 2 and 4: 20.04 + 40.08 = 60.12.
  EXPECT_NEAR(this->form_->SomaPesquisa, 60.12, 1e-9);
  EXPECT_TRUE(this->mensagens_.isEmpty()) << qPrintable(this->mensagens_.join('|'));
  EXPECT_EQ(CrashReportCount(), relatorios);
  for (TCustomEdit* e :
       {static_cast<TCustomEdit*>(this->form_->eCadastro), static_cast<TCustomEdit*>(this->form_->eSoma),
        static_cast<TCustomEdit*>(this->form_->eTotal), static_cast<TCustomEdit*>(this->form_->editMemoria),
        static_cast<TCustomEdit*>(this->form_->TotMemo), static_cast<TCustomEdit*>(this->form_->mGeral)})
    EXPECT_TRUE(EhDuracao(e->Text())) << qPrintable(e->Name());
  this->SemArquivos();
  EXPECT_TRUE(this->form_->eConfirma->Enabled());
}

TYPED_TEST(Corrida, ZeroRecordsStillMakeAndDeleteTheTable) {
  // A count of zero written with all six digits; the table is still created, read and deleted.
  this->Corre("000000");
  ASSERT_EQ(this->avisos_, 1);
  ASSERT_TRUE(this->antes_.ok);
  EXPECT_EQ(this->antes_.registros, 0);
  EXPECT_TRUE(EhDuracao(this->form_->eCadastro->Text()));
  EXPECT_TRUE(EhDuracao(this->form_->eSoma->Text()));
  EXPECT_EQ(this->form_->SomaPesquisa, 0);
  this->SemArquivos();
}

TYPED_TEST(Corrida, CountThatIsNoNumberReachesTheCrashReporter) {
  const int relatorios = CrashReportCount();
  // Without its mask the edit takes letters; its upper-case setting turns them to capitals.
  this->form_->mRegistros->SetEditMask(QString());
  this->Corre("abc");
  // Exactly one report: the conversion error is caught by the crash reporter, and the run does not
  // go on to create a table.
  ASSERT_EQ(CrashReportCount(), relatorios + 1);
  EXPECT_EQ(LastCrashReport().ExceptionClass, "EConvertError");
  // The message shows the text in capitals, as the edit converted it.
  EXPECT_EQ(LastCrashReport().ExceptionMessage, "'ABC' is not a valid integer value");
  EXPECT_TRUE(this->form_->eConfirma->Enabled());
  EXPECT_TRUE(this->form_->eFechar->Enabled());
  EXPECT_TRUE(EhDuracao(this->form_->mGeral->Text()));
  EXPECT_EQ(this->form_->editMemoria->Text(), "0");  // the CPU-and-memo test did not run
  EXPECT_EQ(this->form_->eCadastro->Text(), "0");
  EXPECT_TRUE(EhDuracao(this->form_->eTotal->Text()));
  this->SemArquivos();
}

TYPED_TEST(Corrida, UnwritableFolderShowsTheMessageAndTheRunGoesOn) {
  // The program's folder lies under a regular file, so nobody (root included) can make it.
  QFile arquivo(this->pasta_.path() + "/arquivo");
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.close();
  // The program's folder is placed below the regular file made above.
  SetProgramFileName(this->pasta_.path() + "/arquivo/sub/" + TypeParam::kPrograma);
  const int relatorios = CrashReportCount();
  this->Corre("5");
  // Exactly one message and no crash report: the run handles this failure itself, and the record
  // counters stay "0".
  EXPECT_EQ(this->mensagens_, QStringList{QString::fromUtf8("Erro na criação do arquivo teste.DBF!!")});
  EXPECT_EQ(CrashReportCount(), relatorios);
  EXPECT_EQ(this->form_->eCadastro->Text(), "0");
  EXPECT_EQ(this->form_->eSoma->Text(), "0");
  for (TCustomEdit* e :
       {static_cast<TCustomEdit*>(this->form_->eTotal), static_cast<TCustomEdit*>(this->form_->editMemoria),
        static_cast<TCustomEdit*>(this->form_->EditMemo), static_cast<TCustomEdit*>(this->form_->TotMemo),
        static_cast<TCustomEdit*>(this->form_->mGeral)})
    EXPECT_TRUE(EhDuracao(e->Text())) << qPrintable(e->Name());
  EXPECT_TRUE(this->form_->eConfirma->Enabled());
}

TYPED_TEST(Corrida, TableThatCannotBeWrittenShowsTheMessageAndTheOpenFails) {
  // A folder in the table file's place: the definition starts, but the file cannot be written.
  ASSERT_TRUE(QDir().mkpath(this->Pasta() + "teste.DBF"));
  const int relatorios = CrashReportCount();
  this->Corre("5");
  // This failure shows its message and also raises an exception that the reporter records, naming
  // the table.
  EXPECT_EQ(this->mensagens_, QStringList{QString::fromUtf8("Erro na criação da tabela teste.DBF!")});
  ASSERT_EQ(CrashReportCount(), relatorios + 1);
  EXPECT_TRUE(LastCrashReport().ExceptionMessage.contains("teste"))
      << qPrintable(LastCrashReport().ExceptionMessage);
  EXPECT_EQ(this->form_->editMemoria->Text(), "0");
  EXPECT_TRUE(EhDuracao(this->form_->eTotal->Text()));
  EXPECT_TRUE(this->form_->eConfirma->Enabled());
  EXPECT_TRUE(this->form_->eFechar->Enabled());
}

TYPED_TEST(Corrida, TableAlreadyThereKeepsItsRowsAndGoesWithThem) {
  // A first run leaves a copy of its three-row table behind, as a failed deletion would.
  const QString copia = this->pasta_.path() + "/copia.DBF";
  // During the first run, copies the table just before it is deleted.
  this->no_aviso_ = [&] { ASSERT_TRUE(QFile::copy(this->tabela_, copia)); };
  this->Corre("3");
  // Puts the three-row copy back as teste.DBF, so the second run finds a table already there.
  ASSERT_TRUE(QFile::copy(copia, this->Pasta() + "teste.DBF"));
  this->no_aviso_ = nullptr;

  this->Corre("2");
  ASSERT_EQ(this->avisos_, 2);
  ASSERT_TRUE(this->antes_.ok);
  // Three leftover rows plus the two new ones, with codes numbered again from 1.
  ASSERT_EQ(this->antes_.registros, 5);
  const char* codigos[] = {"1", "2", "3", "1", "2"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(this->antes_.Texto(i, "Codigo").trimmed(), codigos[i]);
  // Both runs' "SP" rows were summed: 20.04 from each.
  EXPECT_NEAR(this->form_->SomaPesquisa, 40.08, 1e-9);
  EXPECT_TRUE(this->mensagens_.isEmpty());
  this->SemArquivos();
}

TYPED_TEST(Corrida, TwoRunsInARowEachMakeTheTableAnew) {
  this->Corre("4");
  // Marks the timing edits, so the checks below prove the second run wrote them again.
  this->form_->eCadastro->SetText("x");
  this->form_->TotMemo->SetText("x");
  this->form_->mGeral->SetText("x");
  this->Corre("4");
  ASSERT_EQ(this->avisos_, 2);
  EXPECT_EQ(this->antes_.registros, 4);
  EXPECT_TRUE(EhDuracao(this->form_->eCadastro->Text()));
  EXPECT_TRUE(EhDuracao(this->form_->TotMemo->Text()));
  EXPECT_TRUE(EhDuracao(this->form_->mGeral->Text()));
  this->SemArquivos();
}

// The widest values the six-digit count admits fit the Advantage table's fields.
using CorridaAds = Corrida<Ads>;
TEST_F(CorridaAds, LargestCountFitsItsFields) {
  // Just before deletion, appends a record with the widest values: Codigo 999999 and Total 999999
  // × 10.02 = 10019989.98, which must fit in 20 characters with four decimals.
  no_aviso_ = [this] {
    TAdsTable* t = form_->tblTabela;
    t->Open();
    t->Append();
    t->FieldByName("Codigo")->SetAsInteger(999999);
    t->FieldByName("Total")->SetAsFloat(999999 * 10.02);
    t->FieldByName("Estado")->SetAsString("SP");
    t->Post();
    t->Close();
    // Snapshots the table again, since the fixture took antes_ before this append.
    antes_ = DbfBruto::Le(tabela_);
  };
  Corre("1");
  ASSERT_TRUE(antes_.ok);
  ASSERT_EQ(antes_.registros, 2);
  EXPECT_EQ(antes_.Texto(1, "Codigo"), "999999");
  EXPECT_EQ(antes_.Texto(1, "Total"), QString("10019989.9800").rightJustified(20));
  SemArquivos();
}

// In the Apollo table a total from record 99,801 on is wider than TOTAL; it must not stop a run.
using CorridaApollo = Corrida<Apollo>;
TEST_F(CorridaApollo, TotalWiderThanItsFieldDoesNotStopTheRun) {
  // 99801 × 10.02 = 1000006.02, shown as "1000006.0200": 12 characters against TOTAL's 11. 99800 ×
  // 10.02 gives "999996.0000", which still fits.
  no_aviso_ = [this] {
    TApolloTable* t = form_->ibdTabela;
    EXPECT_NO_THROW({
      t->Open();
      t->Append();
      t->FieldByName("Codigo")->SetAsInteger(99801);
      t->FieldByName("Total")->SetAsFloat(99801 * 10.02);
      t->Post();
      t->Close();
    });
    antes_ = DbfBruto::Le(tabela_);
  };
  Corre("1");
  ASSERT_TRUE(antes_.ok);
  // The run's own record plus the appended one.
  EXPECT_EQ(antes_.registros, 2);
  EXPECT_EQ(antes_.Texto(1, "Codigo").trimmed(), "99801");
  SemArquivos();
}

}  // namespace
