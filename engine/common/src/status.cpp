/*
 * Turns a Status into readable text: the code's name, then a colon and a space, then the message.
 */
#include "common/status.h"

namespace pendrel {

std::string_view CodeName(Code code) {
  switch (code) {
    case Code::kOk: return "ok";
    case Code::kIo: return "io";
    case Code::kCorruption: return "corruption";
    case Code::kInvalidInput: return "invalid input";
    case Code::kNotFound: return "not found";
    case Code::kNotSupported: return "not supported";
    case Code::kInternal: return "internal";
  }
  // Reached only for a value outside the listed codes, such as one cast from an integer.
  return "unknown";
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  std::string s(CodeName(code_));
  s += ": ";
  s += message_;
  return s;
}

}  // namespace pendrel
