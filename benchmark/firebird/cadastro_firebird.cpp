/*
 * Runs the Firebird build's benchmark. ProcCadastro stamps the overall start, then times an insert
 * phase and a read phase on the client dataset cdstabela inside nested try/finally blocks. The
 * inner finally closes cdstabela; the outer one closes sqlTabela, shows the total and empties
 * new_table through sqlAtualiza. In statement mode each record becomes an INSERT text from
 * TextoInsercao, run by ExecutaDireto. Milissegundos turns two picker stamps into the millisecond
 * figures the window keeps.
 */
#include "cadastro_firebird.h"

#include <cmath>

#include "benchmark/eFuncoes.h"
#include "benchmark/tryfinally.h"
#include "db/registration.h"

namespace {

// The text of the character fields (34 characters), and the shorter city of the statement mode.
const QString kTexto = QStringLiteral("teste teste teste teste steste ste");
const QString kCidadeInsercao = QStringLiteral("teste teste tes");

// `s` in single quotes, every quote inside doubled.
QString Aspas(const QString& s) {
  QString text = s;
  text.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The length of a phase between two pickers' stamps, in milliseconds.
double Milissegundos(const TDateTimePicker* inicio, const TDateTimePicker* fim) {
  // Stamps are fractions of a day, so a phase over midnight is taken modulo one day: 0.9999 to
  // 0.0001 gives -0.9998, plus 1 is 0.0002 days, 17280 ms.
  double dias = std::fmod(fim->Time() - inicio->Time(), 1.0);
  if (dias < 0) dias += 1.0;
  return dias * 86400000.0;
}

}  // namespace

static void InitFirebirdResources() { Q_INIT_RESOURCE(firebird); }

void InitBenchmarkFirebird() {
  // The static's initializer runs on the first call only, so the resources and classes are
  // registered once however many windows are made.
  static const bool done = [] {
    InitBenchmark();
    InitFirebirdResources();
    RegisterDataSetClasses();
    RegisterSqlExprClasses();
    return true;
  }();
  (void)done;
}

// Registration comes first because the description read next names the data-access classes.
TForm1Firebird::TForm1Firebird(TComponent* owner) : TForm1(owner) {
  InitBenchmarkFirebird();
  ReadFormResource(QStringLiteral(":/forms/firebird/sVelocidade.dfm"));
}

TForm1Firebird::~TForm1Firebird() = default;

QString TForm1Firebird::TextoInsercao(int i) {
  // For i = 3 the total is 30.06; with a decimal-comma locale FloatToStr gives 30,06, which
  // becomes 30.06. Estado is always 'MG' in this mode.
  return QStringLiteral("insert into new_table (codigo,nome,endereco,bairro,cidade,total,estado) values(") +
         IntToStr(i) + QLatin1Char(',') + Aspas(kTexto) + QLatin1Char(',') + Aspas(kTexto) +
         QLatin1Char(',') + Aspas(kTexto) + QLatin1Char(',') + Aspas(kCidadeInsercao) + QStringLiteral(", ") +
         TrocaCaractere(FloatToStr(i * 10.02), QStringLiteral(","), QStringLiteral(".")) +
         QStringLiteral(" ,") + Aspas(QStringLiteral("MG")) + QLatin1Char(')');
}

void TForm1Firebird::ExecutaDireto(const QString& sql) {
  // Any earlier statement is closed before its text is replaced.
  sqlAtualiza->Close();
  sqlAtualiza->SQL()->SetText(sql);
  sqlAtualiza->ExecSQL(true);
}

void TForm1Firebird::ProcCadastro() {
  // Stamped before both try blocks, so the outer finally always has a start for the total.
  Marca(eTotalIni);
  TryFinally(
      [&] {
        TryFinally(
            [&] {
              // Insert phase: the path, the connection, the table's rows and the inserts.
              Marca(tInicio);
              // The path is set on every run, before Open, which connects when needed.
              connection1->Params()->SetValues(QStringLiteral("Database"),
                                               ProgramFolder() + QStringLiteral("teste.fdb"));
              cdstabela->Open();
              cdstabela->DisableControls();
              const int registros = NumeroDeRegistros();
              QString estado = QStringLiteral("MG");
              for (int i = 1; i <= registros; ++i) {
                if (radioTipo->ItemIndex() == kModoRegistro) {
                  cdstabela->Append();
                  cdstabela->FieldByName("Codigo")->SetAsInteger(i);
                  cdstabela->FieldByName("Nome")->SetAsString(kTexto);
                  cdstabela->FieldByName("Endereco")->SetAsString(kTexto);
                  cdstabela->FieldByName("Bairro")->SetAsString(kTexto);
                  cdstabela->FieldByName("Cidade")->SetAsString(kTexto);
                  cdstabela->FieldByName("Total")->SetAsFloat(i * 10.02);
                  cdstabela->FieldByName("Estado")->SetAsString(estado);
                  // Estado alternates from record 1 as MG, SP, MG, SP, so the even-numbered
                  // records are the "SP" ones.
                  estado = estado == QLatin1String("MG") ? QStringLiteral("SP") : QStringLiteral("MG");
                  cdstabela->Post();
                } else {
                  ExecutaDireto(TextoInsercao(i));
                }
              }
              Marca(tFinal);
              cdstabela->Close();  // the appended records go with the copy
              CadastroMs = Milissegundos(tInicio, tFinal);
              MostraDuracao(eCadastro, tInicio, tFinal);

              // Read phase: the table's rows anew, and the sum of the "SP" totals.
              Marca(tInicio);
              cdstabela->Open();
              cdstabela->First();
              double soma = 0;
              while (!cdstabela->Eof()) {
                // With 4 records inserted in record mode, the SP rows would be 2 and 4, giving
                // 20.04 + 40.08 = 60.12.
                if (cdstabela->FieldByName("Estado")->AsString() == QLatin1String("SP"))
                  soma += cdstabela->FieldByName("Total")->AsFloat();
                cdstabela->Next();
              }
              Marca(tFinal);
              cdstabela->Close();
              // The fields are written only after the whole scan succeeds; a failure leaves the
              // previous run's values.
              SomaPesquisa = soma;
              PesquisaMs = Milissegundos(tInicio, tFinal);
              MostraDuracao(eSoma, tInicio, tFinal);
              cdstabela->EnableControls();
            },
            [&] { cdstabela->Close(); });
      },
      [&] {
        // This part runs after success or failure, so the total is always shown and the table is
        // always emptied.
        sqlTabela->Close();
        Marca(eTotalFim);
        MostraDuracao(eTotal, eTotalIni, eTotalFim);
        // The notice gets the Database parameter as set above, the full path of teste.fdb.
        AvisaAntesDeApagar(connection1->Params()->Values(QStringLiteral("Database")));
        ExecutaDireto(QStringLiteral("delete from new_table "));
      });
}

// LimpezaFinal is the last step of every run, so the next run connects again.
void TForm1Firebird::LimpezaFinal() {
  sqlTabela->Close();
  connection1->Close();
}

void TForm1Firebird::FechaTabela() { sqlTabela->Close(); }
