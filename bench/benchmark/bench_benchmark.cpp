// The insert and read phases of the benchmark window's insert-and-read test, per build, driven
// through the real window code (without the CPU-and-memo test), on a table in a scratch folder.
// Each iteration is one whole run; the reported time is the phase's, as the window stamps it.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "cadastro_ads.h"
#include "cadastro_apollo.h"
#include "falha.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace {

int Registros() { return std::getenv("PENDREL_BENCH_SMOKE") ? 1000 : 100000; }

QTemporaryDir& Pasta() {
  static QTemporaryDir dir;
  return dir;
}

enum class Fase { Cadastro, Pesquisa };

// Set when a run failed, so that the program (and its smoke test) fails too.
bool g_falhou = false;

}  // namespace

void Falha(benchmark::State& state, const QString& why) {
  g_falhou = true;
  state.SkipWithError(qPrintable(why));
}

namespace {

template <class Form>
void Corrida(benchmark::State& state, Fase fase) {
  SetProgramFileName(Pasta().path() + "/bench_benchmark");
  QString mensagem;
  SetShowMessageHook([&](const QString& text) { mensagem = text; });
  auto form = std::make_unique<Form>(nullptr);
  form->SemProcMemoria = true;
  form->mRegistros->SetText(QString::number(Registros()));
  for (auto _ : state) {
    try {
      form->eConfirmaClick(nullptr);
    } catch (const Exception& e) {
      Falha(state, e.ClassName() + ": " + e.Message());
      break;
    }
    if (!mensagem.isEmpty()) {
      Falha(state, mensagem);
      break;
    }
    state.SetIterationTime((fase == Fase::Cadastro ? form->CadastroMs : form->PesquisaMs) / 1000.0);
  }
  state.counters["records"] = Registros();
  SetShowMessageHook(nullptr);
}

void apollo_insert(benchmark::State& s) { Corrida<TForm1Apollo>(s, Fase::Cadastro); }
void apollo_read(benchmark::State& s) { Corrida<TForm1Apollo>(s, Fase::Pesquisa); }
void ads_insert(benchmark::State& s) { Corrida<TForm1Ads>(s, Fase::Cadastro); }
void ads_read(benchmark::State& s) { Corrida<TForm1Ads>(s, Fase::Pesquisa); }

}  // namespace

BENCHMARK(apollo_insert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(apollo_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ads_insert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ads_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_falhou ? 1 : 0;
}
