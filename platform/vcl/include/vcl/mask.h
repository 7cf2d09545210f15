// TMaskEdit: an edit whose input follows an edit mask.
//
// Mask characters: 0 a required digit, 9 an optional digit, # an optional digit or sign, L a
// required letter, l an optional letter, A a required letter or digit, a an optional one, C any
// required character, c any optional character, > upper case from here, < lower case, <> no case
// change, \ the next character literally, _ a blank; anything else is a literal. Two optional
// fields follow, separated by ';': whether literals are part of Text ("1", the default, or "0") and
// the character shown in unfilled positions ("_" by default): "999999;1;_".
//
// Text is what was typed: positions left unfilled are not part of it, so with "999999" typing 5000
// gives "5000".
#pragma once

#include <vector>

#include "vcl/stdctrls.h"

// An edit mask taken apart: the Qt input mask that implements it, and for each position of the
// text whether it is a literal.
struct TEditMaskInfo {
  QString qt_mask;            // without the blank field
  std::vector<bool> literal;  // one per character of the displayed text
  bool save_literals = true;
  QChar blank = QLatin1Char('_');
};
TEditMaskInfo ParseEditMask(const QString& mask);

class TMaskEdit : public TCustomEdit {
  Q_OBJECT
  Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)

 public:
  explicit TMaskEdit(TComponent* owner);

  QString EditMask() const { return mask_; }
  void SetEditMask(const QString& mask);
  // Without a mask, the edit's text.
  QString Text() const override;
  void SetText(const QString& t) override;
  // The text as shown, blanks included.
  QString EditText() const { return Edit()->displayText(); }

  bool IsStoredProperty(const QMetaProperty& property) const override;

 private:
  QString mask_;
  TEditMaskInfo info_;
};
