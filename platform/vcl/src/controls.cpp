/*
 * TControl wraps a QWidget and passes its bounds, colour, font, bidi mode, hint and visibility on
 * to that widget. TWinControl also holds child controls, places them by Align and keeps their tab
 * order. Inherited values flow down: an Apply step on a window control calls each child's
 * Parent…Changed, and the child copies the parent's value only while its Parent flag is set.
 * Setting the value directly clears that flag. SetParent links a control in, and IsStoredProperty
 * skips values that are defaults or inherited.
 */
#include "vcl/controls.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "vcl/forms.h"

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget), font_(std::make_unique<TFont>()) {
  // The starting size is the size the widget was created with.
  width_ = widget_->width();
  height_ = widget_->height();
  // A font change made on the control ends font inheritance. A change made by ParentFontChanged,
  // marked by applying_parent_font_, keeps it.
  font_->OnChange = [this] {
    if (!applying_parent_font_) parent_font_ = false;
    ApplyFont();
  };
  // Widgets start hidden; SetParent later shows one according to visible_.
  widget_->hide();
  ApplyFont();
}

TControl::~TControl() {
  // Leaving the parent's lists first means the parent's destructor loop cannot reach this control
  // again.
  if (parent_) parent_->RemoveControl(this);
  parent_ = nullptr;
  delete widget_.data();
}

// The defaults are recorded so IsStoredProperty can skip values equal to them.
void TControl::InitDefaults(TColor color, bool parent_color, bool parent_font) {
  color_ = default_color_ = color;
  parent_color_ = default_parent_color_ = parent_color;
  parent_font_ = default_parent_font_ = parent_font;
  ApplyColor();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  UpdateGeometry();
  // An aligned control makes its parent realign, which may replace the bounds just set. A window
  // control then realigns its own children.
  if (parent_ && align_ != alNone) parent_->AlignControls();
  if (auto* w = qobject_cast<TWinControl*>(this)) w->AlignControls();
}

void TControl::UpdateGeometry() {
  if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

void TControl::SetAlign(TAlign a) {
  align_ = a;
  if (parent_) parent_->AlignControls();
}

void TControl::SetBiDiMode(TBiDiMode m) {
  bidi_mode_ = m;
  parent_bidi_mode_ = false;
  ApplyBiDiMode();
}

void TControl::SetParentBiDiMode(bool v) {
  parent_bidi_mode_ = v;
  if (v) ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
  if (!parent_bidi_mode_ || !parent_) return;
  bidi_mode_ = parent_->bidi_mode_;
  ApplyBiDiMode();
}

void TControl::ApplyBiDiMode() {
  // Right-to-left reading applies where the desktop itself reads right to left, as on the
  // platform the programs come from; elsewhere the setting is kept and shows nothing.
  if (widget_ && QGuiApplication::isRightToLeft())
    widget_->setLayoutDirection(bidi_mode_ == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
}

void TControl::SetColor(TColor c) {
  color_ = c;
  parent_color_ = false;
  ApplyColor();
}

void TControl::SetParentColor(bool v) {
  parent_color_ = v;
  if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parent_color_ || !parent_) return;
  color_ = parent_->color_;
  ApplyColor();
}

void TControl::ApplyColor() {
  if (!widget_) return;
  QPalette pal = widget_->palette();
  const QColor c = ColorToQColor(color_);
  pal.setColor(QPalette::Window, c);
  // For clBtnFace the Base role, the background of text entry, keeps the style's colour.
  if (color_ != clBtnFace) pal.setColor(QPalette::Base, c);
  widget_->setPalette(pal);
}

void TControl::SetEnabled(bool v) {
  enabled_ = v;
  if (widget_) widget_->setEnabled(v);
}

void TControl::SetParentFont(bool v) {
  parent_font_ = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parent_font_ || !parent_) return;
  applying_parent_font_ = true;
  // Assign raises the font's OnChange, which runs ApplyFont; the flag keeps parent_font_ set
  // through it.
  font_->Assign(parent_->Font());
  applying_parent_font_ = false;
}

void TControl::ApplyFont() {
  if (!widget_) return;
  widget_->setFont(font_->ToQFont());
  QPalette pal = widget_->palette();
  const QColor c = ColorToQColor(font_->Color());
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  pal.setColor(QPalette::ButtonText, c);
  widget_->setPalette(pal);
}

void TControl::SetHint(const QString& h) {
  hint_ = h;
  ApplyHint();
}

void TControl::SetShowHint(bool v) {
  show_hint_ = v;
  parent_show_hint_ = false;
  ApplyHint();
}

// While ParentShowHint is set, the answer comes from the nearest ancestor that has its own
// setting.
bool TControl::EffectiveShowHint() const {
  if (parent_show_hint_ && parent_) return parent_->EffectiveShowHint();
  return show_hint_;
}

void TControl::ApplyHint() {
  if (widget_) widget_->setToolTip(EffectiveShowHint() ? hint_ : QString());
  // Children are refreshed too, since their inherited ShowHint may have changed.
  if (auto* w = qobject_cast<TWinControl*>(this))
    for (TControl* c : w->controls_) c->ApplyHint();
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  // A control without a parent stays hidden; SetParent applies visible_ later.
  if (widget_ && parent_) widget_->setVisible(v);
  if (parent_ && align_ != alNone) parent_->AlignControls();
}

void TControl::SetCaption(const QString& c) { caption_ = c; }

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (!widget_) return;
  // A newly parented control takes its place in the parent's lists, moves its widget and pulls in
  // the inherited font, colour, bidi mode and hint before it is shown.
  if (parent_) {
    parent_->InsertControl(this);
    widget_->setParent(parent_->Widget());
    UpdateGeometry();
    ParentFontChanged();
    ParentColorChanged();
    ParentBiDiModeChanged();
    ApplyHint();
    widget_->setVisible(visible_);
    if (align_ != alNone) parent_->AlignControls();
    // The arrival of a window control changes the form's tab chain.
    if (auto* w = qobject_cast<TWinControl*>(this)) w->TabOrderChanged();
  } else {
    widget_->hide();
    widget_->setParent(nullptr);
  }
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// Used while reading stored descriptions: a null parent is ignored, and a parent that is not a
// window control raises EReadError.
void TControl::SetParentComponent(TComponent* parent) {
  if (!parent) return;
  auto* w = qobject_cast<TWinControl*>(parent);
  if (!w) throw EReadError(QStringLiteral("%1 cannot hold the control %2").arg(parent->ClassName(), Name()));
  SetParent(w);
}

void TControl::Click() {
  if (on_click_) on_click_(this);
}

void TControl::Invalidate() {
  if (widget_) widget_->update();
}

void TControl::BringToFront() {
  if (widget_) widget_->raise();
}

void TControl::SendToBack() {
  if (widget_) widget_->lower();
}

void TControl::Loaded() {}

// Each property is written only when it differs from its default or is not inherited. TabOrder is
// handled in TWinControl.
bool TControl::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Align") return align_ != alNone;
  if (n == "BiDiMode" || n == "ParentBiDiMode") return !parent_bidi_mode_;
  if (n == "Color") return !parent_color_ && color_ != default_color_;
  if (n == "ParentColor") return parent_color_ != default_parent_color_;
  if (n == "Enabled") return !enabled_;
  if (n == "Font") return !parent_font_;
  if (n == "ParentFont") return parent_font_ != default_parent_font_;
  if (n == "Hint") return !hint_.isEmpty();
  if (n == "ShowHint" || n == "ParentShowHint") return !parent_show_hint_;
  if (n == "Visible") return !visible_;
  if (n == "Caption") return !caption_.isEmpty();
  return TComponent::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {
  // Graphic controls let mouse input pass to the widget below and never take focus.
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setFocusPolicy(Qt::NoFocus);
}

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

TWinControl::~TWinControl() {
  // Child controls go with their parent, whoever owns them.
  while (!controls_.empty()) delete controls_.back();
}

void TWinControl::InsertControl(TControl* c) {
  controls_.push_back(c);
  // Only window controls enter the tab list, and they are appended at its end.
  if (auto* w = qobject_cast<TWinControl*>(c)) tab_list_.push_back(w);
}

void TWinControl::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  auto it = std::find_if(tab_list_.begin(), tab_list_.end(),
                         [c](TWinControl* w) { return static_cast<TControl*>(w) == c; });
  if (it != tab_list_.end()) tab_list_.erase(it);
}

// An unparented control reports its pending order, or 0 if none is pending. A parented control
// missing from the list reports -1.
int TWinControl::TabOrder() const {
  if (!Parent()) return pending_tab_order_ < 0 ? 0 : pending_tab_order_;
  const auto& list = Parent()->tab_list_;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// While loading or unparented, the order is only remembered; the parent's Loaded sorts by it. For
// example, with [A, B, C], B.SetTabOrder(0) gives [B, A, C], and SetTabOrder(7) moves B to the
// end.
void TWinControl::SetTabOrder(int order) {
  if (Loading() || !Parent()) {
    pending_tab_order_ = order;
    return;
  }
  auto& list = Parent()->tab_list_;
  const auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  const auto pos =
      order < 0 || order >= static_cast<int>(list.size()) ? list.size() : static_cast<size_t>(order);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), this);
  TabOrderChanged();
}

void TWinControl::SetTabStop(bool v) {
  tab_stop_ = v;
  ApplyFocusPolicy();
  TabOrderChanged();
}

void TWinControl::ApplyFocusPolicy() {
  if (!Widget()) return;
  if (!AcceptsFocus())
    Widget()->setFocusPolicy(Qt::NoFocus);
  else
    Widget()->setFocusPolicy(tab_stop_ ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::CanFocus() const {
  // Any disabled or hidden control on the chain of ancestors rules out focus.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Enabled() || !c->Visible()) return false;
  return AcceptsFocus();
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
  Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

// The form rebuilds its focus chain, except while it is loading.
void TWinControl::TabOrderChanged() {
  TCustomForm* form = GetParentForm(this);
  if (form && !form->Loading()) form->UpdateTabChain();
}

// Depth first: each control, then its descendants, in tab-list order. Controls that cannot take
// focus are skipped, but their children are still visited.
void TWinControl::CollectTabChain(std::vector<TWinControl*>& out) const {
  for (TWinControl* w : tab_list_) {
    if (w->TabStop() && w->AcceptsFocus()) out.push_back(w);
    w->CollectTabChain(out);
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Children stored their TabOrder while being read; put them in that order.
  std::stable_sort(tab_list_.begin(), tab_list_.end(), [](const TWinControl* a, const TWinControl* b) {
    // Controls with no stored order (-1) sort last. The stable sort keeps insertion order among
    // equal values, and clearing the pending values afterwards makes TabOrder report list
    // positions.
    const int pa = a->pending_tab_order_ < 0 ? INT_MAX : a->pending_tab_order_;
    const int pb = b->pending_tab_order_ < 0 ? INT_MAX : b->pending_tab_order_;
    return pa < pb;
  });
  for (TWinControl* w : tab_list_) w->pending_tab_order_ = -1;
  AlignControls();
}

void TWinControl::AlignControls() {
  // Children's SetBounds call back into their parent's AlignControls; aligning_ stops that
  // re-entry.
  if (aligning_) return;
  aligning_ = true;
  QRect r = ClientRect();
  auto place = [&](TAlign which) {
    for (TControl* c : controls_) {
      if (c->Align() != which || !c->Visible()) continue;
      switch (which) {
        case alTop:
          c->SetBounds(r.left(), r.top(), r.width(), c->Height());
          r.setTop(r.top() + c->Height());
          break;
        case alBottom:
          // QRect's bottom is top + height - 1, hence the + 1.
          c->SetBounds(r.left(), r.bottom() + 1 - c->Height(), r.width(), c->Height());
          r.setBottom(r.bottom() - c->Height());
          break;
        case alLeft:
          c->SetBounds(r.left(), r.top(), c->Width(), r.height());
          r.setLeft(r.left() + c->Width());
          break;
        case alRight:
          c->SetBounds(r.right() + 1 - c->Width(), r.top(), c->Width(), r.height());
          r.setRight(r.right() - c->Width());
          break;
        case alClient:
          c->SetBounds(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
          break;
        default:
          break;
      }
    }
  };
  // All top controls are placed first, then bottom, left, right and client, each taking space from
  // what remains. Example: in a 200x100 client area, a top control of height 20 gets (0, 0, 200,
  // 20), and a client control then gets (0, 20, 200, 80).
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  aligning_ = false;
}

void TWinControl::ApplyFont() {
  TControl::ApplyFont();
  for (TControl* c : controls_) c->ParentFontChanged();
}

void TWinControl::ApplyColor() {
  TControl::ApplyColor();
  for (TControl* c : controls_) c->ParentColorChanged();
}

void TWinControl::ApplyBiDiMode() {
  TControl::ApplyBiDiMode();
  for (TControl* c : controls_) c->ParentBiDiModeChanged();
}

bool TWinControl::eventFilter(QObject* watched, QEvent* event) {
  return TControl::eventFilter(watched, event);
}

bool TWinControl::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "TabOrder") return true;
  if (n == "TabStop") return tab_stop_ != default_tab_stop_;
  return TControl::IsStoredProperty(p);
}

TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  // The topmost ancestor, or null when that ancestor is not a form.
  return qobject_cast<TCustomForm*>(const_cast<TControl*>(c));
}
