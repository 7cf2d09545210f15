/*
 * TBitBtn is a button that paints a bitmap glyph beside its caption. Its constructor installs a
 * BitBtnWidget whose paint handler draws the style's bevel, then asks the owning TBitBtn for the
 * glyph frame to show (GlyphImage) and for the rectangles of glyph and text (Arrange). The glyph
 * bitmap is a strip of NumGlyphs equal frames, picked by enabled and pressed state. Each setter
 * stores its value and calls Invalidate, so the next paint uses it.
 */
#include "vcl/buttons.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A push button that draws its own glyph and caption.
class BitBtnWidget : public QPushButton {
 public:
  BitBtnWidget() = default;
  TBitBtn* owner = nullptr;

 protected:
  // Text and icon are cleared from the style option so the style draws only the bevel. Glyph and
  // caption then go into the rectangles from Arrange, both moved one pixel down and right while
  // the button is down.
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    if (!owner) return;
    const bool pressed = isDown() || isChecked();
    QImage glyph = owner->GlyphImage(isEnabled(), pressed);
    const QString caption = text();
    const QFontMetrics fm(font());
    // An empty caption gives an empty size, so Arrange leaves no spacing between glyph and text.
    const QSize text_size = caption.isEmpty() ? QSize() : fm.size(Qt::TextShowMnemonic, caption);
    const TBitBtn::Placement place = owner->Arrange(size(), glyph.size(), text_size);
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint();
    if (!glyph.isNull()) {
      QPixmap pix = QPixmap::fromImage(glyph);
      // With one frame there is no disabled picture, so the style derives a greyed one from the
      // normal glyph. With two or more frames, GlyphImage has already chosen frame 1.
      if (!isEnabled() && owner->NumGlyphs() < 2) {
        QStyleOption o;
        o.initFrom(this);
        pix = style()->generatedIconPixmap(QIcon::Disabled, pix, &o);
      }
      p.drawPixmap(place.glyph.topLeft() + shift, pix);
    }
    if (!caption.isEmpty()) {
      p.drawItemText(place.text.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                     isEnabled(), caption, QPalette::ButtonText);
    }
  }
};

}  // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner, new BitBtnWidget), glyph_(std::make_unique<TBitmap>()) {
  // The back link through which paintEvent reaches GlyphImage, Arrange and NumGlyphs.
  static_cast<BitBtnWidget*>(Button())->owner = this;
  // Changes made to the bitmap object itself, such as a load, also repaint the button.
  glyph_->OnChange = [this] { Invalidate(); };
}

TBitBtn::~TBitBtn() {
  // The back link is cleared here, before the base destructor deletes the widget, so a paint in
  // between draws only the bevel.
  if (Widget()) static_cast<BitBtnWidget*>(Button())->owner = nullptr;
}

void TBitBtn::SetGlyph(TBitmap* bitmap) {
  glyph_->Assign(bitmap);
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout l) {
  layout_ = l;
  Invalidate();
}

void TBitBtn::SetMargin(int m) {
  margin_ = m;
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int n) {
  // Clamped to 1..4, so a stored 0 becomes 1 and GlyphImage never divides by zero.
  num_glyphs_ = std::clamp(n, 1, 4);
  Invalidate();
}

void TBitBtn::SetSpacing(int s) {
  spacing_ = s;
  Invalidate();
}

// Frame 0 is normal, frame 1 is disabled (two or more frames), frame 2 is pressed (three or more
// frames). For example, a 64-pixel strip with NumGlyphs 4 gives w = 16, and a disabled button
// copies x 16..31.
QImage TBitBtn::GlyphImage(bool enabled, bool pressed) const {
  const QImage& all = glyph_->Image();
  if (all.isNull()) return {};
  const int w = all.width() / num_glyphs_;
  int frame = 0;
  if (!enabled && num_glyphs_ >= 2) frame = 1;
  if (enabled && pressed && num_glyphs_ >= 3) frame = 2;
  // ARGB32 lets each scan line be read as QRgb values, and writing 0 makes a pixel fully
  // transparent.
  QImage img = all.copy(frame * w, 0, w, all.height()).convertToFormat(QImage::Format_ARGB32);
  // The colour of the bottom-left pixel is transparent, as in the glyphs drawn for such buttons.
  const QRgb key = img.pixel(0, img.height() - 1);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return img;
}

// Glyph and text form one group laid out along the main axis and centred on the other axis. A
// negative Margin centres the group; otherwise Margin is the distance from the edge the glyph
// faces. Example: width 75, glyph 16, text 30, spacing 4, margin -1, blGlyphLeft: total 50, start
// 12, glyph at x 12, text at x 32.
TBitBtn::Placement TBitBtn::Arrange(const QSize& size, const QSize& glyph, const QSize& text) const {
  const bool has_glyph = !glyph.isEmpty();
  const bool has_text = !text.isEmpty();
  const int gap = has_glyph && has_text ? spacing_ : 0;
  const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  const int gw = has_glyph ? glyph.width() : 0, gh = has_glyph ? glyph.height() : 0;
  const int tw = has_text ? text.width() : 0, th = has_text ? text.height() : 0;
  Placement out;
  if (horizontal) {
    const int total = gw + gap + tw;
    int start = margin_ < 0 ? (size.width() - total) / 2 : margin_;
    if (layout_ == blGlyphLeft) {
      out.glyph = QRect(start, (size.height() - gh) / 2, gw, gh);
      out.text = QRect(start + gw + gap, (size.height() - th) / 2, tw, th);
    } else {
      // For blGlyphRight the margin is measured from the right edge, so the group ends Margin
      // pixels before it.
      if (margin_ >= 0) start = size.width() - margin_ - total;
      out.text = QRect(start, (size.height() - th) / 2, tw, th);
      out.glyph = QRect(start + tw + gap, (size.height() - gh) / 2, gw, gh);
    }
  } else {
    const int total = gh + gap + th;
    int start = margin_ < 0 ? (size.height() - total) / 2 : margin_;
    if (layout_ == blGlyphTop) {
      out.glyph = QRect((size.width() - gw) / 2, start, gw, gh);
      out.text = QRect((size.width() - tw) / 2, start + gh + gap, tw, th);
    } else {
      if (margin_ >= 0) start = size.height() - margin_ - total;
      out.text = QRect((size.width() - tw) / 2, start, tw, th);
      out.glyph = QRect((size.width() - gw) / 2, start + th + gap, gw, gh);
    }
  }
  return out;
}

// A property is written only when it differs from its default: a non-empty glyph, a layout other
// than blGlyphLeft, margin -1, one glyph, spacing 4.
bool TBitBtn::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Glyph") return !glyph_->Empty();
  if (n == "Layout") return layout_ != blGlyphLeft;
  if (n == "Margin") return margin_ != -1;
  if (n == "NumGlyphs") return num_glyphs_ != 1;
  if (n == "Spacing") return spacing_ != 4;
  return TButton::IsStoredProperty(p);
}
