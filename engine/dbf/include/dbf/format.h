// The DBF file format as this engine reads and writes it.
//
// Table file (.DBF), all integers little-endian:
//
//   offset  size  header
//   0       1     version: 0x02 FoxBASE, 0x03 dBase III / FoxPro without memo, 0x30 Visual FoxPro,
//                 0x31 VFP with autoincrement, 0x32 VFP with varchar/varbinary, 0x83 dBase III
//                 with DBT memo, 0x8B dBase IV with DBT memo, 0xF5 FoxPro 2 with FPT memo
//   1       3     date of last update: year - 1900, month, day
//   4       4     record count
//   8       2     header length: the first record starts here (authoritative)
//   10      2     record length, deletion flag included
//   28      1     table flags: 0x01 structural CDX, 0x02 memo, 0x04 database container
//   29      1     code-page mark
//   32      32*n  field descriptors, ended by 0x0D; Visual FoxPro then keeps a 263-byte backlink
//
//   field descriptor
//   0       11    name, NUL-padded
//   11      1     type letter
//   12      4     displacement in the record (Visual FoxPro; not trusted)
//   16      1     width
//   17      1     decimals
//   18      1     flags: 0x01 system (hidden), 0x02 nullable, 0x04 binary (no code-page translation),
//                 0x0C autoincrement
//
//   record: one deletion byte (' ' live, '*' deleted), then the fields in order. After the last
//   record comes the end-of-file marker 0x1A.
//
// Memo file (.FPT, FoxPro), integers big-endian:
//   0  4  next free block; 6  2  block size. A block: 4 bytes type (1 text, 0 picture), 4 bytes
//   length, then the data. A VFP table holds memo block numbers as 4-byte integers; an older table
//   as 10 ASCII digits.
// Memo file (.DBT, dBase): 512-byte blocks. dBase III ends a memo with 0x1A; dBase IV starts a block
//   with FF FF 08 00 and a 4-byte little-endian length that includes those 8 bytes.
#pragma once

#include <cstdint>

namespace pendrel::dbf {

inline constexpr int kHeaderSize = 32;
inline constexpr int kFieldDescriptorSize = 32;
inline constexpr int kBacklinkSize = 263;
inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEofMarker = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ';
inline constexpr uint8_t kDeletedFlag = '*';

inline constexpr int kOffVersion = 0;
inline constexpr int kOffDate = 1;
inline constexpr int kOffCount = 4;
inline constexpr int kOffHeaderLength = 8;
inline constexpr int kOffRecordLength = 10;
inline constexpr int kOffTableFlags = 28;
inline constexpr int kOffCodePage = 29;

inline constexpr int kFdName = 0;
inline constexpr int kFdType = 11;
inline constexpr int kFdDisplacement = 12;
inline constexpr int kFdWidth = 16;
inline constexpr int kFdDecimals = 17;
inline constexpr int kFdFlags = 18;

inline constexpr uint8_t kTableHasCdx = 0x01;
inline constexpr uint8_t kTableHasMemo = 0x02;
inline constexpr uint8_t kTableIsDbc = 0x04;

inline constexpr uint8_t kFieldSystem = 0x01;
inline constexpr uint8_t kFieldNullable = 0x02;
inline constexpr uint8_t kFieldBinary = 0x04;

enum Version : uint8_t {
  kFoxBase = 0x02,
  kDBase3 = 0x03,
  kVisualFoxPro = 0x30,
  kVisualFoxProAutoinc = 0x31,
  kVisualFoxProVarchar = 0x32,
  kDBase3Memo = 0x83,
  kDBase4Memo = 0x8B,
  kFoxPro2Memo = 0xF5,
};

inline bool IsKnownVersion(uint8_t v) {
  switch (v) {
    case kFoxBase: case kDBase3: case kVisualFoxPro: case kVisualFoxProAutoinc:
    case kVisualFoxProVarchar: case kDBase3Memo: case kDBase4Memo: case kFoxPro2Memo:
      return true;
    default:
      return false;
  }
}
inline bool IsVisualFoxPro(uint8_t v) { return v >= 0x30 && v <= 0x32; }

// Shared-access locks, at the offsets FoxPro uses so that its own processes and ours exclude each
// other: the header (held while appending) at 0x7FFFFFFE, record n at 0x7FFFFFFE - n.
inline constexpr uint64_t kLockBase = 0x7FFFFFFEull;
inline constexpr uint64_t kHeaderLockOffset = kLockBase;
inline uint64_t RecordLockOffset(uint32_t recno) { return kLockBase - recno; }

// Largest sizes accepted, so that a damaged header can never ask for a huge allocation.
inline constexpr uint32_t kMaxRecordLength = 65535;
inline constexpr uint32_t kMaxMemoLength = 256u << 20;  // 256 MiB per memo

}  // namespace pendrel::dbf
