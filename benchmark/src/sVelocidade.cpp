/*
 * Runs the common benchmark window. eConfirmaClick disables the buttons, runs the build's
 * ProcCadastro and then ProcMemoria, and in a finally part enables them again, shows the grand
 * total and calls the build's LimpezaFinal. Every timing stamps the local time of day into a
 * date-time picker (Marca) and shows the difference (MostraDuracao). The DBF builds time their two
 * phases with FaseCadastro and FasePesquisa, which must run in that order. The counting loops'
 * pass count is one file-level value shared by all windows.
 */
#include "benchmark/sVelocidade.h"

#include <QtGlobal>
#include <cmath>

#include "benchmark/tryfinally.h"
#include "rtl/streaming.h"

namespace {

// Used until SetPassagensContagem changes it; a change holds for every later run.
constexpr std::uint64_t kPassagensPadrao = 1000000001;
std::uint64_t g_passagens = kPassagensPadrao;

constexpr int kLinhasMemo = 30000;

}  // namespace

QString TextoDuracao(TDateTime inicio, TDateTime fim) {
  double diferenca = std::fmod(fim - inicio, 1.0);
  if (diferenca < 0) diferenca += 1.0;
  return TimeToStr(diferenca);
}

void ContaPassagens(std::uint64_t passagens) {
  // With zero passes the loop body never runs.
  for (std::uint64_t i = 0; i < passagens; ++i) {
    // An empty statement the compiler must assume reads and changes the counter: the loop keeps
    // every pass, and the counter stays in a register (no memory traffic).
    asm volatile("" : "+r"(i));
  }
}

static void InitBenchmarkResources() {
  Q_INIT_RESOURCE(glyphs);
  Q_INIT_RESOURCE(benchmark);
}

void InitBenchmark() {
  // A static local's initializer runs once, so repeated calls from each constructor do nothing
  // more.
  static const bool done = [] {
    InitBenchmarkResources();
    RegisterBotoes();
    // Registering the common description under TForm1 lets a build's description build on it.
    RegisterClassDescription(QStringLiteral("TForm1"), QStringLiteral(":/forms/sVelocidade.dfm"));
    return true;
  }();
  (void)done;
}

// Resources and classes are registered before a derived constructor reads its description.
TForm1::TForm1(TComponent* owner) : TForm(owner) { InitBenchmark(); }

TForm1::~TForm1() = default;

void TForm1::SetPassagensContagem(std::uint64_t passagens) { g_passagens = passagens; }

std::uint64_t TForm1::PassagensContagem() { return g_passagens; }

void TForm1::Marca(TDateTimePicker* picker) { picker->SetTime(::Time()); }

void TForm1::MostraDuracao(TCustomEdit* campo, TDateTimePicker* inicio, TDateTimePicker* fim) {
  campo->SetText(TextoDuracao(inicio->Time(), fim->Time()));
}

int TForm1::NumeroDeRegistros() const { return StrToInt(mRegistros->Text()); }

void TForm1::AvisaAntesDeApagar(const QString& tabela) {
  if (AntesDeApagarTabela) AntesDeApagarTabela(tabela);
}

void TForm1::eConfirmaClick(TObject* Sender) {
  (void)Sender;
  TryFinally(
      [&] {
        Marca(tGeralIni);
        eConfirma->SetEnabled(false);
        eFechar->SetEnabled(false);
        ProcCadastro();
        // With SemProcMemoria set, only the data-access test is timed.
        if (!SemProcMemoria) ProcMemoria();
      },
      [&] {
        eConfirma->SetEnabled(true);
        eFechar->SetEnabled(true);
        Marca(tGeralFim);
        MostraDuracao(mGeral, tGeralIni, tGeralFim);
        // Last in the finally part, so the build's clean-up follows even a failed run.
        LimpezaFinal();
      });
}

void TForm1::ProcMemoria() {
  TryFinally(
      [&] {
        // These pickers are the ones ProcCadastro used; its total is already shown in eTotal
        // before they are stamped again here.
        Marca(eTotalIni);
        Marca(tInicio);
        TryFinally(
            [&] {
              // Two calls of the loop together make the CPU figure shown in editMemoria.
              ContaPassagens(g_passagens);
              ContaPassagens(g_passagens);
            },
            [&] {
              Marca(tFinal);
              MostraDuracao(editMemoria, tInicio, tFinal);
            });

        Marca(tInicio);
        TMemo* memo = nullptr;
        TryFinally(
            [&] {
              // The memo is owned by the window and parented to eFechar; the finally part deletes
              // it. If new throws, memo is still null and the delete does nothing.
              memo = new TMemo(this);
              memo->SetParent(eFechar);
              memo->Lines()->Clear();
              memo->SetVisible(false);
              // kLinhasMemo lines of the same text; the timed work is the adding of lines to the
              // hidden memo.
              for (int i = 0; i < kLinhasMemo; ++i) memo->Lines()->Add(QStringLiteral("Teste"));
            },
            [&] {
              delete memo;
              Marca(tFinal);
              MostraDuracao(EditMemo, tInicio, tFinal);
            });
      },
      [&] {
        Marca(eTotalFim);
        MostraDuracao(TotMemo, eTotalIni, eTotalFim);
      });
}

void TForm1::eFecharClick(TObject* Sender) {
  (void)Sender;
  Close();
}

void TForm1::FormClose(TObject* Sender, TCloseAction& Action) {
  (void)Sender;
  (void)Action;
  // The build decides which dataset to close when the window closes.
  FechaTabela();
}

namespace {
// The length of a phase between two pickers' stamps, in milliseconds.
double Milissegundos(const TDateTimePicker* inicio, const TDateTimePicker* fim) {
  double dias = std::fmod(fim->Time() - inicio->Time(), 1.0);
  if (dias < 0) dias += 1.0;
  // 86,400,000 milliseconds in a day.
  return dias * 86400000.0;
}

// The text of every character field of a test record (34 characters).
const QString kTextoRegistro = QStringLiteral("teste teste teste teste steste ste");
}  // namespace

void TForm1::FaseCadastro(TDataSet* tabela) {
  tabela->Open();
  // Notifications stay suspended until FasePesquisa's EnableControls at the end of the read phase.
  tabela->DisableControls();
  const int registros = NumeroDeRegistros();
  QString estado = QStringLiteral("MG");
  // A count of zero or less appends nothing, and the table is still opened and closed.
  for (int i = 1; i <= registros; ++i) {
    tabela->Append();
    tabela->FieldByName("Codigo")->SetAsInteger(i);
    tabela->FieldByName("Nome")->SetAsString(kTextoRegistro);
    tabela->FieldByName("Endereco")->SetAsString(kTextoRegistro);
    tabela->FieldByName("Bairro")->SetAsString(kTextoRegistro);
    tabela->FieldByName("Cidade")->SetAsString(kTextoRegistro);
    tabela->FieldByName("Total")->SetAsFloat(i * 10.02);
    tabela->FieldByName("Estado")->SetAsString(estado);
    estado = estado == QLatin1String("MG") ? QStringLiteral("SP") : QStringLiteral("MG");
    tabela->Post();
  }
  // tFinal is stamped before Close, so closing the table is not part of the timed phase.
  Marca(tFinal);
  tabela->Close();
  CadastroMs = Milissegundos(tInicio, tFinal);
  MostraDuracao(eCadastro, tInicio, tFinal);
}

void TForm1::FasePesquisa(TDataSet* tabela) {
  Marca(tInicio);
  // Reopening reads the rows back from the start after FaseCadastro's close.
  tabela->Open();
  tabela->First();
  double soma = 0;
  while (!tabela->Eof()) {
    if (tabela->FieldByName("Estado")->AsString() == QLatin1String("SP"))
      soma += tabela->FieldByName("Total")->AsFloat();
    tabela->Next();
  }
  Marca(tFinal);
  tabela->Close();
  SomaPesquisa = soma;
  PesquisaMs = Milissegundos(tInicio, tFinal);
  MostraDuracao(eSoma, tInicio, tFinal);
  // Resumes the notifications FaseCadastro suspended; it is reached only when the read phase
  // succeeds.
  tabela->EnableControls();
}
