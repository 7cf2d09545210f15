// Small helpers that tests of several layers share.
#pragma once

#include <string>

// A loopback port where nothing listens, at least for the moment it is asked.
int UnusedPort();

// Sets an environment variable for the lifetime of the object, restoring the old state after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value nullptr unsets
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};
