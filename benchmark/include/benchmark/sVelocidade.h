// The benchmark window, common to every build.
//
// TForm1 holds the controls every build shows and the run: eConfirmaClick times the build's
// insert-and-read test (ProcCadastro), then the CPU-and-memo test (ProcMemoria), and shows every
// duration. A build derives from TForm1, adds its data-access components to the stored description
// and supplies ProcCadastro, the end-of-run clean-up and the table that closing the window closes.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "benchmark/eBotoes.h"
#include "db/dataset.h"
#include "rtl/sysutils.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/stdctrls.h"

// The text shown for a phase that began at `inicio` and ended at `fim`, two local times of day (as
// fractions of a day): the difference rounded to the millisecond, in the long time format, so to
// whole seconds. A phase that runs across midnight gives a negative difference; it is taken
// modulo one day, which gives the phase's real length (23:59:00 to 00:01:00 is two minutes).
QString TextoDuracao(TDateTime inicio, TDateTime fim);

// Counts `passagens` passes of an empty loop: one count step and one test per pass, which the
// compiler may neither remove, merge nor shorten.
void ContaPassagens(std::uint64_t passagens);

class TForm1 : public TForm {
  Q_OBJECT
  Q_PROPERTY(TeBitBtn* eConfirma MEMBER eConfirma STORED false)
  Q_PROPERTY(TeBitBtn* eFechar MEMBER eFechar STORED false)
  Q_PROPERTY(TStaticText* StaticText1 MEMBER StaticText1 STORED false)
  Q_PROPERTY(TDateTimePicker* tInicio MEMBER tInicio STORED false)
  Q_PROPERTY(TDateTimePicker* tFinal MEMBER tFinal STORED false)
  Q_PROPERTY(TEdit* eCadastro MEMBER eCadastro STORED false)
  Q_PROPERTY(TStaticText* StaticText2 MEMBER StaticText2 STORED false)
  Q_PROPERTY(TEdit* eSoma MEMBER eSoma STORED false)
  Q_PROPERTY(TStaticText* StaticText3 MEMBER StaticText3 STORED false)
  Q_PROPERTY(TEdit* eTotal MEMBER eTotal STORED false)
  Q_PROPERTY(TDateTimePicker* eTotalIni MEMBER eTotalIni STORED false)
  Q_PROPERTY(TDateTimePicker* eTotalFim MEMBER eTotalFim STORED false)
  Q_PROPERTY(TBevel* Bevel1 MEMBER Bevel1 STORED false)
  Q_PROPERTY(TStaticText* StaticText4 MEMBER StaticText4 STORED false)
  Q_PROPERTY(TMaskEdit* mRegistros MEMBER mRegistros STORED false)
  Q_PROPERTY(TStaticText* StaticText5 MEMBER StaticText5 STORED false)
  Q_PROPERTY(TEdit* editMemoria MEMBER editMemoria STORED false)
  Q_PROPERTY(TEdit* EditMemo MEMBER EditMemo STORED false)
  Q_PROPERTY(TStaticText* StaticText7 MEMBER StaticText7 STORED false)
  Q_PROPERTY(TEdit* TotMemo MEMBER TotMemo STORED false)
  Q_PROPERTY(TStaticText* StaticText8 MEMBER StaticText8 STORED false)
  Q_PROPERTY(TBevel* Bevel2 MEMBER Bevel2 STORED false)
  Q_PROPERTY(TStaticText* StaticText6 MEMBER StaticText6 STORED false)
  Q_PROPERTY(TMaskEdit* mGeral MEMBER mGeral STORED false)
  Q_PROPERTY(TBevel* Bevel3 MEMBER Bevel3 STORED false)
  Q_PROPERTY(TBevel* Bevel4 MEMBER Bevel4 STORED false)
  Q_PROPERTY(TDateTimePicker* tGeralIni MEMBER tGeralIni STORED false)
  Q_PROPERTY(TDateTimePicker* tGeralFim MEMBER tGeralFim STORED false)

 public:
  TeBitBtn* eConfirma = nullptr;
  TeBitBtn* eFechar = nullptr;
  TStaticText* StaticText1 = nullptr;
  TDateTimePicker* tInicio = nullptr;
  TDateTimePicker* tFinal = nullptr;
  TEdit* eCadastro = nullptr;
  TStaticText* StaticText2 = nullptr;
  TEdit* eSoma = nullptr;
  TStaticText* StaticText3 = nullptr;
  TEdit* eTotal = nullptr;
  TDateTimePicker* eTotalIni = nullptr;
  TDateTimePicker* eTotalFim = nullptr;
  TBevel* Bevel1 = nullptr;
  TStaticText* StaticText4 = nullptr;
  TMaskEdit* mRegistros = nullptr;
  TStaticText* StaticText5 = nullptr;
  TEdit* editMemoria = nullptr;
  TEdit* EditMemo = nullptr;
  TStaticText* StaticText7 = nullptr;
  TEdit* TotMemo = nullptr;
  TStaticText* StaticText8 = nullptr;
  TBevel* Bevel2 = nullptr;
  TStaticText* StaticText6 = nullptr;
  TMaskEdit* mGeral = nullptr;
  TBevel* Bevel3 = nullptr;
  TBevel* Bevel4 = nullptr;
  TDateTimePicker* tGeralIni = nullptr;
  TDateTimePicker* tGeralFim = nullptr;

  // Does not read a description: the build's window reads its own, which begins with the common
  // one (":/forms/sVelocidade.dfm", registered for TForm1).
  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  // One run: the insert-and-read test, the CPU-and-memo test and the grand total. The buttons are
  // disabled while it lasts; an exception leaves after the buttons, the grand total and the
  // clean-up are done.
  Q_INVOKABLE void eConfirmaClick(TObject* Sender);
  Q_INVOKABLE void eFecharClick(TObject* Sender);
  Q_INVOKABLE void FormClose(TObject* Sender, TCloseAction& Action);

  // Test and benchmark seams.
  // The passes of each counting loop (1,000,000,001 unless changed).
  static void SetPassagensContagem(std::uint64_t passagens);
  static std::uint64_t PassagensContagem();
  // Skips the CPU-and-memo test in a run (the benchmark of the data-access part).
  bool SemProcMemoria = false;
  // Called by the build just before it deletes the test table, with the table's path.
  std::function<void(const QString& tabela)> AntesDeApagarTabela;

  // The insert-and-read test of the build.
  virtual void ProcCadastro() = 0;
  // The CPU-and-memo test.
  void ProcMemoria();

 protected:
  // The build's end-of-run clean-up, the last step of every run.
  virtual void LimpezaFinal() = 0;
  // Closes the build's table dataset (the window is closing).
  virtual void FechaTabela() = 0;

  // Stamps the current local time of day into `picker`.
  static void Marca(TDateTimePicker* picker);
  // Shows the duration from `inicio` to `fim` in `campo`.
  static void MostraDuracao(TCustomEdit* campo, TDateTimePicker* inicio, TDateTimePicker* fim);
  // The record count typed in mRegistros; EConvertError when it is not a whole number.
  int NumeroDeRegistros() const;
  // Calls AntesDeApagarTabela when set.
  void AvisaAntesDeApagar(const QString& tabela);

  // The two timed phases that the DBF builds share, on their table dataset `tabela`.
  // Insert phase: open the table, suspend its notifications, read the record count, append and
  // post one record per number from 1 to the count (every field found by name), stamp tFinal,
  // close, show the duration since tInicio in eCadastro. The caller stamps tInicio first.
  void FaseCadastro(TDataSet* tabela);
  // Read phase: stamp tInicio, open the table again, sum Total over the rows whose Estado is "SP",
  // stamp tFinal, close, show the duration in eSoma, resume the notifications.
  void FasePesquisa(TDataSet* tabela);

 public:
  // What the last insert and read phases measured, in milliseconds, and the read phase's sum (its
  // work; the window shows neither).
  double CadastroMs = 0;
  double PesquisaMs = 0;
  double SomaPesquisa = 0;
};

// Registers the classes the benchmark's descriptions name (TeBitBtn) and makes the common
// description and the glyph bitmaps available as resources. Harmless to call again.
void InitBenchmark();
