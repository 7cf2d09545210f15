// Per-statement execution state: the first error, cancellation and the outer rows of correlated
// subqueries.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/status.h"
#include "sql/value.h"

namespace pendrel::sql {

struct ExecContext {
  Status status;                           // first error; operators stop once it is set
  const std::atomic<bool>* cancel = nullptr;
  std::vector<const Value*> outer;           // rows of enclosing query blocks, innermost last
  Arena* arena = nullptr;                  // bytes of computed text; lives as long as the results
  int64_t today = 0;                       // day number of CURDATE(), fixed per statement
  std::string now;                         // NOW() text, fixed per statement
  uint32_t tick = 0;

  bool ok() const { return status.ok(); }
  void Fail(Status st) {
    if (status.ok()) status = std::move(st);
  }
  // Cheap check, called per row; looks at the flag every 1024 calls.
  bool Cancelled() {
    if ((++tick & 1023) != 0 || cancel == nullptr) return false;
    if (cancel->load(std::memory_order_relaxed)) {
      Fail(Status::Internal("statement cancelled"));
      return true;
    }
    return false;
  }
};

}  // namespace pendrel::sql
