/*
 * TDateTimePicker keeps a TDateTime (days since 1899-12-30, with the fraction as the time of day)
 * and shows either its date or its time in a QDateTimeEdit. An edit by the user replaces only the
 * part shown. TTabControl is a framed panel with a QTabBar along its top. The bar is rebuilt from
 * the Tabs string list whenever that list changes, and the client rectangle leaves the bar out, so
 * aligned children sit below it.
 */
#include "vcl/comctrls.h"

#include <QFrame>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

// The whole days are taken with floor and the fraction is turned into milliseconds. For example,
// 2.5 gives 1900-01-01 12:00, and -0.25 gives 1899-12-29 18:00.
QDateTime ToQDateTime(TDateTime v) {
  static const QDate epoch(1899, 12, 30);
  const double days = std::floor(v);
  const auto ms = static_cast<qint64>(std::llround((v - days) * kMsPerDay));
  return QDateTime(epoch.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

// The inverse of ToQDateTime, with millisecond precision.
TDateTime FromQDateTime(const QDateTime& dt) {
  static const QDate epoch(1899, 12, 30);
  return static_cast<double>(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / kMsPerDay;
}

// The time of day of `t` in whole milliseconds (0 .. 86399999).
qint64 TimeMs(TDateTime t) {
  // The fraction is measured from zero, so -1.25 gives a quarter day (6:00). The modulo turns a
  // fraction that rounds up to a full day into 0.
  const double frac = std::fabs(t - std::trunc(t));
  return std::llround(frac * kMsPerDay) % 86400000LL;
}

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner, new QDateTimeEdit) {
  InitDefaults(clWindow, false);
  TControl::SetBounds(0, 0, 186, 21);
  value_ = Now();
  SetKind(dtkDate);
  QObject::connect(Editor(), &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
    // ShowValue raises this signal too; showing_ keeps that echo from rewriting value_.
    if (showing_) return;
    // The user edited the shown part; the other part stays.
    const TDateTime edited = FromQDateTime(dt);
    // Example: with dtkTime and value 45000.25, editing the clock to 18:00 gives Date() + 0.75, so
    // the date 45000 is kept.
    if (kind_ == dtkTime)
      value_ = Date() + (edited - std::floor(edited));
    else
      value_ = std::floor(edited) + Time();
  });
  ApplyFocusPolicy();
}

void TDateTimePicker::SetKind(TDateTimeKind k) {
  kind_ = k;
  Editor()->setDisplayFormat(k == dtkTime ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
  ShowValue();
}

void TDateTimePicker::SetDateTime(TDateTime v) {
  value_ = v;
  ShowValue();
}

TDateTime TDateTimePicker::Date() const { return std::trunc(value_); }

void TDateTimePicker::SetDate(TDateTime d) {
  value_ = std::trunc(d) + Time();
  ShowValue();
}

TDateTime TDateTimePicker::Time() const { return TimeMs(value_) / kMsPerDay; }

void TDateTimePicker::SetTime(TDateTime t) {
  value_ = Date() + TimeMs(t) / kMsPerDay;
  ShowValue();
}

// showing_ is set only around the editor update that the change handler has to ignore.
void TDateTimePicker::ShowValue() {
  showing_ = true;
  Editor()->setDateTime(ToQDateTime(value_));
  showing_ = false;
}

bool TDateTimePicker::IsStoredProperty(const QMetaProperty& p) const {
  if (QByteArray(p.name()) == "Kind") return kind_ != dtkDate;
  return TWinControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TTabControl::TTabControl(TComponent* owner)
    : TWinControl(owner, new QFrame), tabs_(std::make_unique<TStringList>()) {
  InitDefaults(clBtnFace, true);
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  bar_ = new QTabBar(frame);
  bar_->hide();
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int i) { tab_index_ = i; });
  // Any change to the tab strings rebuilds the bar.
  tabs_->OnChange = [this] { RebuildTabs(); };
  TControl::SetBounds(0, 0, 289, 193);
  default_tab_stop_ = true;
}

// The handler is detached before tabs_ is destroyed, so the list can no longer call RebuildTabs on
// this object.
TTabControl::~TTabControl() { tabs_->OnChange = nullptr; }

// Every string is added again as a tab. The bar shows only when there is at least one tab, and
// AlignControls runs because ClientRect depends on whether the bar has tabs.
void TTabControl::RebuildTabs() {
  while (bar_->count() > 0) bar_->removeTab(0);
  for (int i = 0; i < tabs_->Count(); ++i) bar_->addTab(tabs_->Get(i));
  bar_->setVisible(tabs_->Count() > 0);
  if (tab_index_ >= 0 && tab_index_ < bar_->count()) bar_->setCurrentIndex(tab_index_);
  // tab_index_ ends as the bar's current tab, or -1 when there are no tabs.
  tab_index_ = bar_->count() > 0 ? bar_->currentIndex() : -1;
  AlignControls();
}

// An index that is out of range is kept but not shown, for example a TabIndex set before the tabs
// exist.
void TTabControl::SetTabIndex(int i) {
  tab_index_ = i;
  if (i >= 0 && i < bar_->count()) bar_->setCurrentIndex(i);
}

// The client rectangle is inset 4 pixels on each side, below the bar when it has tabs. The default
// 289x193 with no tabs gives (4, 4, 281, 185).
QRect TTabControl::ClientRect() const {
  const int top = bar_ && bar_->count() > 0 ? bar_->sizeHint().height() : 0;
  return QRect(4, top + 4, std::max(0, Width() - 8), std::max(0, Height() - top - 8));
}

void TTabControl::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  if (bar_) bar_->setGeometry(0, 0, width, bar_->sizeHint().height());
}

bool TTabControl::IsStoredProperty(const QMetaProperty& p) const {
  if (QByteArray(p.name()) == "TabIndex") return tab_index_ != -1;
  return TWinControl::IsStoredProperty(p);
}
