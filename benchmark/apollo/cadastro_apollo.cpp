/*
 * Runs one insert-and-read pass of the Apollo build on a single Apollo table. The constructor
 * registers resources and classes once per process and reads the form description. ProcCadastro
 * creates the table's file in the program folder when it is missing, stamps the start, runs the
 * insert phase then the read phase and always closes the table. Its finally part stamps the end,
 * shows the total and deletes the file.
 */
#include "cadastro_apollo.h"

#include "benchmark/tryfinally.h"
#include "vcl/dialogs.h"

static void InitApolloResources() { Q_INIT_RESOURCE(apollo); }

TForm1Apollo::TForm1Apollo(TComponent* owner) : TForm1(owner) {
  // Runs on the first construction only; later windows skip the registration.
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
        const QString nome = ibdTabela->TableName();
        if (!FileExists(pasta + nome + QStringLiteral(".DBF"))) {
          if (!ibdTabela->CreateNew(pasta + nome, ttSXFOX, 17)) {
            ShowMessage(QStringLiteral("Erro na criação do arquivo ") + nome + QStringLiteral(".DBF!!"));
            // Returning skips both phases, yet the finally part still runs and deletes the table.
            return;
          }
          ibdTabela->CreateField("CODIGO", "N", 6, 0);
          ibdTabela->CreateField("Nome", "C", 40, 0);
          ibdTabela->CreateField("Endereco", "C", 40, 0);
          ibdTabela->CreateField("BAIRRO", "C", 40, 0);
          ibdTabela->CreateField("CIDADE", "C", 20, 0);
          ibdTabela->CreateField("ESTADO", "C", 20, 0);
          // TOTAL is 11 wide here, against 20 in the Advantage build's table.
          ibdTabela->CreateField("TOTAL", "N", 11, 4);
          ibdTabela->CreateField("STATUS", "N", 14, 6);
          if (ibdTabela->CreateExec() == 0)
            ShowMessage(QStringLiteral("Erro na criação da tabela ") + nome + QStringLiteral(".DBF!"));
        }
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
        // The file is deleted at the end of every run, even after an exception, so each run
        // creates the table afresh.
        AvisaAntesDeApagar(ProgramFolder() + ibdTabela->TableName() + QStringLiteral(".DBF"));
        ibdTabela->DeleteTable();
      });
}

void TForm1Apollo::LimpezaFinal() {
  ibdTabela->Close();
  ibdTabela->DeleteTable();
}

void TForm1Apollo::FechaTabela() { ibdTabela->Close(); }
