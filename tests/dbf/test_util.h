// Helpers shared by the DBF engine's tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "dbf/table.h"

namespace pendrel::dbf::testing {

class TempDir {
 public:
  // mkdtemp replaces the trailing XXXXXX to create a new, uniquely named directory.
  TempDir() {
    char tmpl[] = "/tmp/pd_dbf_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  // Removes the directory with everything left inside it.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Records a non-fatal test failure with the status text and returns nullptr, so callers must check
// the result before using it.
inline std::unique_ptr<Table> MustOpen(const std::string& path, OpenOptions o = {}) {
  auto t = Table::Open(path, o);
  if (!t.ok()) {
    ADD_FAILURE() << t.status().ToString();
    return nullptr;
  }
  return std::move(t).value();
}

inline std::string FixtureDir() {
  // The environment variable, when set, replaces the default relative fixtures path.
  const char* d = std::getenv("PENDREL_SHARED_FIXTURES");
  return std::string(d ? d : "../shared/fixtures") + "/foxpro-family";
}

}  // namespace pendrel::dbf::testing
