// Date-time pickers and tab controls.
#pragma once

#include <QDateTimeEdit>
#include <QTabBar>

#include "vcl/controls.h"

// Holds a TDateTime. With Kind dtkTime it shows and edits the time part, with dtkDate the date.
class TDateTimePicker : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(Vcl::TDateTimeKind Kind READ Kind WRITE SetKind)
  Q_PROPERTY(double Date READ Date WRITE SetDate)
  Q_PROPERTY(double Time READ Time WRITE SetTime)

 public:
  explicit TDateTimePicker(TComponent* owner);
  QDateTimeEdit* Editor() const { return static_cast<QDateTimeEdit*>(Widget()); }

  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind k);
  // The whole value: days since 1899-12-30 and the fraction of the day.
  TDateTime DateTime() const { return value_; }
  void SetDateTime(TDateTime v);
  // The date part (whole days). Setting it keeps the time part.
  TDateTime Date() const;
  void SetDate(TDateTime d);
  // The time part, to the millisecond. Setting it replaces only the time part (the date part of
  // `t` is ignored); a negative `t` stands for its magnitude's time of day.
  TDateTime Time() const;
  void SetTime(TDateTime t);

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  void ShowValue();
  TDateTimeKind kind_ = dtkDate;
  TDateTime value_ = 0;
  bool showing_ = false;
};

// A panel with tabs along its top (none when Tabs is empty); controls placed on it sit below them.
class TTabControl : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(TStrings* Tabs READ Tabs WRITE SetTabs)
  Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex)

 public:
  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;

  TStrings* Tabs() const { return tabs_.get(); }
  void SetTabs(TStrings* t) { tabs_->Assign(t); }
  int TabIndex() const { return tab_index_; }
  void SetTabIndex(int i);
  QRect ClientRect() const override;
  void SetBounds(int left, int top, int width, int height) override;

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  void RebuildTabs();
  std::unique_ptr<TStringList> tabs_;
  QTabBar* bar_ = nullptr;
  int tab_index_ = -1;
};
