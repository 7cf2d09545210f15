#include "cadastro_ads.h"

#include "benchmark/tryfinally.h"
#include "criaTabela.h"

static void InitAdsResources() { Q_INIT_RESOURCE(ads); }

TForm1Ads::TForm1Ads(TComponent* owner) : TForm1(owner) {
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
        if (!CriaTabelaTeste(ibdCriaTabela, pasta, 20)) return;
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
