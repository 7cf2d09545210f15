// The stack of an exception is gone by the time the event loop catches it, so the throw site is
// recorded when it happens: this library puts its own __cxa_throw in front of the C++ runtime's,
// records the stack into a per-thread slot together with the thrown object, and passes the throw on.
// A rethrow (`throw;`) does not pass through __cxa_throw, so it keeps the original site.
// (This file must not see <cxxabi.h>, which declares the runtime's __cxa_throw.)
#include <cstdlib>
#include <typeinfo>

#include "call_stack.h"

// Referenced from EnableThrowStacks, so that a program linking the library always gets this file,
// even when another library before the C++ runtime (a sanitizer's, say) also defines __cxa_throw.
void crash::LinkThrowHook() {}

extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  crash::RecordThrow(object);
  crash::CxaThrow real = crash::RealThrow();
  if (real == nullptr) std::abort();
  real(object, type, destroy);
  __builtin_unreachable();
}
