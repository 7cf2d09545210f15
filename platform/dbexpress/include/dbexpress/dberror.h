// The error every database component raises.
#pragma once

#include "rtl/sysutils.h"

RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);
