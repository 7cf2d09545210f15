// Bevels and radio groups.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <vector>

#include "vcl/controls.h"

// A non-windowed control whose look is set by Shape and Style, which default to bsBox and
// bsLowered.
class TBevel : public TGraphicControl {
  Q_OBJECT
  Q_PROPERTY(Vcl::TBevelShape Shape READ Shape WRITE SetShape)
  Q_PROPERTY(Vcl::TBevelStyle Style READ Style WRITE SetStyle)

 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape s);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle s);
  // Bevels lie under the windowed controls of their parent.
  void SetParent(TWinControl* parent) override;

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// A windowed control whose radio buttons are listed in `buttons_`, one per line of Items as far as
// Button(index) suggests. ItemIndex holds the checked one.
class TRadioGroup : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(TStrings* Items READ Items WRITE SetItems)

 public:
  explicit TRadioGroup(TComponent* owner);
  ~TRadioGroup() override;
  QGroupBox* Box() const { return static_cast<QGroupBox*>(Widget()); }

  void SetCaption(const QString& c) override;
  int Columns() const { return columns_; }
  void SetColumns(int n);
  // The checked item, -1 for none.
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);
  TStrings* Items() const { return items_.get(); }
  // Copies the lines with Assign; the control keeps its own list rather than taking `items`.
  void SetItems(TStrings* items) { items_->Assign(items); }
  // The radio button of item `index` (for tests and drawing), or nullptr.
  QRadioButton* Button(int index) const;

  bool IsStoredProperty(const QMetaProperty& property) const override;
  void SetBounds(int left, int top, int width, int height) override;

 private:
  void Rebuild();
  void Arrange();
  void ShowItemIndex();

  // The control owns the item list, and Items() hands out a pointer to it.
  std::unique_ptr<TStringList> items_;
  std::vector<QRadioButton*> buttons_;
  QButtonGroup* group_ = nullptr;
  int columns_ = 1;
  // -1 means no item is checked.
  int item_index_ = -1;
};
