// The file system seam of the DBF engine.
//
// Every byte the engine reads or writes goes through an Env, so tests can inject faults (short
// writes, failing syncs, refused locks) and the fuzz target can run on bytes in memory. The default
// Env is POSIX: pread/pwrite on descriptors and OFD byte-range locks (F_OFD_SETLKW), which belong to
// the open file description and so work between threads and processes alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"

namespace pendrel::dbf {

// Bytes of a file held in memory for reading in place (see File::Map). The bytes stay valid while
// the region lives, also after the File that made it is gone.
class MappedRegion {
 public:
  virtual ~MappedRegion() = default;
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 protected:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

class File {
 public:
  virtual ~File() = default;

  // Reads up to n bytes at offset into buf; *got receives the count (short only at end of file).
  virtual Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes at offset, or fails. A failed write may have written part of the bytes.
  virtual Status WriteAt(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Result<uint64_t> Size() = 0;
  virtual Status Truncate(uint64_t size) = 0;
  virtual Status Sync() = 0;

  // Byte-range locks; they may lie beyond the end of the file. `exclusive` false takes a read lock.
  // Lock blocks until granted; TryLock answers false at once when another holder has the range.
  virtual Status Lock(uint64_t offset, uint64_t len, bool exclusive) = 0;
  virtual Result<bool> TryLock(uint64_t offset, uint64_t len, bool exclusive) = 0;
  virtual Status Unlock(uint64_t offset, uint64_t len) = 0;

  // The n bytes at offset, read-only and in place: the POSIX file maps them (MAP_PRIVATE), others
  // read them into memory. Fails with kCorruption (naming no file) when the file holds fewer than n
  // bytes there.
  // A mapping sees later writes to the file; a file cut short under a mapping must not be read.
  virtual Result<std::shared_ptr<const MappedRegion>> Map(uint64_t offset, size_t n);
};

enum class OpenMode { kRead, kReadWrite, kCreateNew /* read-write, fails when the file exists */ };

class Env {
 public:
  virtual ~Env() = default;

  virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Removes a file. A missing file gives a kNotFound status.
  virtual Status Remove(const std::string& path) = 0;
  // The names (not paths) of the entries of a folder.
  virtual Result<std::vector<std::string>> List(const std::string& dir) = 0;
  // Today's date as year, month, day (the header's date of last update).
  virtual void Today(int* year, int* month, int* day);
};

// The process-wide POSIX Env. Never null, never freed.
Env* DefaultEnv();

// An Env whose files live in memory, for tests and the fuzz target. Locks always succeed.
std::unique_ptr<Env> NewMemEnv();
// Puts a whole file into a MemEnv made by NewMemEnv (replacing one of that name).
void MemEnvPut(Env* mem_env, const std::string& path, std::string bytes);
// The bytes of a file of a MemEnv, or empty when it has none.
std::string MemEnvGet(Env* mem_env, const std::string& path);

}  // namespace pendrel::dbf
