// Field decoding from raw DBF record bytes to values.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbf/codepage.h"
#include "dbf/values.h"
#include "sql/table_source.h"
#include "sql/value.h"

namespace pendrel::sql {

// Static type of a stored field.
SqlType FieldType(const FieldDesc& f);

// Decodes field f of record rec (of a table with that schema) into out. Text loses its trailing
// blanks and is converted from `cp`; it points into rec when it needs no conversion, else into
// arena. Memo fields are not read here (see TableSource::ReadMemo): they decode as NULL.
void DecodeField(const dbf::Schema& schema, const FieldDesc& f, const uint8_t* rec, const dbf::Utf8Table& cp,
                 Arena* arena, Value* out);

// A C field of `width` bytes at p: trailing blanks dropped a word at a time, then an ASCII test a word
// at a time. Most stored text needs no conversion and points straight into the record; the rest is
// converted from `cp` into arena.
__attribute__((always_inline)) inline void DecodeCharacter(const uint8_t* p, size_t width, const dbf::Utf8Table& cp, Arena* arena, Value* out) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull, kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
  auto plain = [&](uint64_t w) { return ((w | ((w - kOnes) & ~w)) & kHigh) == 0; };  // no high bit, no zero byte
  size_t n = width;
  // Trailing blanks: whole blank words, then the blanks at the top of the last word.
  for (uint64_t w; n >= 8;) {
    std::memcpy(&w, p + n - 8, 8);
    w ^= kBlanks;
    if (w != 0) {
      n -= static_cast<size_t>(__builtin_clzll(w)) / 8;
      break;
    }
    n -= 8;
  }
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  bool ascii = true;
  if (n >= 8) {
    uint64_t w;
    size_t i = 0;
    for (; ascii && i + 8 <= n; i += 8) ascii = (std::memcpy(&w, p + i, 8), plain(w));
    if (ascii && i < n) ascii = (std::memcpy(&w, p + n - 8, 8), plain(w));
  } else if (width >= 8 && n > 0) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t mask = ~0ull >> (64 - 8 * n);
    ascii = plain((w & mask) | (kBlanks & ~mask));
  } else {
    for (size_t i = 0; ascii && i < n; ++i) ascii = p[i] < 0x80 && p[i] != 0;
  }
  if (ascii) {
    out->SetText(std::string_view(reinterpret_cast<const char*>(p), n));
  } else {
    char* d = arena->Reserve(n * 4);
    out->SetText(arena->Commit(cp.Decode(p, n, d)));
  }
}

// The common form of a stored N field of width w at p, right-aligned digits with an optional minus and
// at least the declared decimals, as a decimal at `scale` (further fraction digits are cut); false
// sends anything else (blank, junk, fewer decimals, over 18 digits) to the general reader.
__attribute__((always_inline)) inline bool FastNumeric(const uint8_t* p, uint32_t w, int decimals, int scale, Value* out) {
  uint32_t i = 0;
  // The leading blanks, eight bytes a step: the first byte that is no blank ends them.
  for (; i + 8 <= w; i += 8) {
    uint64_t b;
    std::memcpy(&b, p + i, 8);
    b ^= 0x2020202020202020ull;
    if (b != 0) {
      i += static_cast<uint32_t>(__builtin_ctzll(b)) / 8;
      goto digits;
    }
  }
  while (i < w && p[i] == ' ') ++i;
digits:
  if (i == w) return false;
  bool neg = false;
  if (p[i] == '-') {
    neg = true;
    ++i;
  }
  const uint8_t* q = p + i;
  const uint8_t* const end = p + w;
  uint64_t v = 0;
  unsigned d;
  const uint8_t* const int_start = q;
  for (; q < end && (d = static_cast<unsigned>(*q) - '0') < 10; ++q) v = v * 10 + d;
  int digits = static_cast<int>(q - int_start), frac = 0;
  if (q < end && *q == '.') {
    const uint8_t* const frac_start = ++q;
    for (; q < end && (d = static_cast<unsigned>(*q) - '0') < 10; ++q) v = v * 10 + d;
    frac = static_cast<int>(q - frac_start);
    digits += frac;
  }
  if (q != end || digits == 0 || digits > 18) return false;
  if (frac < decimals || frac > 18) return false;
  if (frac > scale) v /= static_cast<uint64_t>(Pow10(frac - scale));
  out->SetDecimal(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v), scale);
  return true;
}

}  // namespace pendrel::sql
