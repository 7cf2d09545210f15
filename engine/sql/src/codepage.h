// Single-byte code pages to UTF-8, built once per code page from glibc iconv.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::sql {

class CodePage {
 public:
  // The table for a code page number (437, 850, 1252, ...); CP1252 when iconv does not know it.
  static const CodePage& Get(int code_page);

  // Appends the UTF-8 form of raw bytes.
  void Decode(const unsigned char* p, size_t n, std::string* out) const {
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = p[i];
      if (c < 0x80) {
        out->push_back(c == 0 ? ' ' : static_cast<char>(c));
      } else {
        const auto& u = high_[c - 0x80];
        out->append(u.bytes, u.len);
      }
    }
  }
  // Writes the UTF-8 form of raw bytes to out, which has room for 4 * n bytes; returns the length.
  size_t DecodeTo(const unsigned char* p, size_t n, char* out) const {
    char* o = out;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = p[i];
      if (c < 0x80) {
        *o++ = c == 0 ? ' ' : static_cast<char>(c);
      } else {
        const auto& u = high_[c - 0x80];
        for (unsigned k = 0; k < u.len; ++k) *o++ = u.bytes[k];
      }
    }
    return static_cast<size_t>(o - out);
  }
  // Encodes UTF-8 into this code page; false if a character has no single-byte form here.
  bool Encode(std::string_view utf8, std::string* out) const;
  int number() const { return number_; }

 private:
  struct Utf8 {
    char bytes[4];
    unsigned char len;
  };
  Utf8 high_[128]{};
  int number_ = 0;
  friend struct CodePageBuilder;
};

}  // namespace pendrel::sql
