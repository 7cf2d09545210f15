/*
 * Keeps one process-wide handler in a function-local static. HandleUnhandledException passes each
 * error to that handler when one is set. Otherwise it rethrows the error to print its class name
 * and message, or `what()`, to stderr.
 */
#include <cstdio>

#include "rtl/sysutils.h"

namespace {
TUnhandledExceptionHandler& Handler() {
  static TUnhandledExceptionHandler handler;
  return handler;
}
}  // namespace

void SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler) { Handler() = std::move(handler); }

void HandleUnhandledException(std::exception_ptr error) {
  if (Handler()) {
    Handler()(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(e.ClassName()), qUtf8Printable(e.Message()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception\n");
  }
}
