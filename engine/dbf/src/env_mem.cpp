// An Env over files held in memory: fast tests and the fuzz target.
#include <cstring>
#include <map>
#include <memory>

#include "dbf/env.h"

namespace pendrel::dbf {
namespace {

using Bytes = std::shared_ptr<std::string>;

// Shares its byte string with the MemEnv entry through a shared_ptr, so every handle on a path and
// MemEnvGet see the same writes. Removing the path leaves the bytes alive while a handle still
// holds them.
class MemFile final : public File {
 public:
  explicit MemFile(Bytes data) : data_(std::move(data)) {}

  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    // Reading at or past the end is not an error: it succeeds with got set to 0.
    if (offset >= data_->size()) return Status::Ok();
    size_t avail = data_->size() - static_cast<size_t>(offset);
    *got = n < avail ? n : avail;
    std::memcpy(buf, data_->data() + offset, *got);
    return Status::Ok();
  }
  Status WriteAt(uint64_t offset, const void* buf, size_t n) override {
    // Writing beyond the end grows the string and zero-fills any gap, much like a hole in a sparse
    // file.
    if (offset + n > data_->size()) data_->resize(static_cast<size_t>(offset + n), '\0');
    std::memcpy(data_->data() + offset, buf, n);
    return Status::Ok();
  }
  Result<uint64_t> Size() override { return static_cast<uint64_t>(data_->size()); }
  Status Truncate(uint64_t size) override {
    data_->resize(static_cast<size_t>(size), '\0');
    return Status::Ok();
  }
  // No other process can reach these bytes, so Sync and the lock calls do nothing and TryLock
  // always grants the lock.
  Status Sync() override { return Status::Ok(); }
  Status Lock(uint64_t, uint64_t, bool) override { return Status::Ok(); }
  Result<bool> TryLock(uint64_t, uint64_t, bool) override { return true; }
  Status Unlock(uint64_t, uint64_t) override { return Status::Ok(); }

 private:
  Bytes data_;
};

class MemEnv final : public Env {
 public:
  // Only kCreateNew makes an entry, and it fails if the path exists. The other modes need an
  // existing entry and do not stop writes.
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    auto it = files_.find(path);
    if (mode == OpenMode::kCreateNew) {
      if (it != files_.end()) return Status::Io(path + ": open: File exists");
      it = files_.emplace(path, std::make_shared<std::string>()).first;
    } else if (it == files_.end()) {
      return Status::NotFound(path + ": open: No such file or directory");
    }
    return std::unique_ptr<File>(new MemFile(it->second));
  }
  bool Exists(const std::string& path) override { return files_.count(path) != 0; }
  Status Remove(const std::string& path) override {
    if (files_.erase(path) == 0) return Status::NotFound(path + ": remove: No such file or directory");
    return Status::Ok();
  }
  Result<std::vector<std::string>> List(const std::string& dir) override {
    // Paths are flat map keys, so a directory is imitated by prefix. With files "a.dbf" and
    // "d/b.dbf", listing "." gives only "a.dbf" and listing "d" gives "b.dbf". Names are returned
    // in sorted map order.
    std::string prefix = dir.empty() || dir == "." ? "" : (dir.back() == '/' ? dir : dir + "/");
    std::vector<std::string> names;
    for (const auto& [path, bytes] : files_) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = path.substr(prefix.size());
      if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return names;
  }

  std::map<std::string, Bytes> files_;
};

}  // namespace

std::unique_ptr<Env> NewMemEnv() { return std::make_unique<MemEnv>(); }

void MemEnvPut(Env* mem_env, const std::string& path, std::string bytes) {
  // Assumes the Env came from NewMemEnv. It replaces any entry with a fresh buffer, so files
  // already open keep the old bytes.
  static_cast<MemEnv*>(mem_env)->files_[path] = std::make_shared<std::string>(std::move(bytes));
}

std::string MemEnvGet(Env* mem_env, const std::string& path) {
  auto& files = static_cast<MemEnv*>(mem_env)->files_;
  auto it = files.find(path);
  // A missing path yields an empty string, just as an empty file does.
  return it == files.end() ? std::string() : *it->second;
}

}  // namespace pendrel::dbf
