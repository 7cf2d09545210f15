// The common window: its stored description and the run's frame, with a stand-in for the build's
// insert-and-read test.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "benchmark/sVelocidade.h"
#include "crash/crash_reporter.h"
#include "duracao_texto.h"

namespace {

// The common window with a build part the test supplies.
class TForm1Teste : public TForm1 {
  Q_OBJECT
 public:
  // The description is read inside the constructor, after the base class is built, so every
  // control the tests name exists once construction returns.
  explicit TForm1Teste(TComponent* owner) : TForm1(owner) {
    ReadFormResource(QStringLiteral(":/forms/sVelocidade.dfm"));
  }
  // Counts the call and stamps eTotalIni and eTotalFim around the test's `cadastro`, then shows
  // the span in eTotal. If `cadastro` throws, the end stamp and MostraDuracao are skipped.
  void ProcCadastro() override {
    ++cadastros;
    Marca(eTotalIni);
    if (cadastro) cadastro();
    Marca(eTotalFim);
    MostraDuracao(eTotal, eTotalIni, eTotalFim);
  }
  // When left empty, the phase only times itself.
  std::function<void()> cadastro;
  int cadastros = 0;
  int limpezas = 0;
  int fechamentos = 0;
  // Overwritten at each cleanup with whether both buttons were already enabled at that moment.
  bool botoes_na_limpeza = false;

 protected:
  // Captures the buttons' state at the moment the frame calls its cleanup, so tests can tell
  // whether they were re-enabled before it ran.
  void LimpezaFinal() override {
    ++limpezas;
    botoes_na_limpeza = eConfirma->Enabled() && eFechar->Enabled();
  }
  void FechaTabela() override { ++fechamentos; }
};

// Records what happens to the memos placed on one widget.
class MemoWatch : public QObject {
 public:
  // On ChildAdded of a QPlainTextEdit it counts the memo, keeps it and installs itself on it, so
  // the memo's own Paint and Hide events reach this same filter. Returning false lets every event
  // carry on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->inherits("QPlainTextEdit")) {
        ++memos_added;
        memo = child;
        child->installEventFilter(this);
      }
    } else if (event->type() == QEvent::ChildRemoved) {
      // Only the tracked memo counts as removed; other children leaving the widget are ignored.
      if (static_cast<QChildEvent*>(event)->child() == memo) {
        ++memos_removed;
        memo = nullptr;
      }
    } else if (watched == memo && memo != nullptr) {
      if (event->type() == QEvent::Paint) ++memo_painted;
      if (event->type() == QEvent::Hide) ++memo_hidden;
    }
    return false;
  }
  QObject* memo = nullptr;
  int memos_added = 0, memos_removed = 0, memo_painted = 0, memo_hidden = 0;
};

class Janela : public ::testing::Test {
 protected:
  void SetUp() override {
    TForm1::SetPassagensContagem(1000);
    // EhDuracao only accepts hh:nn:ss, so the long time format is pinned before any window is
    // built.
    FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    form = new TForm1Teste(nullptr);
  }
  void TearDown() override { delete form; }
  TForm1Teste* form = nullptr;
};

TEST_F(Janela, StoredDescriptionGivesTheButtonsTheirKinds) {
  // The expected glyphs are loaded by the buttons' own resource names and compared with each
  // button's image by content.
  TBitmap confirma, voltar;
  confirma.LoadFromResourceName("eConfirma");
  voltar.LoadFromResourceName("eVoltar");
  struct Expect {
    TeBitBtn* button;
    TKindPersonalizado kind;
    const QImage& glyph;
    const char* caption;
    const char* hint;
    int tab_order;
  };
  const Expect expects[] = {
      {form->eConfirma, eConfirmar, confirma.Image(), "&Confirma", "Confirma a seleção.", 0},
      {form->eFechar, eVoltar, voltar.Image(), "&Fechar", "Fecha o formulario atual.", 1},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.caption);
    ASSERT_NE(e.button, nullptr);
    EXPECT_EQ(e.button->KindPersonalizado(), e.kind);
    // Guards against a missing resource, since two null images would compare equal and pass the
    // glyph check.
    EXPECT_FALSE(e.glyph.isNull());
    EXPECT_EQ(e.button->Glyph()->Image(), e.glyph);
    EXPECT_EQ(e.button->Caption(), QString::fromUtf8(e.caption));
    EXPECT_EQ(e.button->Hint(), QString::fromUtf8(e.hint));
    EXPECT_EQ(e.button->Layout(), blGlyphLeft);
    EXPECT_EQ(e.button->Spacing(), 4);
    EXPECT_EQ(e.button->Width(), 84);
    EXPECT_EQ(e.button->Height(), 40);
    EXPECT_EQ(e.button->NumGlyphs(), 1);
    EXPECT_EQ(e.button->ModalResult(), 0);
    EXPECT_EQ(e.button->TabOrder(), e.tab_order);
  }
}

TEST_F(Janela, StoredDescriptionGivesTheWindowItsSettings) {
  EXPECT_EQ(form->ClientWidth(), 448);
  EXPECT_EQ(form->ClientHeight(), 253);
  // An empty set: the window shows no border icons.
  EXPECT_EQ(form->BorderIcons(), TBorderIcons());
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(form->Font()->Height(), -11);
  // All six time pickers are hidden and disabled; they only hold the start and end stamps the
  // durations are computed from.
  for (TDateTimePicker* p :
       {form->tInicio, form->tFinal, form->eTotalIni, form->eTotalFim, form->tGeralIni, form->tGeralFim}) {
    SCOPED_TRACE(qPrintable(p->Name()));
    EXPECT_EQ(p->Kind(), dtkTime);
    EXPECT_FALSE(p->Enabled());
    EXPECT_FALSE(p->Visible());
  }
  for (TCustomEdit* e :
       {static_cast<TCustomEdit*>(form->eCadastro), static_cast<TCustomEdit*>(form->eSoma),
        static_cast<TCustomEdit*>(form->eTotal), static_cast<TCustomEdit*>(form->editMemoria),
        static_cast<TCustomEdit*>(form->EditMemo), static_cast<TCustomEdit*>(form->TotMemo),
        static_cast<TCustomEdit*>(form->mGeral)}) {
    SCOPED_TRACE(qPrintable(e->Name()));
    EXPECT_FALSE(e->Enabled());
    EXPECT_EQ(e->Text(), "0");
  }
  EXPECT_EQ(form->mRegistros->Text(), "100000");
  EXPECT_EQ(form->mRegistros->CharCase(), ecUpperCase);
  EXPECT_EQ(form->mRegistros->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(form->mRegistros->TabOrder(), 13);
  EXPECT_EQ(form->mGeral->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(form->StaticText1->Caption(), "Tempo para Cadastro:");
  EXPECT_EQ(form->StaticText6->Caption(), "Total Geral:");
  // Only the two buttons and the record count take the focus, in that order.
  form->Show();
  std::vector<TWinControl*> chain;
  for (TWinControl* c : form->TabChain())
    if (c->CanFocus()) chain.push_back(c);
  EXPECT_EQ(chain, (std::vector<TWinControl*>{form->eConfirma, form->eFechar, form->mRegistros}));
}

TEST_F(Janela, RunShowsEveryDurationAndFreesTheMemo) {
  MemoWatch watch;
  // The filter goes on the close button's widget, where the run places its memo, so the memo's
  // life can be followed from outside.
  form->eFechar->Widget()->installEventFilter(&watch);
  // Equality after the run shows that the memo component was freed, not merely hidden.
  const int components = form->ComponentCount();
  form->Show();
  bool buttons_disabled = false;
  // Evaluated inside the build's phase, so it records the buttons during the run rather than after
  // it.
  form->cadastro = [&] { buttons_disabled = !form->eConfirma->Enabled() && !form->eFechar->Enabled(); };
  // A real mouse click goes through the button's widget, not a direct call of the handler.
  QTest::mouseClick(form->eConfirma->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->cadastros, 1);
  EXPECT_TRUE(buttons_disabled);
  EXPECT_EQ(form->limpezas, 1);
  EXPECT_TRUE(form->botoes_na_limpeza);
  for (TCustomEdit* e :
       {static_cast<TCustomEdit*>(form->eTotal), static_cast<TCustomEdit*>(form->editMemoria),
        static_cast<TCustomEdit*>(form->EditMemo), static_cast<TCustomEdit*>(form->TotMemo),
        static_cast<TCustomEdit*>(form->mGeral)})
    EXPECT_TRUE(EhDuracao(e->Text())) << qPrintable(e->Name());
  EXPECT_TRUE(form->eConfirma->Enabled());
  EXPECT_TRUE(form->eFechar->Enabled());
  // The memo lived on the close button, was hidden and never painted, and is gone.
  EXPECT_EQ(watch.memos_added, 1);
  EXPECT_EQ(watch.memos_removed, 1);
  EXPECT_EQ(watch.memo_hidden, 1);
  // No paint reached the memo: it was hidden before it was ever drawn.
  EXPECT_EQ(watch.memo_painted, 0);
  EXPECT_EQ(form->ComponentCount(), components);

  // A second run does it all again.
  QTest::mouseClick(form->eConfirma->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->cadastros, 2);
  EXPECT_EQ(form->limpezas, 2);
  // The count reaches 2, so each run creates a fresh memo.
  EXPECT_EQ(watch.memos_added, 2);
}

TEST_F(Janela, FailedTestSkipsTheCpuTestButRestoresTheWindow) {
  form->cadastro = [] { throw EConvertError("falhou"); };
  // Called directly rather than clicked, so the exception reaches EXPECT_THROW instead of Qt's
  // event loop.
  EXPECT_THROW(form->eConfirmaClick(nullptr), EConvertError);
  EXPECT_TRUE(form->eConfirma->Enabled());
  EXPECT_TRUE(form->eFechar->Enabled());
  EXPECT_EQ(form->limpezas, 1);
  EXPECT_TRUE(form->botoes_na_limpeza);
  // The overall duration is still shown after the failure, while the memory fields stay at "0",
  // which shows the CPU-and-memo part was skipped.
  EXPECT_TRUE(EhDuracao(form->mGeral->Text()));
  EXPECT_EQ(form->editMemoria->Text(), "0");
  EXPECT_EQ(form->EditMemo->Text(), "0");
  EXPECT_EQ(form->TotMemo->Text(), "0");
}

TEST_F(Janela, ClosingClosesTheTable) {
  form->Show();
  // One click on close calls FechaTabela exactly once and hides the window.
  QTest::mouseClick(form->eFechar->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->fechamentos, 1);
  EXPECT_FALSE(form->Visible());
}

}  // namespace

#include "janela_test.moc"
