/*
 * Runs one insert-and-read pass of the Advantage build. The constructor registers resources and
 * both engines' classes once per process, then reads the form description. ProcCadastro points the
 * connection and the Apollo creator at the program folder, creates the table's file through Apollo
 * when it is missing, runs the insert phase before the read phase on the Advantage table and
 * always closes it; the outer finally part stamps the end and shows the total. Only LimpezaFinal
 * deletes the file.
 */
#include "cadastro_ads.h"

#include "benchmark/tryfinally.h"
#include "vcl/dialogs.h"

static void InitAdsResources() { Q_INIT_RESOURCE(ads); }

TForm1Ads::TForm1Ads(TComponent* owner) : TForm1(owner) {
  // The lambda runs on the first construction only, so a later window registers nothing again.
  static const bool resources = [] {
    InitAdsResources();
    RegisterApolloClasses();
    RegisterAdsClasses();
    return true;
  }();
  (void)resources;
  ReadFormResource(QStringLiteral(":/forms/ads/sVelocidade.dfm"));
}

TForm1Ads::~TForm1Ads() = default;

void TForm1Ads::ProcCadastro() {
  Marca(eTotalIni);
  TryFinally(
      [&] {
        AdsConnection1->Disconnect();
        AdsConnection1->SetConnectPath(ProgramFolder());
        ibdCriaTabela->SetDatabaseName(AdsConnection1->ConnectPath());
        const QString pasta = ProgramFolder();
        const QString nome = ibdCriaTabela->TableName();
        if (!FileExists(pasta + nome + QStringLiteral(".DBF"))) {
          if (!ibdCriaTabela->CreateNew(pasta + nome, ttSXFOX, 17)) {
            ShowMessage(QStringLiteral("Erro na criação do arquivo ") + nome + QStringLiteral(".DBF!!"));
            // Returning here skips both phases, but the outer finally part still stamps the end
            // and shows the duration.
            return;
          }
          ibdCriaTabela->CreateField("CODIGO", "N", 6, 0);
          ibdCriaTabela->CreateField("Nome", "C", 40, 0);
          ibdCriaTabela->CreateField("Endereco", "C", 40, 0);
          ibdCriaTabela->CreateField("BAIRRO", "C", 40, 0);
          ibdCriaTabela->CreateField("CIDADE", "C", 20, 0);
          ibdCriaTabela->CreateField("ESTADO", "C", 20, 0);
          ibdCriaTabela->CreateField("TOTAL", "N", 20, 4);
          ibdCriaTabela->CreateField("STATUS", "N", 14, 6);
          // A zero result only shows a message; the run goes on to the phases anyway.
          if (ibdCriaTabela->CreateExec() == 0)
            ShowMessage(QStringLiteral("Erro na criação da tabela ") + nome + QStringLiteral(".DBF!"));
        }
        TryFinally(
            [&] {
              Marca(tInicio);
              FaseCadastro(tblTabela);
              FasePesquisa(tblTabela);
            },
            [&] { tblTabela->Close(); });
      },
      [&] {
        Marca(eTotalFim);
        MostraDuracao(eTotal, eTotalIni, eTotalFim);
      });
}

void TForm1Ads::LimpezaFinal() {
  AvisaAntesDeApagar(ProgramFolder() + ibdCriaTabela->TableName() + QStringLiteral(".DBF"));
  ibdCriaTabela->DeleteTable();
  tblTabela->Close();
}

void TForm1Ads::FechaTabela() { tblTabela->Close(); }
