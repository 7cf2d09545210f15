// Memo files: FoxPro .FPT (read and write) and dBase .DBT (read).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"
#include "dbf/env.h"

namespace pendrel::dbf {

enum class MemoKind { kFpt, kDbt3, kDbt4 };

class MemoFile {
 public:
  // Opens and checks the header (an FPT block size of 0 is a corruption).
  static Result<std::unique_ptr<MemoFile>> Open(Env* env, const std::string& path, MemoKind kind,
                                                bool writable);
  // Writes a new, empty FPT file; fails when one exists.
  static Status CreateFpt(Env* env, const std::string& path, uint32_t block_size = 64);

  const std::string& path() const { return path_; }
  MemoKind kind() const { return kind_; }
  uint32_t block_size() const { return block_size_; }

  // Reads the memo at block into *out (raw code-page bytes). A block beyond the file, a length
  // beyond the file or above the memo limit are corruption errors that name the file and block.
  Status Read(uint32_t block, std::string* out);
  // Appends a memo (FPT only) under the memo file's header lock; *block receives its number.
  Status Write(std::string_view data, uint32_t* block, uint32_t type = 1);

 private:
  MemoFile() = default;
  std::unique_ptr<File> file_;
  std::string path_;
  MemoKind kind_ = MemoKind::kFpt;
  uint32_t block_size_ = 512;
};

}  // namespace pendrel::dbf
