// Buttons, edits, memos and static texts.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "vcl/controls.h"

class QShortcut;

class TButton : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

 public:
  explicit TButton(TComponent* owner);
  ~TButton() override;

  QPushButton* Button() const { return static_cast<QPushButton*>(Widget()); }
  // An '&' marks the accelerator letter (Alt+letter presses the button); "&&" shows one '&'.
  void SetCaption(const QString& c) override;
  bool Cancel() const { return cancel_; }
  // The cancel button of its form answers the Escape key.
  void SetCancel(bool v);
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult r) { modal_result_ = r; }
  // Gives the form the button's ModalResult (when not mrNone), then raises OnClick.
  void Click() override;

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  // For subclasses that draw the button themselves.
  TButton(TComponent* owner, QPushButton* widget);

 private:
  void Connect();
  bool cancel_ = false;
  TModalResult modal_result_ = mrNone;
  QShortcut* escape_ = nullptr;
};

class TCustomEdit : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(Vcl::TEditCharCase CharCase READ CharCase WRITE SetCharCase)

 public:
  explicit TCustomEdit(TComponent* owner);
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }

  virtual QString Text() const;
  virtual void SetText(const QString& t);
  // 0: no limit.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int n);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  TEditCharCase CharCase() const { return char_case_; }
  // Typed and set text is turned to upper or lower case.
  void SetCharCase(TEditCharCase c);

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  int max_length_ = 0;
  TEditCharCase char_case_ = ecNormal;
};

class TEdit : public TCustomEdit {
  Q_OBJECT
 public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

class TMemo;

// The lines of a memo, kept in the memo's document: one block a line.
class TMemoStrings : public TStrings {
  Q_OBJECT
 public:
  explicit TMemoStrings(QPlainTextEdit* edit) : edit_(edit) {}
  int Count() const override;
  QString Get(int index) const override;
  void Put(int index, const QString& s) override;
  void Insert(int index, const QString& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  QPlainTextEdit* edit_;
  bool one_empty_line_ = false;  // an empty document holding one empty line
};

class TMemo : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(TStrings* Lines READ Lines WRITE SetLines)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(Vcl::TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  QPlainTextEdit* Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

  TStrings* Lines() const { return lines_.get(); }
  void SetLines(TStrings* lines) { lines_->Assign(lines); }
  QString Text() const { return lines_->Text(); }
  void SetText(const QString& t) { lines_->SetText(t); }
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle s);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool v);
  void Clear() { lines_->Clear(); }

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  std::unique_ptr<TMemoStrings> lines_;
  TScrollStyle scroll_bars_ = ssNone;
  bool word_wrap_ = true;
};

class TStaticText : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(Vcl::TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(Vcl::TStaticBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)

 public:
  explicit TStaticText(TComponent* owner);
  QLabel* Label() const { return static_cast<QLabel*>(Widget()); }

  void SetCaption(const QString& c) override;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // The control takes the size of its text (after loading, and on each caption or font change).
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v);
  TStaticBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TStaticBorderStyle s);
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool v);

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  bool AcceptsFocus() const override { return false; }
  void Loaded() override;
  void ApplyFont() override;

 private:
  void UpdateLabel();
  void AdjustSize();
  TAlignment alignment_ = taLeftJustify;
  bool auto_size_ = true;
  TStaticBorderStyle border_style_ = sbsNone;
  bool show_accel_char_ = true;
};

// The caption without accelerator marks: "&Fechar" -> "Fechar", "a&&b" -> "a&b".
QString StripAccelChars(const QString& caption);
