// Runs of both insert modes, from the confirm button to the emptied table.
#include <QFileInfo>

#include "corrida_firebird.h"
#include "crash/crash_reporter.h"

namespace {

const QString kTexto = QStringLiteral("teste teste teste teste steste ste");

TEST_F(CorridaFirebird, RecordModeWritesNoRowAndReadsOnlyTheRowsBefore) {
  Executa("insert into new_table (codigo,estado,total) values (100,'SP',7.5)");
  Executa("insert into new_table (codigo,estado,total) values (101,'MG',3)");
  const int relatorios = CrashReportCount();
  ASSERT_EQ(form_->radioTipo->ItemIndex(), TForm1Firebird::kModoRegistro);
  Corre("5");
  EXPECT_EQ(CrashReportCount(), relatorios) << qPrintable(LastCrashReport().ExceptionMessage);
  ASSERT_EQ(avisos_, 1);
  EXPECT_EQ(QFileInfo(banco_avisado_).canonicalFilePath(), QFileInfo(Banco()).canonicalFilePath());
  // The five appended records stayed in the client dataset's copy.
  ASSERT_EQ(antes_.size(), 2u);
  EXPECT_EQ(antes_[0].codigo, 100);
  EXPECT_EQ(antes_[1].codigo, 101);
  EXPECT_DOUBLE_EQ(form_->SomaPesquisa, 7.5);
  EXPECT_TRUE(Linhas().empty());
  for (TCustomEdit* e : {static_cast<TCustomEdit*>(form_->eCadastro), static_cast<TCustomEdit*>(form_->eSoma),
                         static_cast<TCustomEdit*>(form_->eTotal), static_cast<TCustomEdit*>(form_->TotMemo),
                         static_cast<TCustomEdit*>(form_->mGeral)})
    EXPECT_TRUE(EhDuracao(e->Text())) << qPrintable(e->Name()) << ": " << qPrintable(e->Text());
  EXPECT_FALSE(form_->connection1->Connected());
  EXPECT_FALSE(form_->cdstabela->Active());
  EXPECT_TRUE(form_->eConfirma->Enabled());
  EXPECT_TRUE(form_->eFechar->Enabled());
}

TEST_F(CorridaFirebird, StatementModeInsertsEveryRecordAndTheFinalDeleteEmptiesTheTable) {
  // Under a decimal comma the totals still reach the server with a point.
  FormatSettings().DecimalSeparator = ',';
  form_->radioTipo->SetItemIndex(0);
  const int relatorios = CrashReportCount();
  Corre("5");
  EXPECT_EQ(CrashReportCount(), relatorios) << qPrintable(LastCrashReport().ExceptionMessage);
  ASSERT_EQ(avisos_, 1);
  ASSERT_EQ(antes_.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    const Linha& l = antes_[static_cast<size_t>(i)];
    EXPECT_EQ(l.codigo, i + 1);
    EXPECT_EQ(l.nome, kTexto);
    EXPECT_EQ(l.endereco, kTexto);
    EXPECT_EQ(l.bairro, kTexto);
    EXPECT_EQ(l.cidade, QStringLiteral("teste teste tes"));
    EXPECT_EQ(l.estado, QStringLiteral("MG"));
    EXPECT_DOUBLE_EQ(l.total, (i + 1) * 10.02);
  }
  EXPECT_EQ(form_->SomaPesquisa, 0);  // no "SP" rows
  EXPECT_EQ(form_->sqlAtualiza->SQL()->Text(), QStringLiteral("delete from new_table "));
  EXPECT_TRUE(Linhas().empty());
  EXPECT_TRUE(EhDuracao(form_->eCadastro->Text()));
  EXPECT_TRUE(EhDuracao(form_->eSoma->Text()));
  EXPECT_FALSE(form_->connection1->Connected());
}

TEST_F(CorridaFirebird, StatementModeReadPhaseSumsTheRowsJustInserted) {
  // The server turns the even records into "SP" rows, so the read phase's sum shows what it read.
  Executa(
      "create trigger em_sp for new_table before insert as begin "
      "if (mod(new.codigo, 2) = 0) then new.estado = 'SP'; end");
  Executa("insert into new_table (codigo,estado,total) values (100,'SP',7.5)");
  form_->radioTipo->SetItemIndex(0);
  Corre("5");
  ASSERT_EQ(antes_.size(), 6u);
  EXPECT_NEAR(form_->SomaPesquisa, 7.5 + 20.04 + 40.08, 1e-9);
  EXPECT_TRUE(Linhas().empty());
}

TEST_F(CorridaFirebird, ModeIsReadOnEveryRunAndRunsFollowEachOther) {
  form_->radioTipo->SetItemIndex(0);
  Corre("3");
  ASSERT_EQ(antes_.size(), 3u);
  form_->radioTipo->SetItemIndex(TForm1Firebird::kModoRegistro);
  Corre("3");
  EXPECT_EQ(avisos_, 2);
  EXPECT_TRUE(antes_.empty());  // the first run's rows were deleted; the second wrote none
  form_->radioTipo->SetItemIndex(0);
  Corre("0");  // no insert, but the read and the delete still run
  EXPECT_EQ(avisos_, 3);
  EXPECT_TRUE(antes_.empty());
  EXPECT_TRUE(EhDuracao(form_->eSoma->Text()));
}

}  // namespace
