/*
 * Keeps each thread's last failure, a code and a text, in thread-local storage and maps the
 * engine's Status codes onto the PD_* codes. Guard in capi_error.h sends every outcome through
 * Report, which clears on success, or through Fail, which records the failure.
 */
#include "capi_error.h"

namespace pendrel::capi {
namespace {
// initial-exec: every call touches t_code, and the general TLS model costs a call each time.
__attribute__((tls_model("initial-exec"))) thread_local std::string t_error;
__attribute__((tls_model("initial-exec"))) thread_local int t_code = PD_OK;
}  // namespace

int CodeOf(pendrel::Code code) {
  switch (code) {
    case Code::kOk: return PD_OK;
    case Code::kIo: return PD_ERR_IO;
    case Code::kCorruption: return PD_ERR_CORRUPTION;
    case Code::kInvalidInput: return PD_ERR_INVALID;
    case Code::kNotFound: return PD_ERR_NOT_FOUND;
    case Code::kNotSupported: return PD_ERR_NOT_SUPPORTED;
    case Code::kInternal: return PD_ERR_INTERNAL;
  }
  return PD_ERR_INTERNAL;
}

int Report(const pendrel::Status& st) {
  if (st.ok()) {
    // Clearing only when a failure was recorded keeps a run of successful calls from touching the
    // string.
    if (t_code != PD_OK) {
      t_code = PD_OK;
      t_error.clear();
    }
    return PD_OK;
  }
  return Fail(CodeOf(st.code()), st.message());
}

int Fail(int code, const std::string& text) {
  try {
    t_error = text;
  } catch (...) {
    t_error.clear();
  }
  t_code = code;
  return code;
}

}  // namespace pendrel::capi

extern "C" {
PD_API const char* pd_last_error(void) { return pendrel::capi::t_error.c_str(); }
PD_API int pd_last_error_code(void) { return pendrel::capi::t_code; }
}
