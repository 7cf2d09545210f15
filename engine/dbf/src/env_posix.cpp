// POSIX implementation of the Env seam: descriptors, pread/pwrite and OFD byte-range locks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "dbf/env.h"

namespace pendrel::dbf {
namespace {

// ENOENT becomes NotFound so callers can tell a missing file apart, and every other errno becomes
// Io. The message reads "path: what: reason".
Status Errno(const std::string& what, const std::string& path, int err) {
  std::string msg = path + ": " + what + ": " + std::strerror(err);
  if (err == ENOENT) return Status::NotFound(msg);
  return Status::Io(msg);
}

class HeapRegion final : public MappedRegion {
 public:
  // Allocates at least one byte so data_ is non-null even when n is 0, while size_ still reports
  // n.
  explicit HeapRegion(size_t n) : bytes_(new uint8_t[n > 0 ? n : 1]) {
    data_ = bytes_.get();
    size_ = n;
  }
  uint8_t* bytes() { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

class MmapRegion final : public MappedRegion {
 public:
  // The mapping starts on a page boundary, so data_ skips the `skip` bytes before the requested
  // offset. The whole len_ is unmapped when the region is destroyed.
  MmapRegion(void* base, size_t len, size_t skip, size_t n) : base_(base), len_(len) {
    data_ = static_cast<const uint8_t*>(base) + skip;
    size_ = n;
  }
  ~MmapRegion() override { ::munmap(base_, len_); }

 private:
  void* base_;
  size_t len_;
};

// Names no file: the caller (Table) puts its path in front.
Status ShortMap(uint64_t offset, size_t n, uint64_t size) {
  return Status::Corruption(std::to_string(n) + " bytes at offset " + std::to_string(offset) +
                            " lie beyond the end of the file (" + std::to_string(size) + " bytes)");
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
      // pread may return fewer bytes than asked, so this loops and retries EINTR. A return of 0
      // means end of file, which leaves got below n without an error. On failure got still reports
      // the bytes already read.
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return Errno("read", path_, errno);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buf, size_t n) override {
    size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
      // pwrite may write only part of the buffer, so this loops until all n bytes are written.
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Errno("write", path_, errno);
      }
      done += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Errno("stat", path_, errno);
    return static_cast<uint64_t>(st.st_size);
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Errno("truncate", path_, errno);
    return Status::Ok();
  }

  Result<std::shared_ptr<const MappedRegion>> Map(uint64_t offset, size_t n) override {
    PENDREL_ASSIGN_OR_RETURN(uint64_t size, Size());
    // The range is checked by subtraction, so offset + n cannot overflow.
    if (offset > size || n > size - offset) return ShortMap(offset, n, size);
    // mmap rejects a length of 0, so an empty request gets an empty heap region.
    if (n == 0) return std::shared_ptr<const MappedRegion>(std::make_shared<HeapRegion>(0));
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // The mmap offset must be page-aligned. For example, with a page of 4096 and offset 5000,
    // start is 4096 and skip is 904. The call then maps n + 904 bytes, and data_ begins 904 bytes
    // in.
    uint64_t start = offset - offset % page;
    size_t skip = static_cast<size_t>(offset - start);
    // Maps a read-only private view. MAP_POPULATE (Linux) faults the pages in up front.
    void* base = ::mmap(nullptr, n + skip, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(start));
    // If the mapping fails, the base File::Map copies the bytes into heap memory instead.
    if (base == MAP_FAILED) return File::Map(offset, n);  // e.g. a file system without mmap
    return std::shared_ptr<const MappedRegion>(std::make_shared<MmapRegion>(base, n + skip, skip, n));
  }

  Status Sync() override {
    // fdatasync flushes the data and the metadata needed to read it back, but not timestamps.
    if (::fdatasync(fd_) != 0) return Errno("sync", path_, errno);
    return Status::Ok();
  }

  Status Lock(uint64_t offset, uint64_t len, bool exclusive) override {
    struct flock fl = MakeLock(offset, len, exclusive ? F_WRLCK : F_RDLCK);
    // OFD locks belong to the open file description rather than the process, so two handles in one
    // process conflict too. F_OFD_SETLKW waits until the lock is granted, and an interrupted wait
    // is retried.
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
      if (errno == EINTR) continue;
      return Errno("lock", path_, errno);
    }
    return Status::Ok();
  }

  Result<bool> TryLock(uint64_t offset, uint64_t len, bool exclusive) override {
    struct flock fl = MakeLock(offset, len, exclusive ? F_WRLCK : F_RDLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    // A conflicting lock held elsewhere is reported as false, not as an error.
    if (errno == EAGAIN || errno == EACCES) return false;
    return Errno("lock", path_, errno);
  }

  Status Unlock(uint64_t offset, uint64_t len) override {
    struct flock fl = MakeLock(offset, len, F_UNLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return Errno("unlock", path_, errno);
    return Status::Ok();
  }

 private:
  // SEEK_SET makes l_start an absolute offset. With fcntl, a length of 0 covers everything from
  // l_start to the end of the file and beyond.
  static struct flock MakeLock(uint64_t offset, uint64_t len, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;  // required for OFD locks
    return fl;
  }

  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      // O_EXCL makes creation fail if the path exists, matching MemEnv. The mode 0666 is still
      // narrowed by the umask.
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Errno("open", path, errno);
    struct stat st;
    // Directories, devices and the like are closed and rejected. If fstat itself fails, the file
    // is kept.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::InvalidInput(path + ": not a regular file");
    }
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Errno("remove", path, errno);
    return Status::Ok();
  }

  Result<std::vector<std::string>> List(const std::string& dir) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return Errno("list", dir, errno);
    std::vector<std::string> names;
    // readdir order is unspecified. Every entry except "." and ".." is returned, subdirectories
    // included.
    while (struct dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
  }
};

}  // namespace

// Files that cannot map (the memory Env, a file system without mmap) read the bytes into memory.
Result<std::shared_ptr<const MappedRegion>> File::Map(uint64_t offset, size_t n) {
  // The region is allocated before reading. A short read means the file ends early and is reported
  // as Corruption along with the current size.
  auto region = std::make_shared<HeapRegion>(n);
  size_t got = 0;
  PENDREL_RETURN_IF_ERROR(ReadAt(offset, region->bytes(), n, &got));
  if (got < n) {
    PENDREL_ASSIGN_OR_RETURN(uint64_t size, Size());
    return ShortMap(offset, n, size);
  }
  return std::shared_ptr<const MappedRegion>(std::move(region));
}

void Env::Today(int* year, int* month, int* day) {
  // Every post stamps the date; localtime is costly, so the answer is kept until local midnight.
  thread_local std::time_t from = 0, until = 0;
  thread_local int y = 0, m = 0, d = 0;
  std::time_t now = std::time(nullptr);
  // The cache is per thread. Moving past `until` or the clock going back before `from` forces a
  // new localtime_r.
  if (now < from || now >= until) {
    std::tm tm;
    localtime_r(&now, &tm);
    y = tm.tm_year + 1900;
    m = tm.tm_mon + 1;
    d = tm.tm_mday;
    from = now;
    // `until` is the next local midnight. For example, at 22:30:00 it is now + 86400 - 81000 = now
    // + 5400.
    until = now + (86400 - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec));
  }
  *year = y;
  *month = m;
  *day = d;
}

Env* DefaultEnv() {
  // Created on first use and never destroyed, so the Env stays valid even during program exit.
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace pendrel::dbf
