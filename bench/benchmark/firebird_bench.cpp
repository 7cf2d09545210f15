// The insert and read phases of the Firebird build, in both insert modes, driven through the real
// window code (without the CPU-and-memo test) on a fresh teste.fdb in a scratch program folder on
// the local server. Each iteration is one whole run; the reported time is the phase's, as the
// window stamps it. The statement mode commits every record on the server, so it runs fewer
// records; "records" says how many.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "cadastro_firebird.h"
#include "falha.h"
#include "vcl/forms.h"

#ifndef PENDREL_SOURCE_DIR_DEFAULT
#define PENDREL_SOURCE_DIR_DEFAULT ""
#endif

namespace {

bool Fumaca() { return std::getenv("PENDREL_BENCH_SMOKE") != nullptr; }

enum class Modo { Registro, Instrucao };
enum class Fase { Cadastro, Pesquisa };

int Registros(Modo modo) {
  if (Fumaca()) return 200;
  return modo == Modo::Registro ? 100000 : 10000;
}

// The scratch program folder with its database, made once; empty when it could not be made.
const QString& Pasta() {
  static QTemporaryDir dir;
  static const QString pasta = [] {
    if (!dir.isValid()) return QString();
    // The server may run under an account of its own: it must be able to create the file here.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    const char* env = std::getenv("PENDREL_SOURCE_DIR");
    const QString source = QString::fromLocal8Bit(env && *env ? env : PENDREL_SOURCE_DIR_DEFAULT);
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(source + QStringLiteral("/scripts/firebird"),
                 {QStringLiteral("--database"), dir.filePath(QStringLiteral("teste.fdb"))});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
      return QString();
    return dir.path() + QLatin1Char('/');
  }();
  return pasta;
}

void Corrida(benchmark::State& state, Modo modo, Fase fase) {
  if (Pasta().isEmpty()) {
    Falha(state, QStringLiteral("scripts/firebird --database failed"));
    return;
  }
  SetProgramFileName(Pasta() + QStringLiteral("bench_benchmark"));
  auto form = std::make_unique<TForm1Firebird>(nullptr);
  form->SemProcMemoria = true;
  form->radioTipo->SetItemIndex(modo == Modo::Registro ? TForm1Firebird::kModoRegistro : 0);
  form->mRegistros->SetText(QString::number(Registros(modo)));
  for (auto _ : state) {
    try {
      form->eConfirmaClick(nullptr);
    } catch (const Exception& e) {
      Falha(state, e.ClassName() + ": " + e.Message());
      break;
    }
    state.SetIterationTime((fase == Fase::Cadastro ? form->CadastroMs : form->PesquisaMs) / 1000.0);
  }
  state.counters["records"] = Registros(modo);
  SetProgramFileName(QString());
}

void firebird_record_insert(benchmark::State& s) { Corrida(s, Modo::Registro, Fase::Cadastro); }
void firebird_record_read(benchmark::State& s) { Corrida(s, Modo::Registro, Fase::Pesquisa); }
void firebird_statement_insert(benchmark::State& s) { Corrida(s, Modo::Instrucao, Fase::Cadastro); }
void firebird_statement_read(benchmark::State& s) { Corrida(s, Modo::Instrucao, Fase::Pesquisa); }

}  // namespace

BENCHMARK(firebird_record_insert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firebird_record_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firebird_statement_insert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firebird_statement_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
