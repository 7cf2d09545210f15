// The exceptions of the data-set layer.
//
// DatabaseError builds the message the programs show: "<name>: <text>" when the component that
// raised it has a name, the bare text otherwise.
#pragma once

#include <QString>

#include "rtl/sysutils.h"

class TComponent;

RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);
// Errors of the client dataset and its provider.
RTL_DECLARE_EXCEPTION(EDBClient, EDatabaseError);

// Raises EDatabaseError with `text`, prefixed with the component's name when it has one.
[[noreturn]] void DatabaseError(const QString& text, const TComponent* component = nullptr);
// The message DatabaseError would raise, for subclasses that raise their own exception class.
QString DatabaseErrorText(const QString& text, const TComponent* component);
