/*
 * Provides two controls drawn on Qt widgets. TBevel pairs with a private widget whose paint
 * handler reads the bevel's Shape and Style back through an owner pointer, so the setters only
 * store a value and repaint. TRadioGroup wraps a QGroupBox and a QButtonGroup; each change to its
 * item list rebuilds one radio button per string, then restores the checked index and lays the
 * buttons out in columns. Both controls report a property as stored only when it differs from a
 * fixed value.
 */
#include "vcl/extctrls.h"

#include <QPainter>
#include <cmath>

namespace {

class BevelWidget : public QWidget {
 public:
  // Set by TBevel's constructor right after the widget is created; paintEvent draws nothing while
  // it is null.
  TBevel* owner = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!owner) return;
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const bool lowered = owner->Style() == bsLowered;
    const QColor first = lowered ? dark : light;   // top and left
    const QColor second = lowered ? light : dark;  // bottom and right
    // Coordinates of the last pixel column and row, so lines drawn at w and h stay inside the
    // widget.
    const int w = width() - 1, h = height() - 1;
    switch (owner->Shape()) {
      case bsBox:
        p.setPen(first);
        p.drawLine(0, 0, w, 0);
        p.drawLine(0, 0, 0, h);
        p.setPen(second);
        p.drawLine(0, h, w, h);
        p.drawLine(w, 0, w, h);
        break;
      // Two outlines offset by one pixel, the first colour up and left and the second down and
      // right, give an etched frame.
      case bsFrame:
        p.setPen(first);
        p.drawRect(0, 0, w - 1, h - 1);
        p.setPen(second);
        p.drawRect(1, 1, w - 1, h - 1);
        break;
      case bsTopLine:
        p.setPen(first);
        p.drawLine(0, 0, w, 0);
        p.setPen(second);
        p.drawLine(0, 1, w, 1);
        break;
      case bsBottomLine:
        p.setPen(first);
        p.drawLine(0, h - 1, w, h - 1);
        p.setPen(second);
        p.drawLine(0, h, w, h);
        break;
      case bsLeftLine:
        p.setPen(first);
        p.drawLine(0, 0, 0, h);
        p.setPen(second);
        p.drawLine(1, 0, 1, h);
        break;
      case bsRightLine:
        p.setPen(first);
        p.drawLine(w - 1, 0, w - 1, h);
        p.setPen(second);
        p.drawLine(w, 0, w, h);
        break;
      case bsSpacer:
        break;
    }
  }
};

}  // namespace

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner, new BevelWidget) {
  static_cast<BevelWidget*>(Widget())->owner = this;
  InitDefaults(clBtnFace, true);
  TControl::SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape s) {
  shape_ = s;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
  style_ = s;
  Invalidate();
}

void TBevel::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  // Kept behind its siblings so the bevel stays under controls placed on it.
  SendToBack();
}

bool TBevel::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  // Shape is written only when not bsBox, and Style only when not bsLowered.
  if (n == "Shape") return shape_ != bsBox;
  if (n == "Style") return style_ != bsLowered;
  return TGraphicControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner)
    : TWinControl(owner, new QGroupBox), items_(std::make_unique<TStringList>()) {
  InitDefaults(clBtnFace, true);
  group_ = new QButtonGroup(Box());
  // Every change to the item list recreates the buttons through Rebuild.
  items_->OnChange = [this] { Rebuild(); };
  TControl::SetBounds(0, 0, 185, 105);
  ApplyFocusPolicy();
}

// Detaches the list callback so no change notification reaches Rebuild once destruction has begun.
TRadioGroup::~TRadioGroup() { items_->OnChange = nullptr; }

void TRadioGroup::SetCaption(const QString& c) {
  caption_ = c;
  Box()->setTitle(c);
}

void TRadioGroup::SetColumns(int n) {
  columns_ = std::clamp(n, 1, 16);
  Arrange();
}

void TRadioGroup::SetItemIndex(int index) {
  item_index_ = index < -1 ? -1 : index;
  // While Loading is true, an index past the current buttons is kept, because Rebuild applies it
  // once the items arrive; otherwise it becomes -1.
  if (!Loading() && item_index_ >= static_cast<int>(buttons_.size())) item_index_ = -1;
  ShowItemIndex();
}

void TRadioGroup::ShowItemIndex() {
  // Exclusivity is lifted while the states are set because an exclusive QButtonGroup will not let
  // its checked button be unchecked, which an index of -1 needs.
  group_->setExclusive(false);
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == item_index_);
  group_->setExclusive(true);
}

QRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

void TRadioGroup::Rebuild() {
  for (QRadioButton* b : buttons_) delete b;
  buttons_.clear();
  for (int i = 0; i < items_->Count(); ++i) {
    auto* b = new QRadioButton(items_->Get(i), Box());
    group_->addButton(b, i);
    QObject::connect(b, &QRadioButton::clicked, this, [this, i] {
      // Clicking the button that is already selected fires no Click.
      if (item_index_ == i) return;
      item_index_ = i;
      CallHandler([this] { Click(); });
    });
    b->show();
    buttons_.push_back(b);
  }
  ShowItemIndex();
  Arrange();
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  Arrange();
}

void TRadioGroup::Arrange() {
  if (buttons_.empty()) return;
  const int n = static_cast<int>(buttons_.size());
  // Buttons fill columns top to bottom: 5 items in 2 columns give 3 rows, and item 3 lands in
  // column 1, row 0.
  const int rows = (n + columns_ - 1) / columns_;
  const int top = Box()->fontMetrics().height() + 2;
  const int inner_w = std::max(0, Width() - 16);
  const int inner_h = std::max(0, Height() - top - 4);
  const int col_w = inner_w / columns_;
  const int row_h = rows ? inner_h / rows : 0;
  for (int i = 0; i < n; ++i) {
    const int col = i / rows, row = i % rows;
    buttons_[static_cast<size_t>(i)]->setGeometry(8 + col * col_w, top + row * row_h, col_w,
                                                  std::max(row_h, 1));
  }
}

bool TRadioGroup::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Columns") return columns_ != 1;
  if (n == "ItemIndex") return item_index_ != -1;
  return TWinControl::IsStoredProperty(p);
}
