// TeBitBtn: the preset kinds, their order of settings, what a stored description keeps.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "benchmark/eBotoes.h"
#include "benchmark/sVelocidade.h"
#include "rtl/streaming.h"

// Qt's resource macros must be used outside any namespace.
static void RemoveGlyphs() { Q_CLEANUP_RESOURCE(glyphs); }
// Registers the glyph resources again after RemoveGlyphs, so tests that run later can still load
// the preset bitmaps.
static void RestoreGlyphs() { Q_INIT_RESOURCE(glyphs); }

namespace {

// Counts repaint requests and remembers the caption at the last one.
class TBotaoContado : public TeBitBtn {
 public:
  using TeBitBtn::TeBitBtn;
  // The state at the latest repaint request.
  struct State {
    QString caption, hint;
    int layout = -1, width = 0, height = 0, spacing = 0;
    QImage glyph;
    // The defaulted comparison checks every member, including the glyph's pixels, so the last
    // check of the kind test fails if any setting changed after the last repaint request.
    bool operator==(const State&) const = default;
  };
  // Takes a snapshot of every property that a kind row can set; it reads through Glyph(), so the
  // button must always have a glyph object.
  State Now() const {
    return {Caption(), Hint(), static_cast<int>(Layout()), Width(), Height(), Spacing(), Glyph()->Image()};
  }
  // Records the count and the snapshot before handing on to the base, so repaint behaviour stays
  // as the base class defines it.
  void Invalidate() override {
    ++repaints;
    at_repaint = Now();
    TeBitBtn::Invalidate();
  }
  // Tests set this to 0 right before the call they measure, so repaints from setup are not
  // counted.
  int repaints = 0;
  State at_repaint;
};

// Loads the named bitmap the same way a preset does, so tests compare pixels rather than object
// identity.
QImage Resource(const char* name) {
  TBitmap b;
  b.LoadFromResourceName(QString::fromLatin1(name));
  return b.Image();
}

// A form holding the buttons of `body`, read from a description.
std::unique_ptr<TForm> ReadButtons(const QString& body) {
  // The form has no owner; the returned unique_ptr deletes it along with the buttons read into it.
  auto form = std::make_unique<TForm>(nullptr);
  // Wraps the body in an "object F: TForm ... end" block, so callers write only the button
  // objects; "test" is the source name passed to the parser and reader.
  ReadComponent(form.get(), ParseStoredObject("object F: TForm\n" + body + "end\n", "test"), "test");
  return form;
}

class Botoes : public ::testing::Test {
 protected:
  // Runs before every test, so each one starts from the same benchmark setup.
  void SetUp() override { InitBenchmark(); }
};

// Each row lists what one preset kind must set; a nullptr, 0 or nullopt column means the kind
// leaves that property as it was.
TEST_F(Botoes, EveryPresetKindSetsItsRow) {
  struct Row {
    TKindPersonalizado kind;
    const char* resource;
    const char* caption;  // nullptr: left alone
    const char* hint;     // nullptr: left alone
    std::optional<TButtonLayout> layout;
    int width, height;  // 0: left alone
    std::optional<int> spacing;
    // The expected pixel size of the kind's bitmap, checked in addition to the pixels themselves.
    QSize glyph;
  };
  const QSize big(32, 32);
  // Several navigation kinds share this hint, so it is named once.
  const char* grava = "Grava o registro atual.";
  const char* fecha = "Fecha o formulario atual.";
  // eCustom has no row, because it is the kind that sets nothing.
  const Row rows[] = {
      {eIncluir, "EINCLUIR", "&Incluir", "Inclui o registro atual.", blGlyphTop, 44, 44, -5, big},
      {eAlterar, "EALTERAR", "&Alterar", "Altera o registro atual.", blGlyphTop, 44, 44, -6, big},
      {eCancelar, "ECANCELAR", "&Cancelar", "Cancela o registro atual. Abandona as Mudanças", blGlyphTop, 44,
       44, -6, big},
      {eGravar, "EGRAVAR", "&Gravar", grava, blGlyphTop, 44, 44, -6, big},
      {eExcluir, "EEXCLUIR", "&Excluir", "Exclui o registro atual.", blGlyphTop, 44, 44, -4, big},
      {ePrimeiro, "EPRIMEIRO", "P&rimeiro", grava, blGlyphTop, 44, 44, -6, big},
      {eAnterior, "EANTERIOR", "Anteri&or", grava, blGlyphTop, 44, 44, -6, big},
      {eProximo, "EPROXIMO", "&Proximo", grava, blGlyphTop, 44, 44, -6, big},
      {eUltimo, "EULTIMO", "&Ultimo", grava, blGlyphTop, 44, 44, -6, big},
      {ePesquisar, "EPESQUISAR", nullptr, nullptr, blGlyphTop, 44, 44, -6, big},
      {eAtualizar, "EATUALIZAR", "A&tualizar", "Atualiza a tabela.", blGlyphTop, 44, 44, -2, QSize(25, 25)},
      {eFechar, "EFECHAR", "&Fechar", fecha, blGlyphTop, 44, 44, -8, big},
      {eVoltar, "EVOLTAR", "&Fechar", fecha, blGlyphLeft, 84, 40, 4, big},
      {eConfirmar, "ECONFIRMA", "&Confirma", "Confirma a seleção.", blGlyphLeft, 84, 40, 4, QSize(18, 19)},
      {eSair, "ESAIR", "Sair", fecha, std::nullopt, 0, 0, std::nullopt, QSize(16, 16)},
      {eImprimir, "EIMPRIMIR", "Im&primir", "Imprimir.", blGlyphLeft, 84, 40, 4, big},
      {eVisualiza, "EVISUALIZA", "&Visualiza", "Visualiza o relatório.", blGlyphTop, 0, 0, std::nullopt, big},
      {ePreview, "EPREVIEW", "&Visualiza", "Visualiza o relatório.", blGlyphLeft, 84, 40, 4, big},
      {eGrafico, "EGRAFICO", "&Grafico", "Visualiza o Grafico.", blGlyphLeft, 84, 40, 4, big},
      {ePrintSetup, "ECONFIG_IMPRESSORA", nullptr, "Seleciona a Impressora.", blGlyphLeft, 50, 46,
       std::nullopt, big},
      {eCalculadora, "ECALCULADORA", "&Calculadora", "Calculadora", std::nullopt, 0, 0, std::nullopt, big},
      {eCalcFita, "ECALC_FITA", "&Calculadora", "Calculadora", std::nullopt, 0, 0, std::nullopt, big},
      {eCD, "ECD", nullptr, nullptr, std::nullopt, 0, 0, std::nullopt, big},
      {eNovo, "ENOVO", "&Novo", "Inclui um novo registro.", std::nullopt, 0, 0, std::nullopt, QSize(16, 16)},
  };
  // Fails as soon as a kind is added without a matching row here.
  ASSERT_EQ(std::size(rows), size_t{TeBitBtn::kKindCount - 1});
  for (const Row& r : rows) {
    // Labels each failure with the row's resource name.
    SCOPED_TRACE(r.resource);
    // A button whose every property the rows touch differs from every row.
    TBotaoContado b(nullptr);
    // Every value set here differs from every row: the caption "antes", the bottom layout, the
    // 10x11 size, spacing 7 (rows use -8 to 4), two glyphs and mrOk. So a property the kind leaves
    // alone is easy to tell apart.
    b.SetCaption("antes");
    b.SetHint("dica");
    b.SetLayout(blGlyphBottom);
    b.SetBounds(0, 0, 10, 11);
    b.SetSpacing(7);
    b.SetNumGlyphs(2);
    b.SetModalResult(mrOk);
    // Drops the repaints caused by the setup above, so only those from SetKindPersonalizado count.
    b.repaints = 0;

    b.SetKindPersonalizado(r.kind);
    EXPECT_EQ(b.KindPersonalizado(), r.kind);
    EXPECT_EQ(b.Glyph()->Image(), Resource(r.resource));
    EXPECT_EQ(b.Glyph()->Image().size(), r.glyph);
    // A row with no caption expects the untouched "antes". For example, ePesquisar keeps "antes"
    // but still gets its bitmap and its 44x44 size.
    EXPECT_EQ(b.Caption(), r.caption ? QString::fromUtf8(r.caption) : QStringLiteral("antes"));
    EXPECT_EQ(b.Hint(), r.hint ? QString::fromUtf8(r.hint) : QStringLiteral("dica"));
    EXPECT_EQ(b.Layout(), r.layout.value_or(blGlyphBottom));
    EXPECT_EQ(b.Width(), r.width ? r.width : 10);
    EXPECT_EQ(b.Height(), r.height ? r.height : 11);
    EXPECT_EQ(b.Spacing(), r.spacing.value_or(7));
    // Every kind forces one glyph and mrNone, even kinds that leave all other columns alone, such
    // as eCD.
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.ModalResult(), mrNone);
    // Only eSair makes the button a cancel button. A fresh button per row keeps an earlier eSair
    // from carrying over, as the later edge case shows it would.
    EXPECT_EQ(b.Cancel(), r.kind == eSair);
    // The last repaint request comes after every setting of the row.
    EXPECT_GE(b.repaints, 1);
    // The snapshot taken at the last repaint request must equal the final state, so no setting may
    // come after the kind's last repaint.
    EXPECT_TRUE(b.at_repaint == b.Now());
  }
}

// Each case is a named lambda; the loop at the end runs them in order under a trace carrying the
// name.
TEST_F(Botoes, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a description's ModalResult and Spacing give way to the kind",
       [] {
         // The description gives ModalResult and Spacing before the kind, and the kind wins:
         // ModalResult becomes 0 and Spacing becomes -5 from the eIncluir row.
         auto f = ReadButtons(
             "object B: TeBitBtn\nModalResult = 2\nSpacing = -6\nKindPersonalizado = eIncluir\nend\n");
         auto* b = static_cast<TeBitBtn*>(f->FindComponent("B"));
         EXPECT_EQ(b->ModalResult(), 0);
         EXPECT_EQ(b->Spacing(), -5);
         EXPECT_EQ(b->Caption(), "&Incluir");
       }},
      {"eCustom keeps the description's values",
       [] {
         // With eCustom, the values read from the description survive, and no bitmap is loaded.
         auto f = ReadButtons(
             "object B: TeBitBtn\nModalResult = 2\nSpacing = -6\nKindPersonalizado = eCustom\nend\n");
         auto* b = static_cast<TeBitBtn*>(f->FindComponent("B"));
         EXPECT_EQ(b->ModalResult(), 2);
         EXPECT_EQ(b->Spacing(), -6);
         EXPECT_TRUE(b->Glyph()->Empty());
       }},
      {"writing the kind's own caption turns the button into eCustom, and the form then stores it",
       [] {
         auto f = ReadButtons("object B: TeBitBtn\nKindPersonalizado = eConfirmar\nend\n");
         auto* b = static_cast<TeBitBtn*>(f->FindComponent("B"));
         // While the kind is a preset, the stored text keeps only the kind and leaves out the
         // caption, hint and bitmap the kind produces.
         const QString before = WriteComponentText(f.get());
         EXPECT_FALSE(before.contains("Caption")) << qPrintable(before);
         EXPECT_FALSE(before.contains("Hint")) << qPrintable(before);
         EXPECT_FALSE(before.contains("Glyph.Data")) << qPrintable(before);
         EXPECT_TRUE(before.contains("KindPersonalizado = eConfirmar")) << qPrintable(before);

         // Writing the very caption the kind already gave still switches the button to eCustom,
         // and the other values stay as they were.
         b->SetCaption("&Confirma");
         EXPECT_EQ(b->KindPersonalizado(), eCustom);
         EXPECT_EQ(b->Glyph()->Image(), Resource("ECONFIRMA"));
         EXPECT_EQ(b->Hint(), QStringLiteral("Confirma a seleção."));
         EXPECT_EQ(b->Width(), 84);
         // Once the button is eCustom, caption, hint and bitmap are all written out, because no
         // kind would restore them on reading.
         const QString after = WriteComponentText(f.get());
         EXPECT_TRUE(after.contains("Caption = '&Confirma'")) << qPrintable(after);
         EXPECT_TRUE(after.contains("Hint = ")) << qPrintable(after);
         EXPECT_TRUE(after.contains("Glyph.Data")) << qPrintable(after);
         EXPECT_TRUE(after.contains("KindPersonalizado = eCustom")) << qPrintable(after);

         // Read back, the button is what it was.
         TForm again(nullptr);
         // Reading the stored text into a second form must rebuild the same caption and bitmap.
         ReadComponent(&again, ParseStoredObject(after, "after"), "after");
         auto* c = static_cast<TeBitBtn*>(again.FindComponent("B"));
         EXPECT_EQ(c->Caption(), "&Confirma");
         EXPECT_EQ(c->Glyph()->Image(), Resource("ECONFIRMA"));
       }},
      {"writing the hint turns the button into eCustom and changes nothing else",
       [] {
         TeBitBtn b(nullptr);
         b.SetKindPersonalizado(eGravar);
         // Changing only the hint also ends the preset, while the caption and spacing from eGravar
         // stay.
         b.SetHint("outra");
         EXPECT_EQ(b.KindPersonalizado(), eCustom);
         EXPECT_EQ(b.Caption(), "&Gravar");
         EXPECT_EQ(b.Spacing(), -6);
       }},
      {"writing Glyph keeps the kind, is not stored, and the kind brings its bitmap back",
       [] {
         auto f = ReadButtons("object B: TeBitBtn\nKindPersonalizado = eIncluir\nend\n");
         auto* b = static_cast<TeBitBtn*>(f->FindComponent("B"));
         TBitmap other;
         other.LoadFromResourceName("ESAIR");
         // A new bitmap keeps the kind. It is not stored, so a form read back shows the eIncluir
         // bitmap, and setting the kind again restores it too.
         b->SetGlyph(&other);
         EXPECT_EQ(b->KindPersonalizado(), eIncluir);
         EXPECT_EQ(b->Glyph()->Image(), Resource("ESAIR"));
         const QString text = WriteComponentText(f.get());
         EXPECT_FALSE(text.contains("Glyph.Data")) << qPrintable(text);
         TForm again(nullptr);
         ReadComponent(&again, ParseStoredObject(text, "again"), "again");
         EXPECT_EQ(static_cast<TeBitBtn*>(again.FindComponent("B"))->Glyph()->Image(), Resource("EINCLUIR"));
         b->SetKindPersonalizado(eIncluir);
         EXPECT_EQ(b->Glyph()->Image(), Resource("EINCLUIR"));
       }},
      {"eCustom requests no repaint and changes nothing",
       [] {
         TBotaoContado b(nullptr);
         b.SetKindPersonalizado(eExcluir);
         // Measures only the switch to eCustom, which must neither repaint nor reset the eExcluir
         // values.
         b.repaints = 0;
         b.SetKindPersonalizado(eCustom);
         EXPECT_EQ(b.repaints, 0);
         EXPECT_EQ(b.KindPersonalizado(), eCustom);
         EXPECT_EQ(b.Caption(), "&Excluir");
         EXPECT_EQ(b.Spacing(), -4);
         EXPECT_EQ(b.Glyph()->Image(), Resource("EEXCLUIR"));
       }},
      {"eSair stays the cancel button under a later kind",
       [] {
         TeBitBtn b(nullptr);
         b.SetKindPersonalizado(eSair);
         // Cancel set by eSair is not cleared when a later kind is chosen.
         b.SetKindPersonalizado(eIncluir);
         EXPECT_TRUE(b.Cancel());
       }},
      {"eVisualiza on a new button sets the top layout only",
       [] {
         // An untouched button supplies the defaults that eVisualiza must leave alone.
         TeBitBtn fresh(nullptr), b(nullptr);
         b.SetKindPersonalizado(eVisualiza);
         EXPECT_EQ(b.Layout(), blGlyphTop);
         EXPECT_EQ(b.Width(), fresh.Width());
         EXPECT_EQ(b.Height(), fresh.Height());
         EXPECT_EQ(b.Spacing(), fresh.Spacing());
       }},
      {"a new button is eCustom with the base class's defaults and no bitmap",
       [] {
         TeBitBtn b(nullptr);
         EXPECT_EQ(b.KindPersonalizado(), eCustom);
         // A new button's About text is empty.
         EXPECT_TRUE(b.About().isEmpty());
         EXPECT_TRUE(b.Glyph()->Empty());
         EXPECT_EQ(b.Layout(), blGlyphLeft);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Unregisters the resources in the middle of the test, to show that a missing bitmap does not stop
// the rest of the row.
TEST_F(Botoes, MissingBitmapLeavesAnEmptyGlyphAndTheRestOfTheRow) {
  TeBitBtn b(nullptr);
  b.SetKindPersonalizado(eFechar);
  ASSERT_FALSE(b.Glyph()->Empty());
  // From here until RestoreGlyphs, no preset bitmap can be loaded.
  RemoveGlyphs();
  b.SetKindPersonalizado(eIncluir);
  // Restores the resources before the checks, so later tests get the bitmaps back whatever the
  // checks report.
  RestoreGlyphs();
  // The eFechar bitmap loaded before is not kept: the glyph ends up empty.
  EXPECT_TRUE(b.Glyph()->Empty());
  EXPECT_EQ(b.Caption(), "&Incluir");
  EXPECT_EQ(b.Hint(), "Inclui o registro atual.");
  EXPECT_EQ(b.Layout(), blGlyphTop);
  EXPECT_EQ(b.Width(), 44);
  EXPECT_EQ(b.Spacing(), -5);
}

}  // namespace
