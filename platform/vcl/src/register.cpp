// The classes of the control layer, known to stored descriptions by name.
#include "rtl/classes.h"
#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/stdctrls.h"

namespace {
const bool registered = [] {
  RegisterEventType<TCloseEvent>();
  RegisterClasses<TButton, TBitBtn, TEdit, TMaskEdit, TMemo, TStaticText, TBevel, TRadioGroup,
                  TDateTimePicker, TTabControl>();
  return true;
}();
}  // namespace
