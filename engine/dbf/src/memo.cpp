/*
 * Reads and appends memo blocks: text kept in a companion file and addressed by block number. Open
 * reads the header to learn the block size for one of three layouts. FPT stores it big-endian at
 * bytes 6–7, a dBase III DBT always uses 512, and a dBase IV DBT stores it little-endian at bytes
 * 20–21. Read turns a block number into an offset and finds where the text ends by that layout's
 * rule. Write only handles FPT: it appends past the end of the file under a lock on the header,
 * then advances the header's next-free pointer.
 */
#include "dbf/memo.h"

#include <cstring>
#include <vector>

#include "dbf/format.h"

namespace pendrel::dbf {
namespace {

// The header fills the first 512 bytes, so the first usable block is the first one starting at or
// after byte 512.
constexpr uint32_t kFptHeaderSize = 512;

// Integers in the FPT layout are big-endian, unlike those in the table file.
uint32_t LoadBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A read that returns fewer than n bytes means the file ends early. It is reported as Corruption
// naming the offset.
Status ReadExact(File* f, uint64_t off, void* buf, size_t n, const std::string& path, const char* what) {
  size_t got = 0;
  PENDREL_RETURN_IF_ERROR(f->ReadAt(off, buf, n, &got));
  if (got != n)
    return Status::Corruption(path + ": " + what + " at offset " + std::to_string(off) + " runs past the end of the file");
  return Status::Ok();
}

}  // namespace

Result<std::unique_ptr<MemoFile>> MemoFile::Open(Env* env, const std::string& path, MemoKind kind, bool writable) {
  PENDREL_ASSIGN_OR_RETURN(auto file, env->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kRead));
  std::unique_ptr<MemoFile> m(new MemoFile);
  m->file_ = std::move(file);
  m->path_ = path;
  m->kind_ = kind;
  // The buffer is zeroed, so bytes past a short read are 0.
  uint8_t hdr[32] = {};
  size_t got = 0;
  PENDREL_RETURN_IF_ERROR(m->file_->ReadAt(0, hdr, sizeof hdr, &got));
  switch (kind) {
    case MemoKind::kFpt:
      if (got < 8) return Status::Corruption(path + ": memo header at offset 0 is cut short");
      m->block_size_ = static_cast<uint32_t>(hdr[6]) << 8 | hdr[7];
      // A block size of 0 is rejected because later code divides by it.
      if (m->block_size_ == 0) return Status::Corruption(path + ": memo block size 0 at offset 6");
      break;
    case MemoKind::kDbt3:
      m->block_size_ = 512;
      break;
    case MemoKind::kDbt4:
      // A missing or zero size falls back to 512.
      m->block_size_ = got >= 22 ? (static_cast<uint32_t>(hdr[21]) << 8 | hdr[20]) : 0;
      if (m->block_size_ == 0) m->block_size_ = 512;
      break;
  }
  return m;
}

Status MemoFile::CreateFpt(Env* env, const std::string& path, uint32_t block_size) {
  if (block_size == 0 || block_size > 0xFFFF) return Status::InvalidInput("memo block size out of range");
  PENDREL_ASSIGN_OR_RETURN(auto file, env->Open(path, OpenMode::kCreateNew));
  std::vector<uint8_t> hdr(kFptHeaderSize, 0);
  // The header's next-free block is the first one past the header. A block size of 64 gives 8, and
  // 100 gives (512 + 99) / 100 = 6, which is offset 600. Bytes 4–5 stay zero.
  uint32_t first = (kFptHeaderSize + block_size - 1) / block_size;
  StoreBE32(hdr.data(), first);
  hdr[6] = static_cast<uint8_t>(block_size >> 8);
  hdr[7] = static_cast<uint8_t>(block_size);
  return file->WriteAt(0, hdr.data(), hdr.size());
}

Status MemoFile::Read(uint32_t block, std::string* out) {
  out->clear();
  PENDREL_ASSIGN_OR_RETURN(uint64_t size, file_->Size());
  // The product is taken in 64 bits so large block numbers cannot wrap.
  uint64_t off = static_cast<uint64_t>(block) * block_size_;
  std::string where = path_ + ": memo block " + std::to_string(block) + " (offset " + std::to_string(off) + ")";
  if (off >= size) return Status::Corruption(where + " lies beyond the end of the file (" + std::to_string(size) + " bytes)");
  if (kind_ == MemoKind::kDbt3) {
    // dBase III: the text runs to the first 0x1A.
    char buf[512];
    // Reads 512-byte chunks until the end marker, the end of the file, or the length limit. If the
    // file ends with no marker, everything read so far is returned as the text.
    while (off < size) {
      size_t got = 0;
      PENDREL_RETURN_IF_ERROR(file_->ReadAt(off, buf, sizeof buf, &got));
      if (got == 0) break;
      const void* end = std::memchr(buf, kEofMarker, got);
      if (end) {
        out->append(buf, static_cast<const char*>(end) - buf);
        return Status::Ok();
      }
      out->append(buf, got);
      // The limit is checked after appending, so the error fires once the text grows past
      // kMaxMemoLength.
      if (out->size() > kMaxMemoLength) return Status::Corruption(where + " has no end within the memo limit");
      off += got;
    }
    return Status::Ok();
  }
  uint8_t head[8];
  PENDREL_RETURN_IF_ERROR(ReadExact(file_.get(), off, head, sizeof head, path_, "memo block header"));
  uint64_t len, data_off;
  // An FPT block is a 4-byte type, a 4-byte big-endian length, and then the data.
  if (kind_ == MemoKind::kFpt) {
    len = LoadBE32(head + 4);
    data_off = off + 8;
  } else {
    // A dBase IV block begins with a fixed signature followed by a little-endian total length that
    // includes this 8-byte head.
    if (!(head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00))
      return Status::Corruption(where + " has no block header");
    uint32_t total = static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
                     static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24;
    if (total < 8) return Status::Corruption(where + " has a length below its own header");
    len = total - 8;
    data_off = off + 8;
  }
  // The length is checked against the limit and the file size before the resize, so a corrupt
  // length cannot force a huge allocation.
  if (len > kMaxMemoLength || data_off + len > size)
    return Status::Corruption(where + ": length " + std::to_string(len) + " runs past the end of the file");
  out->resize(static_cast<size_t>(len));
  return ReadExact(file_.get(), data_off, out->data(), out->size(), path_, "memo data");
}

Status MemoFile::Write(std::string_view data, uint32_t* block, uint32_t type) {
  if (kind_ != MemoKind::kFpt) return Status::NotSupported(path_ + ": writing dBase memo files is not supported");
  if (data.size() > kMaxMemoLength) return Status::InvalidInput("memo longer than " + std::to_string(kMaxMemoLength) + " bytes");
  // Concurrent writers serialize on one byte of the header, so the read-modify-write of the
  // next-free pointer cannot interleave.
  PENDREL_RETURN_IF_ERROR(file_->Lock(kHeaderLockOffset, 1, true));
  // The body runs as a lambda so that every early return still reaches the Unlock below.
  Status st = [&]() -> Status {
    uint8_t hdr[4];
    PENDREL_RETURN_IF_ERROR(ReadExact(file_.get(), 0, hdr, 4, path_, "memo header"));
    uint32_t next = LoadBE32(hdr);
    uint32_t first = (kFptHeaderSize + block_size_ - 1) / block_size_;
    PENDREL_ASSIGN_OR_RETURN(uint64_t size, file_->Size());
    // For example, a 1000-byte file with 64-byte blocks gives end = 16.
    uint64_t end = (size + block_size_ - 1) / block_size_;  // first block past the data
    if (next > end)
      return Status::Corruption(path_ + ": next free memo block " + std::to_string(next) + " at offset 0 lies beyond the end of the file");
    // Never write over memos that are there, whatever the header says.
    if (next < end) next = static_cast<uint32_t>(end);
    // Block numbers inside the header are never handed out.
    if (next < first) next = first;
    // The 8-byte block head counts toward the space needed. For example, 100 bytes with 64-byte
    // blocks needs (108 + 63) / 64 = 2 blocks.
    uint64_t need = (8 + data.size() + block_size_ - 1) / block_size_;
    // The block numbers in the header are 32-bit, so the file cannot grow past that.
    if (static_cast<uint64_t>(next) + need > 0xFFFFFFFFull)
      return Status::InvalidInput(path_ + ": memo file is full");
    // The buffer is zero-filled, so the unused tail of the last block is written as zeros.
    std::vector<uint8_t> buf(static_cast<size_t>(need * block_size_), 0);
    StoreBE32(buf.data(), type);
    StoreBE32(buf.data() + 4, static_cast<uint32_t>(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());
    PENDREL_RETURN_IF_ERROR(file_->WriteAt(static_cast<uint64_t>(next) * block_size_, buf.data(), buf.size()));
    StoreBE32(hdr, next + static_cast<uint32_t>(need));
    // The header is rewritten only after the data. If this step fails, the old pointer remains,
    // and the next write still starts at the end of the file.
    PENDREL_RETURN_IF_ERROR(file_->WriteAt(0, hdr, 4));
    *block = next;
    return Status::Ok();
  }();
  Status un = file_->Unlock(kHeaderLockOffset, 1);
  // An error from the body takes precedence over an error from Unlock.
  return st.ok() ? un : st;
}

}  // namespace pendrel::dbf
