// Runs that fail: the error reaches the crash reporter after the finally parts, the window is idle
// again and the table is empty.
#include <QFile>

#include "corrida_firebird.h"
#include "crash/crash_reporter.h"

namespace {

// The administrator password of this installation, as the settings file keeps it ("" without one).
QString SenhaDaInstalacao() {
  const char* dir = std::getenv("PENDREL_CONFIG_DIR");
  const QString file = dir && *dir
                           ? QString::fromLocal8Bit(dir) + "/firebird.conf"
                           : QString::fromLocal8Bit(std::getenv("HOME")) + "/.config/pendrel/firebird.conf";
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString senha;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("ISC_PASSWORD=")) senha = QString::fromUtf8(line.mid(13)).remove('"').trimmed();
  return senha;
}

// The window is idle again after a run that failed before its read phase.
void ConfereJanelaAposFalha(TForm1Firebird* form) {
  EXPECT_TRUE(form->eConfirma->Enabled());
  EXPECT_TRUE(form->eFechar->Enabled());
  EXPECT_EQ(form->eCadastro->Text(), "0");
  EXPECT_EQ(form->eSoma->Text(), "0");
  EXPECT_TRUE(EhDuracao(form->eTotal->Text())) << qPrintable(form->eTotal->Text());
  EXPECT_TRUE(EhDuracao(form->mGeral->Text())) << qPrintable(form->mGeral->Text());
  EXPECT_EQ(form->editMemoria->Text(), "0");  // the CPU-and-memo test did not run
  EXPECT_FALSE(form->cdstabela->Active());
  EXPECT_FALSE(form->sqlTabela->Active());
  EXPECT_FALSE(form->connection1->Connected());
}

TEST_F(CorridaFirebird, CountThatIsNoNumberFailsAfterConnectingAndTheTableIsEmptied) {
  form_->radioTipo->SetItemIndex(0);
  Executa("insert into new_table (codigo,estado) values (7,'SP')");
  const int relatorios = CrashReportCount();
  // The edit's upper-case setting turns what is typed into capitals.
  Corre("abc");
  ASSERT_EQ(CrashReportCount(), relatorios + 1);
  EXPECT_EQ(LastCrashReport().ExceptionClass, "EConvertError");
  EXPECT_EQ(LastCrashReport().ExceptionMessage, "'ABC' is not a valid integer value");
  ASSERT_EQ(avisos_, 1);
  EXPECT_EQ(antes_.size(), 1u);
  EXPECT_TRUE(Linhas().empty());
  ConfereJanelaAposFalha(form_);
}

TEST_F(CorridaFirebird, ServerOrAccountThatCannotBeReachedReachesTheCrashReporter) {
  struct Caso {
    const char* nome;
    bool porta_livre;
    const char* senha;  // put in place of the installation's, nullptr to keep it
    const char* texto;  // part of Firebird's message
  };
  const Caso casos[] = {
      {"no server on the port", true, nullptr, "network request"},
      {"wrong password", false, "not-the-password", "password"},
  };
  const QString senha = SenhaDaInstalacao();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ScopedEnv env("ISC_PASSWORD", c.senha);
    if (c.porta_livre)
      form_->connection1->Params()->SetValues("HostName", "127.0.0.1/" + QString::number(UnusedPort()));
    else
      form_->connection1->Params()->SetValues("HostName", "localhost");
    avisos_ = 0;
    const int relatorios = CrashReportCount();
    Corre("5");
    ASSERT_EQ(CrashReportCount(), relatorios + 1);
    const TCrashReport r = LastCrashReport();
    EXPECT_EQ(r.ExceptionClass, "EDatabaseError");
    EXPECT_TRUE(r.ExceptionMessage.contains(QLatin1String(c.texto), Qt::CaseInsensitive))
        << qPrintable(r.ExceptionMessage);
    // The final delete still ran (and failed the same way): its seam was called.
    EXPECT_EQ(avisos_, 1);
    if (!senha.isEmpty()) {
      EXPECT_FALSE(r.Text.contains(senha)) << "the report holds the installation's password";
    }
    ConfereJanelaAposFalha(form_);
  }
  // The shared server was not stopped.
  EXPECT_NO_THROW(Linhas());
}

TEST_F(CorridaFirebird, RejectedInsertStopsTheRestAndTheRowsAlreadyInsertedGo) {
  Executa("alter table new_table add constraint ate_dois check (codigo < 3)");
  form_->radioTipo->SetItemIndex(0);
  const int relatorios = CrashReportCount();
  Corre("5");
  ASSERT_EQ(CrashReportCount(), relatorios + 1);
  EXPECT_EQ(LastCrashReport().ExceptionClass, "EDatabaseError");
  EXPECT_TRUE(LastCrashReport().ExceptionMessage.contains(QLatin1String("ATE_DOIS")))
      << qPrintable(LastCrashReport().ExceptionMessage);
  ASSERT_EQ(antes_.size(), 2u);
  EXPECT_EQ(antes_[1].codigo, 2);
  EXPECT_TRUE(Linhas().empty());
  ConfereJanelaAposFalha(form_);
}

}  // namespace
