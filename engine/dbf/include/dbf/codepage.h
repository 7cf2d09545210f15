// Code pages of table text, converted to and from UTF-8 with iconv.
//
// Which code page a table's text is in: the code-page mark in header byte 29 when it names one;
// otherwise the caller's choice: the OEM code page when the caller asks for OEM translation, the
// ANSI code page when not. Both are settings (CP850, the Portuguese DOS code page, and CP1252 by default).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"

namespace pendrel::dbf {

struct TextOptions {
  bool oem_translate = false;
  std::string ansi_codepage = "CP1252";
  std::string oem_codepage = "CP850";
};

// The iconv name of a code-page mark, or nullptr when the mark names none (0 or unknown).
const char* CodePageOfMark(uint8_t mark);
// The mark to store for a code page name ("CP1252", "cp850"...), or 0 when it has none.
uint8_t MarkOfCodePage(std::string_view name);
// The code page a table's text is in, by the rule above.
std::string EffectiveCodePage(uint8_t mark, const TextOptions& options);

// Converts between one 8-bit code page and UTF-8. Not thread-safe; move-only.
class TextCodec {
 public:
  TextCodec() = default;
  ~TextCodec();
  TextCodec(TextCodec&& other) noexcept;
  TextCodec& operator=(TextCodec&& other) noexcept;
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  // Fails with kNotSupported when iconv knows no such code page.
  static Result<TextCodec> Open(const std::string& codepage);

  const std::string& codepage() const { return codepage_; }

  // Table bytes to UTF-8. Bytes that do not convert become U+FFFD. Never fails.
  void ToUtf8(std::string_view in, std::string* out);
  // UTF-8 to table bytes. Characters the code page lacks become '?'; so do invalid UTF-8 bytes.
  void FromUtf8(std::string_view in, std::string* out);

 private:
  void Close();
  bool OpenConverters();
  std::string codepage_;
  void* to_utf8_ = nullptr;    // iconv_t
  void* from_utf8_ = nullptr;  // iconv_t
  bool utf8_ = false;          // the table itself is UTF-8: no conversion
  bool failed_ = false;        // iconv refused the code page: bytes pass through
};

// A code page as a table from bytes to UTF-8, for readers that convert field text in a tight loop
// (the SQL engine's scans). Built once per code page from iconv and kept for the process; one table
// is shared by all threads. It reads as TextCodec::ToUtf8 does, but a NUL byte (padding some writers
// leave inside text) reads as a blank. Code pages with two-byte characters (CP932, CP936, CP949,
// CP950) convert through iconv under a lock instead of the table.
class Utf8Table {
 public:
  // The table of a code page (iconv name, as TextCodec takes); nullptr when iconv does not know it.
  static const Utf8Table* Get(const std::string& codepage);

  const std::string& codepage() const { return codepage_; }
  // Writes the UTF-8 form of n table bytes to out, which has room for 4 * n bytes; returns the length.
  size_t Decode(const uint8_t* p, size_t n, char* out) const {
    if (multibyte_) return DecodeMultibyte(p, n, out);
    char* o = out;
    for (size_t i = 0; i < n; ++i) {
      const Utf8& u = bytes_[p[i]];
      for (unsigned k = 0; k < u.len; ++k) o[k] = u.bytes[k];
      o += u.len;
    }
    return static_cast<size_t>(o - out);
  }

 private:
  struct Utf8 {
    char bytes[4];
    unsigned char len;
  };
  Utf8Table() = default;
  size_t DecodeMultibyte(const uint8_t* p, size_t n, char* out) const;

  std::string codepage_;
  Utf8 bytes_[256]{};
  bool multibyte_ = false;
};

// True when every byte is 7-bit ASCII (converts to itself in every supported code page).
inline bool IsAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size(), i = 0;
  uint64_t acc = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    __builtin_memcpy(&w, p + i, 8);
    acc |= w;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(p[i]);
  return (acc & 0x8080808080808080ull) == 0;
}

}  // namespace pendrel::dbf
