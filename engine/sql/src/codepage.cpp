/*
 * Builds, for a numbered single-byte code page, a table of the UTF-8 bytes for each byte 0x80 to
 * 0xFF by asking iconv to convert that byte alone. Get keeps one table per number for the life of
 * the process, building it on first request. When iconv does not know the number, Get falls back
 * to CP1252, or to a table of '?' when CP1252 is unknown too. Encode goes the other way by
 * searching the same table.
 */
#include "codepage.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>

namespace pendrel::sql {

struct CodePageBuilder {
  static std::unique_ptr<CodePage> Build(int number) {
    std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto cp = std::make_unique<CodePage>();
    cp->number_ = number;
    for (int c = 0x80; c < 0x100; ++c) {
      char in = static_cast<char>(c);
      char out[8];
      char* ip = &in;
      char* op = out;
      size_t il = 1, ol = sizeof out;
      // Resets the conversion state before each byte, so a rejected byte leaves nothing behind for
      // the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      auto& u = cp->high_[c - 0x80];
      // A byte iconv rejects, or one that yields no output, reads as a single '?'.
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || op == out) {
        u.bytes[0] = '?';
        u.len = 1;
      } else {
        u.len = static_cast<unsigned char>(op - out);
        for (int i = 0; i < u.len && i < 4; ++i) u.bytes[i] = out[i];
      }
    }
    iconv_close(cd);
    return cp;
  }
};

const CodePage& CodePage::Get(int number) {
  // Recursive because the CP1252 fallback calls Get again while this lock is held.
  static std::recursive_mutex mu;
  static std::map<int, std::unique_ptr<CodePage>> cache;
  std::lock_guard<std::recursive_mutex> lock(mu);
  auto it = cache.find(number);
  if (it != cache.end()) return *it->second;
  auto cp = CodePageBuilder::Build(number);
  if (!cp) {
    // The unknown number is not stored, so each later request for it tries iconv again before
    // returning the CP1252 table.
    if (number != 1252) return Get(1252);
    cp = std::make_unique<CodePage>();  // no iconv table at all: bytes above 0x7F read as '?'
    for (auto& u : cp->high_) u = {{'?'}, 1};
    cp->number_ = 1252;
  }
  // The reference is taken before the move; the map owns the table and the table itself never
  // moves, so references handed out stay valid.
  const CodePage& ref = *cp;
  cache[number] = std::move(cp);
  return ref;
}

bool CodePage::Encode(std::string_view utf8, std::string* out) const {
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte gives the sequence length; a stray continuation byte counts as length 1, finds
    // no match and makes Encode fail.
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    bool found = false;
    for (int k = 0; k < 128; ++k) {
      const auto& u = high_[k];
      if (u.len == len && utf8.substr(i, len) == std::string_view(u.bytes, u.len)) {
        out->push_back(static_cast<char>(0x80 + k));
        found = true;
        break;
      }
    }
    // Bytes already appended stay in out when false is returned.
    if (!found) return false;
    i += len;
  }
  return true;
}

}  // namespace pendrel::sql
