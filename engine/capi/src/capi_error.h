// What every entry point of the C interface shares: the thread's last error and the guard that turns
// a Status or an escaping exception into a status code.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "capi/table.h"
#include "common/status.h"

namespace pendrel::capi {

int CodeOf(pendrel::Code code);
// Records st as the thread's last error (or clears it when ok) and returns its code.
int Report(const pendrel::Status& st);
int Fail(int code, const std::string& text);

// Runs f (returning a Status) with every exception caught.
template <typename F>
int Guard(F&& f) noexcept {
  try {
    return Report(f());
  } catch (const std::bad_alloc&) {
    return Fail(PD_ERR_INTERNAL, "out of memory");
  } catch (const std::exception& e) {
    return Fail(PD_ERR_INTERNAL, std::string("internal error: ") + e.what());
  } catch (...) {
    return Fail(PD_ERR_INTERNAL, "internal error");
  }
}

}  // namespace pendrel::capi
