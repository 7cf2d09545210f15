// The parameter list of a TSQLConnection: a string list whose stored form never holds a password.
#pragma once

#include "rtl/strings.h"

class TConnectionParams : public TStringList {
  Q_OBJECT
 public:
  TConnectionParams() = default;
  // Writes the lines as TStringList does, with the value of a Password line left empty.
  void DefineProperties(TFiler* filer) override;
};
