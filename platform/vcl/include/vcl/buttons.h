// TBitBtn: a push button with a glyph beside its caption.
#pragma once

#include "vcl/stdctrls.h"

class TBitBtn : public TButton {
  Q_OBJECT
  Q_PROPERTY(TBitmap* Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(Vcl::TButtonLayout Layout READ Layout WRITE SetLayout)
  Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)

 public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitmap* Glyph() const { return glyph_.get(); }
  // Copies the image of `bitmap` (nullptr clears it).
  virtual void SetGlyph(TBitmap* bitmap);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout l);
  // Pixels from the edge to the glyph; -1 centres glyph and caption together.
  int Margin() const { return margin_; }
  void SetMargin(int m);
  // How many images the glyph holds side by side: up, disabled, pressed, held down.
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int n);
  // Pixels between glyph and caption; negative values bring them closer and may overlap them.
  int Spacing() const { return spacing_; }
  void SetSpacing(int s);

  // Where glyph and caption go inside a button of `size` (in widget coordinates).
  struct Placement {
    QRect glyph;
    QRect text;
  };
  Placement Arrange(const QSize& size, const QSize& glyph, const QSize& text) const;
  // The image drawn for the button's state: the up image, or the disabled one when there is one.
  QImage GlyphImage(bool enabled, bool pressed) const;

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  std::unique_ptr<TBitmap> glyph_;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int num_glyphs_ = 1;
  int spacing_ = 4;
};
