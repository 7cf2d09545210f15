// Small components that exercise every kind of stored value.
#pragma once

#include <QByteArray>

#include "rtl/classes.h"
#include "rtl/sysutils.h"

// A persistent value object with a string, an int and a flag set; TTestControl holds one by value
// and exposes it only through a read-only Font property, so stored values go into this existing
// object.
class TTestFont : public TPersistent {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER name)
  Q_PROPERTY(int Height MEMBER height)

 public:
  // The enumerators are single bits so they combine inside TFontStyles; for example, fsBold |
  // fsUnderline holds 1 + 4 = 5.
  enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
  Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
  Q_FLAG(TFontStyles)

 private:
  // (moc cannot use MEMBER for a set)
  Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

 public:
  TFontStyles Style() const { return style; }
  void SetStyle(TFontStyles s) { style = s; }
  // A fresh font starts with a name and a height already set, while style starts empty.
  QString name = QStringLiteral("MS Sans Serif");
  int height = -11;
  // A default-constructed QFlags holds no bits, so a new font has no style flags.
  TFontStyles style;
};

// Item type of the control's Columns collection: the factory lambda in TTestControl creates each
// new item as one of these.
class TTestColumn : public TCollectionItem {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption)
  Q_PROPERTY(int Width MEMBER width)
 public:
  QString caption;
  int width = 64;
};

class TTestControl : public TComponent {
  Q_OBJECT
 public:
  enum TAlign : quint8 { alNone, alTop, alBottom, alClient };
  Q_ENUM(TAlign)

 private:
  // One property for each kind of value: integer, double, string, bool, enum, owned sub-object,
  // string list, collection, component reference, byte array and event, plus Secret and Count,
  // which are marked STORED false.
  Q_PROPERTY(int Left MEMBER left)
  Q_PROPERTY(double Ratio MEMBER ratio)
  Q_PROPERTY(QString Caption MEMBER caption)
  Q_PROPERTY(bool Enabled MEMBER enabled)
  Q_PROPERTY(TAlign Align MEMBER align)
  Q_PROPERTY(TTestFont* Font READ Font)
  Q_PROPERTY(TStrings* Lines READ Lines WRITE SetLines)
  Q_PROPERTY(TCollection* Columns READ Columns)
  Q_PROPERTY(TTestControl* Buddy MEMBER buddy)
  Q_PROPERTY(QByteArray Data MEMBER data)
  Q_PROPERTY(QString Secret MEMBER secret STORED false)
  Q_PROPERTY(TNotifyEvent OnClick MEMBER on_click)
  Q_PROPERTY(int Count READ Count WRITE SetCount STORED false)

 public:
  explicit TTestControl(TComponent* owner) : TComponent(owner) {}

  TTestFont* Font() { return &font_; }
  // Count always reads 0, and SetCount keeps nothing; its only effect is to throw EConvertError
  // for a negative n, so a setter can fail with an exception.
  int Count() const { return 0; }
  void SetCount(int n) {
    if (n < 0) throw EConvertError(QStringLiteral("negative count"));
  }
  TStrings* Lines() { return &lines_; }
  // SetLines copies the incoming list's content into the embedded lines_ with Assign; Lines always
  // hands back that same embedded object.
  void SetLines(TStrings* l) { lines_.Assign(l); }
  TCollection* Columns() { return &columns_; }

  TComponent* GetParentComponent() const override { return parent; }
  // Only null or a TTestControl may become the parent; any other component raises EReadError
  // naming its class, and the throw comes before the assignment, so parent keeps its old value.
  void SetParentComponent(TComponent* p) override {
    if (p && !qobject_cast<TTestControl*>(p))
      throw EReadError(QStringLiteral("%1 cannot hold controls").arg(p->ClassName()));
    parent = p;
  }
  // Caption is stored when not empty, Enabled when off (its default is on).
  bool IsStoredProperty(const QMetaProperty& p) const override {
    const QByteArray n = p.name();
    if (n == "Caption") return !caption.isEmpty();
    if (n == "Enabled") return !enabled;
    // The remaining rules store a property only when it differs from the member's initial value:
    // Ratio when nonzero, Align when not alNone, Columns when it has items, and Data when
    // non-empty; any other name goes to the base class.
    if (n == "Ratio") return ratio != 0;
    if (n == "Align") return align != alNone;
    if (n == "Columns") return columns_.Count() > 0;
    if (n == "Data") return !data.isEmpty();
    return TComponent::IsStoredProperty(p);
  }

  int left = 0;
  double ratio = 0;
  QString caption;
  bool enabled = true;
  TAlign align = alNone;
  TTestControl* buddy = nullptr;
  QByteArray data;
  QString secret;
  TNotifyEvent on_click;
  TComponent* parent = nullptr;
  // loaded counts calls to Loaded; load_log is null unless a test sets it, and then each Loaded
  // call appends one entry.
  int loaded = 0;
  QStringList* load_log = nullptr;

 protected:
  void Loaded() override {
    ++loaded;
    // A control named Button1 whose buddy is Panel1 logs "Button1->Panel1"; with no buddy it logs
    // just "Button1".
    if (load_log) *load_log << Name() + (buddy ? "->" + buddy->Name() : QString());
  }
  void Notification(TComponent* c) override { DropReference(buddy, c); }

 private:
  TTestFont font_;
  TStringList lines_;
  // The collection's factory makes every new item a TTestColumn.
  TCollection columns_{[] { return new TTestColumn; }};
};

// Button1 and Panel1 are STORED false, so they are never written as properties of the form itself.
class TTestForm : public TTestControl {
  Q_OBJECT
  Q_PROPERTY(TTestControl* Button1 MEMBER Button1 STORED false)
  Q_PROPERTY(TTestControl* Panel1 MEMBER Panel1 STORED false)
 public:
  explicit TTestForm(TComponent* owner) : TTestControl(owner) {}
  TTestControl* Button1 = nullptr;
  TTestControl* Panel1 = nullptr;
  int clicks = 0;
  QObject* last_sender = nullptr;

  // Q_INVOKABLE makes this callable by name through the meta-object system; each call increments
  // clicks and records the sender.
  Q_INVOKABLE void Button1Click(TObject* Sender) {
    ++clicks;
    last_sender = Sender;
  }
  // The parameter is an int instead of the TObject* that Button1Click takes, so the two methods
  // have different signatures.
  Q_INVOKABLE void WrongShape(int n) { (void)n; }
};

// Adds nothing of its own; it exists as a distinct class derived from TTestForm.
class TTestFormChild : public TTestForm {
  Q_OBJECT
 public:
  explicit TTestFormChild(TComponent* owner) : TTestForm(owner) {}
};
