#include "cadastro_apollo.h"

#include "benchmark/tryfinally.h"
#include "criaTabela.h"

static void InitApolloResources() { Q_INIT_RESOURCE(apollo); }

TForm1Apollo::TForm1Apollo(TComponent* owner) : TForm1(owner) {
  static const bool resources = [] {
    InitApolloResources();
    RegisterApolloClasses();
    return true;
  }();
  (void)resources;
  ReadFormResource(QStringLiteral(":/forms/apollo/sVelocidade.dfm"));
}

TForm1Apollo::~TForm1Apollo() = default;

void TForm1Apollo::ProcCadastro() {
  Marca(eTotalIni);
  TryFinally(
      [&] {
        const QString pasta = ProgramFolder();
        ibdTabela->SetDatabaseName(pasta);
        if (!CriaTabelaTeste(ibdTabela, pasta, 11)) return;
        Marca(tInicio);
        TryFinally(
            [&] {
              FaseCadastro(ibdTabela);
              FasePesquisa(ibdTabela);
            },
            [&] { ibdTabela->Close(); });
      },
      [&] {
        Marca(eTotalFim);
        MostraDuracao(eTotal, eTotalIni, eTotalFim);
        AvisaAntesDeApagar(ProgramFolder() + ibdTabela->TableName() + QStringLiteral(".DBF"));
        ibdTabela->DeleteTable();
      });
}

void TForm1Apollo::LimpezaFinal() {
  ibdTabela->Close();
  ibdTabela->DeleteTable();
}

void TForm1Apollo::FechaTabela() { ibdTabela->Close(); }
