/*
 * Makes a bitmap button that dresses itself in a preset look. SetKindPersonalizado picks the
 * kind's row in a switch and applies it through the inherited setters, so applying a kind never
 * resets it. The overridden Caption and Hint setters drop the kind back to eCustom.
 * IsStoredProperty leaves Caption, Hint and Glyph out of a stored description unless the kind is
 * eCustom, because a preset kind rebuilds them when it is applied.
 */
#include "benchmark/eBotoes.h"

#include <cstring>

TeBitBtn::TeBitBtn(TComponent* owner) : TBitBtn(owner) {}

TeBitBtn::~TeBitBtn() = default;

void TeBitBtn::SetCaption(const QString& value) {
  TBitBtn::SetCaption(value);
  fKindPersonalizado = eCustom;
}

void TeBitBtn::SetHint(const QString& value) {
  TBitBtn::SetHint(value);
  fKindPersonalizado = eCustom;
}

bool TeBitBtn::IsStoredProperty(const QMetaProperty& property) const {
  const char* name = property.name();
  // Names are compared as plain C strings; any other property follows the inherited rule.
  if (std::strcmp(name, "Caption") == 0 || std::strcmp(name, "Hint") == 0 || std::strcmp(name, "Glyph") == 0)
    return fKindPersonalizado == eCustom;
  return TBitBtn::IsStoredProperty(property);
}

void TeBitBtn::SetKindPersonalizado(TKindPersonalizado kind) {
  // The kind is stored before the eCustom test, so choosing eCustom records it and leaves every
  // visible property as it was.
  fKindPersonalizado = kind;
  if (kind == eCustom) return;
  // Every preset kind first drops to one glyph and no modal result, whatever an earlier kind or
  // the description set.
  SetNumGlyphs(1);
  SetModalResult(mrNone);

  // The row's parts, applied in the row's order. The caption and hint go to the inherited
  // properties, so that the kind just stored stays.
  auto glyph = [this](const char* resource) { Glyph()->LoadFromResourceName(QString::fromLatin1(resource)); };
  // The qualified calls skip the overrides above, which would otherwise turn the kind just stored
  // back into eCustom.
  auto caption = [this](const QString& text) { TBitBtn::SetCaption(text); };
  auto hint = [this](const QString& text) { TBitBtn::SetHint(text); };
  auto look = [this](TButtonLayout layout, int width, int height, int spacing) {
    SetLayout(layout);
    SetWidth(width);
    SetHeight(height);
    SetSpacing(spacing);
  };
  // The navigation kinds, from ePrimeiro to eUltimo, reuse the saving hint word for word.
  const QString gravaHint = QStringLiteral("Grava o registro atual.");
  const QString fechaHint = QStringLiteral("Fecha o formulario atual.");

  switch (kind) {
    case eCustom:
      break;
    case eIncluir:
      glyph("eIncluir");
      caption(QStringLiteral("&Incluir"));
      hint(QStringLiteral("Inclui o registro atual."));
      // All top-glyph rows are 44 by 44; only the spacing differs from kind to kind.
      look(blGlyphTop, 44, 44, -5);
      break;
    case eAlterar:
      glyph("eAlterar");
      caption(QStringLiteral("&Alterar"));
      hint(QStringLiteral("Altera o registro atual."));
      look(blGlyphTop, 44, 44, -6);
      break;
    case eCancelar:
      glyph("eCancelar");
      caption(QStringLiteral("&Cancelar"));
      hint(QStringLiteral("Cancela o registro atual. Abandona as Mudanças"));
      look(blGlyphTop, 44, 44, -6);
      break;
    case eGravar:
      glyph("eGravar");
      caption(QStringLiteral("&Gravar"));
      hint(gravaHint);
      look(blGlyphTop, 44, 44, -6);
      break;
    case eExcluir:
      glyph("eExcluir");
      caption(QStringLiteral("&Excluir"));
      hint(QStringLiteral("Exclui o registro atual."));
      look(blGlyphTop, 44, 44, -4);
      break;
    case ePrimeiro:
      glyph("ePrimeiro");
      caption(QStringLiteral("P&rimeiro"));
      hint(gravaHint);
      look(blGlyphTop, 44, 44, -6);
      break;
    case eAnterior:
      glyph("eAnterior");
      caption(QStringLiteral("Anteri&or"));
      hint(gravaHint);
      look(blGlyphTop, 44, 44, -6);
      break;
    case eProximo:
      glyph("eProximo");
      caption(QStringLiteral("&Proximo"));
      hint(gravaHint);
      look(blGlyphTop, 44, 44, -6);
      break;
    case eUltimo:
      glyph("eUltimo");
      caption(QStringLiteral("&Ultimo"));
      hint(gravaHint);
      look(blGlyphTop, 44, 44, -6);
      break;
    case ePesquisar:
      // ePesquisar sets no caption or hint, so those keep their earlier values.
      look(blGlyphTop, 44, 44, -6);
      glyph("ePesquisar");
      break;
    case eAtualizar:
      glyph("eAtualizar");
      caption(QStringLiteral("A&tualizar"));
      hint(QStringLiteral("Atualiza a tabela."));
      look(blGlyphTop, 44, 44, -2);
      break;
    case eFechar:
      look(blGlyphTop, 44, 44, -8);
      glyph("eFechar");
      caption(QStringLiteral("&Fechar"));
      hint(fechaHint);
      break;
    case eVoltar:
      glyph("eVoltar");
      caption(QStringLiteral("&Fechar"));
      hint(fechaHint);
      look(blGlyphLeft, 84, 40, 4);
      break;
    case eConfirmar:
      glyph("eConfirma");
      caption(QStringLiteral("&Confirma"));
      hint(QStringLiteral("Confirma a seleção."));
      look(blGlyphLeft, 84, 40, 4);
      break;
    case eSair:
      glyph("eSair");
      caption(QStringLiteral("Sair"));
      // eSair changes no layout or size, but it does make the button the form's cancel button.
      SetCancel(true);
      hint(fechaHint);
      break;
    case eImprimir:
      glyph("eImprimir");
      caption(QStringLiteral("Im&primir"));
      hint(QStringLiteral("Imprimir."));
      look(blGlyphLeft, 84, 40, 4);
      break;
    case eVisualiza:
      glyph("eVisualiza");
      caption(QStringLiteral("&Visualiza"));
      hint(QStringLiteral("Visualiza o relatório."));
      // eVisualiza changes only the layout, keeping the current size and spacing.
      SetLayout(blGlyphTop);
      break;
    case ePreview:
      glyph("ePreview");
      caption(QStringLiteral("&Visualiza"));
      hint(QStringLiteral("Visualiza o relatório."));
      look(blGlyphLeft, 84, 40, 4);
      break;
    case eGrafico:
      glyph("eGrafico");
      caption(QStringLiteral("&Grafico"));
      hint(QStringLiteral("Visualiza o Grafico."));
      look(blGlyphLeft, 84, 40, 4);
      break;
    case ePrintSetup:
      // ePrintSetup keeps its caption and sets its size without any spacing.
      glyph("eCONFIG_IMPRESSORA");
      hint(QStringLiteral("Seleciona a Impressora."));
      SetLayout(blGlyphLeft);
      SetWidth(50);
      SetHeight(46);
      break;
    // The two calculator kinds share a caption and hint and differ only in glyph, with no layout
    // or size change.
    case eCalculadora:
      glyph("eCALCULADORA");
      caption(QStringLiteral("&Calculadora"));
      hint(QStringLiteral("Calculadora"));
      break;
    case eCalcFita:
      glyph("eCALC_FITA");
      caption(QStringLiteral("&Calculadora"));
      hint(QStringLiteral("Calculadora"));
      break;
    // eCD changes only the glyph.
    case eCD:
      glyph("eCD");
      break;
    case eNovo:
      glyph("eNovo");
      caption(QStringLiteral("&Novo"));
      hint(QStringLiteral("Inclui um novo registro."));
      break;
  }
  // One repaint after all of the row's changes.
  Invalidate();
}

// Stored descriptions can name TeBitBtn only after this call.
void RegisterBotoes() { RegisterClass<TeBitBtn>(); }
