// TeBitBtn: a bitmap button that dresses itself in one of 24 preset looks.
//
// Writing KindPersonalizado applies the kind's row: the glyph from the program's bitmap resource of
// that name, the caption, the hint, the glyph layout, the size and the spacing (each row sets only
// some of them). Under eCustom the button keeps whatever was set directly, and only then does a
// stored description hold its caption, hint and glyph image: a preset kind brings them back when
// the description is read, because KindPersonalizado is stored last and so applied after every
// stored inherited property.
//
// Writing Caption or Hint turns the kind into eCustom (without applying it); writing Glyph keeps the
// kind.
#pragma once

#include <QObject>
#include <QString>

#include "vcl/buttons.h"

namespace eBotoes {
Q_NAMESPACE

enum TKindPersonalizado : quint8 {
  eCustom,
  eIncluir,
  eAlterar,
  eCancelar,
  eGravar,
  eExcluir,
  ePrimeiro,
  eAnterior,
  eProximo,
  eUltimo,
  ePesquisar,
  eAtualizar,
  eFechar,
  eVoltar,
  eConfirmar,
  eSair,
  eImprimir,
  eVisualiza,
  ePreview,
  eGrafico,
  ePrintSetup,
  eCalculadora,
  eCalcFita,
  eCD,
  eNovo
};
Q_ENUM_NS(TKindPersonalizado)

}  // namespace eBotoes

using namespace eBotoes;  // NOLINT: the programs name the kinds unqualified

class TeBitBtn : public TBitBtn {
  Q_OBJECT
  Q_PROPERTY(QString About READ About WRITE SetAbout STORED false)
  Q_PROPERTY(eBotoes::TKindPersonalizado KindPersonalizado READ KindPersonalizado WRITE SetKindPersonalizado)

 public:
  explicit TeBitBtn(TComponent* owner);
  ~TeBitBtn() override;

  QString About() const { return fAbout; }
  void SetAbout(const QString& value) { fAbout = value; }

  TKindPersonalizado KindPersonalizado() const { return fKindPersonalizado; }
  // Applies `kind`, also when it is the current one (its bitmap is then loaded again).
  void SetKindPersonalizado(TKindPersonalizado kind);

  // The inherited caption and hint, then the kind eCustom; nothing else changes.
  void SetCaption(const QString& value) override;
  void SetHint(const QString& value) override;

  // Caption, Hint and Glyph are stored exactly while the kind is eCustom.
  bool IsStoredProperty(const QMetaProperty& property) const override;

  // The number of kinds.
  static constexpr int kKindCount = 25;

 private:
  TKindPersonalizado fKindPersonalizado = eCustom;
  QString fAbout;
};

// Registers TeBitBtn with the class registry, so that stored descriptions can name it. Harmless
// to call again.
void RegisterBotoes();
