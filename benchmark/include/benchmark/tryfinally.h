// A try/finally block: `cleanup` runs after `body` whether or not body raised, and an exception
// from body continues on its way afterwards. An exception from cleanup replaces body's.
#pragma once

#include <utility>

template <class Body, class Cleanup>
void TryFinally(Body&& body, Cleanup&& cleanup) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}
