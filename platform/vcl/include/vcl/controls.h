// Controls over Qt Widgets.
//
// A control is a component with a Qt widget. Its Parent is the windowed control that shows it
// (SetParent re-parents the widget); its Owner is who frees it. A windowed control frees its child
// controls when it goes, whoever owns them. Left, Top, Width and Height are pixels in the parent's
// client area.
//
// Events raised by user input (a click, a key, closing a window) reach handlers through
// CallHandler: an exception that leaves a handler is passed to HandleUnhandledException and the
// program goes on. Calling Click() from code lets the exception pass to the caller.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "rtl/classes.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vcl/vcltypes.h"

// Runs `f`, handing any exception to HandleUnhandledException. For the places where Qt calls us.
template <class F>
void CallHandler(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    HandleUnhandledException(std::current_exception());
  }
}

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(Vcl::TAlign Align READ Align WRITE SetAlign)
  Q_PROPERTY(Vcl::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
  Q_PROPERTY(Vcl::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
  Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

 public:
  // `widget` becomes the control's own; it is deleted with the control.
  TControl(TComponent* owner, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return widget_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  virtual void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  virtual void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  virtual void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const { return ClientRect().width(); }
  int ClientHeight() const { return ClientRect().height(); }
  virtual QRect ClientRect() const { return QRect(0, 0, width_, height_); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TBiDiMode BiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(TBiDiMode m);
  bool ParentBiDiMode() const { return parent_bidi_mode_; }
  void SetParentBiDiMode(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool v);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* f) { font_->Assign(f); }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool v);
  QString Hint() const { return hint_; }
  virtual void SetHint(const QString& h);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool v) { parent_show_hint_ = v; }
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // The caption (buttons, labels, forms) or text (edits) of the control. Only the classes that show
  // one publish it.
  virtual QString Caption() const { return caption_; }
  virtual void SetCaption(const QString& c);

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  TComponent* GetParentComponent() const override;
  // Only a windowed control can hold controls; anything else raises EReadError.
  void SetParentComponent(TComponent* parent) override;

  TNotifyEvent OnClick() const { return on_click_; }
  void SetOnClick(const TNotifyEvent& e) { on_click_ = e; }
  // Raises OnClick. Exceptions of the handler pass to the caller.
  virtual void Click();

  // Asks for a repaint.
  virtual void Invalidate();
  void Repaint() { Invalidate(); }
  void BringToFront();
  void SendToBack();

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  void Loaded() override;
  // The class's own defaults, which the writer does not store: its colour, whether it follows its
  // parent's colour and font. Subclass constructors call this once.
  void InitDefaults(TColor color, bool parent_color, bool parent_font = true);
  void ApplyHint();
  bool EffectiveShowHint() const;
  // Applies font, colour and reading order to the widget; subclasses add their own parts.
  virtual void ApplyFont();
  virtual void ApplyColor();
  virtual void ApplyBiDiMode();
  void ParentFontChanged();
  void ParentColorChanged();
  void ParentBiDiModeChanged();
  // Puts the widget where Left, Top, Width and Height say.
  virtual void UpdateGeometry();
  QString caption_;

 private:
  friend class TWinControl;

  QPointer<QWidget> widget_;
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TBiDiMode bidi_mode_ = bdLeftToRight;
  bool parent_bidi_mode_ = true;
  TColor color_ = clBtnFace;
  TColor default_color_ = clBtnFace;
  bool parent_color_ = true;
  bool default_parent_color_ = true;
  bool default_parent_font_ = true;
  bool enabled_ = true;
  std::unique_ptr<TFont> font_;
  bool parent_font_ = true;
  bool applying_parent_font_ = false;
  QString hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  bool visible_ = true;
  TNotifyEvent on_click_;
};

// A control drawn on its parent's surface that takes no input (TBevel).
class TGraphicControl : public TControl {
  Q_OBJECT
 public:
  TGraphicControl(TComponent* owner, QWidget* widget);
};

class TWinControl : public TControl {
  Q_OBJECT
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

 public:
  TWinControl(TComponent* owner, QWidget* widget);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

  // The position among the parent's windowed controls in the Tab key's order, from 0. Setting it
  // moves the control there and shifts the others; out-of-range values put it last.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool v);
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  // Lays out the children that have an Align other than alNone.
  void AlignControls();

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  void Loaded() override;
  // Whether a control of this class takes the focus at all (labels do not).
  virtual bool AcceptsFocus() const { return true; }
  void ApplyFont() override;
  void ApplyColor() override;
  void ApplyBiDiMode() override;
  void ApplyFocusPolicy();
  // The tab chain of the form holding this control is rebuilt.
  void TabOrderChanged();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TControl;
  friend class TCustomForm;
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  void CollectTabChain(std::vector<TWinControl*>& out) const;

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tab_list_;
  bool tab_stop_ = true;

 protected:
  bool default_tab_stop_ = true;

 private:
  int pending_tab_order_ = -1;
  bool aligning_ = false;
};

// The form that holds `control` (itself when it is one), or nullptr.
TCustomForm* GetParentForm(const TControl* control);
