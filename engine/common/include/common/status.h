// Status and Result<T>: how every engine call reports success or failure.
//
// A Status is either ok or one code from a small fixed set with a message. A corruption message names
// the file and the offset or record. Status values travel up unchanged; the platform layer turns them
// into the exceptions the programs expect. No engine call throws.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace pendrel {

enum class Code {
  kOk = 0,
  kIo,            // the operating system refused or failed a file operation
  kCorruption,    // a file's bytes contradict its own format
  kInvalidInput,  // the caller's arguments, SQL text or values are wrong
  kNotFound,      // a named file, table, field or column does not exist
  kNotSupported,  // well-formed, but beyond what this engine does
  kInternal,      // a broken invariant of our own, or a cancelled statement
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok

  static Status Ok() { return {}; }
  static Status Io(std::string msg) { return {Code::kIo, std::move(msg)}; }
  static Status Corruption(std::string msg) { return {Code::kCorruption, std::move(msg)}; }
  static Status InvalidInput(std::string msg) { return {Code::kInvalidInput, std::move(msg)}; }
  static Status NotFound(std::string msg) { return {Code::kNotFound, std::move(msg)}; }
  static Status NotSupported(std::string msg) { return {Code::kNotSupported, std::move(msg)}; }
  static Status Internal(std::string msg) { return {Code::kInternal, std::move(msg)}; }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

  // "corruption: teste.DBF: record 12 ..." — the code's name, then the message.
  std::string ToString() const;

 private:
  Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

std::string_view CodeName(Code code);

// Either a value or a failed Status. Constructing from an ok Status is a programming error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Status status) : v_(std::move(status)) {  // NOLINT(google-explicit-constructor)
    assert(!std::get<Status>(v_).ok());
  }

  bool ok() const { return std::holds_alternative<T>(v_); }
  const Status& status() const {
    static const Status kOk;
    return ok() ? kOk : std::get<Status>(v_);
  }
  T& value() & { return std::get<T>(v_); }
  const T& value() const& { return std::get<T>(v_); }
  T&& value() && { return std::get<T>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Status> v_;
};

}  // namespace pendrel

// Returns the Status of an expression from the enclosing function when it is not ok.
#define PENDREL_RETURN_IF_ERROR(expr)          \
  do {                                         \
    ::pendrel::Status _st = (expr);            \
    if (!_st.ok()) return _st;                 \
  } while (0)

#define PENDREL_CONCAT_INNER(a, b) a##b
#define PENDREL_CONCAT(a, b) PENDREL_CONCAT_INNER(a, b)
// PENDREL_ASSIGN_OR_RETURN(auto x, MaybeX()); declares x from a Result or returns its Status.
#define PENDREL_ASSIGN_OR_RETURN(decl, expr)                          \
  auto PENDREL_CONCAT(_res_, __LINE__) = (expr);                      \
  if (!PENDREL_CONCAT(_res_, __LINE__).ok())                          \
    return PENDREL_CONCAT(_res_, __LINE__).status();                  \
  decl = std::move(PENDREL_CONCAT(_res_, __LINE__)).value()
