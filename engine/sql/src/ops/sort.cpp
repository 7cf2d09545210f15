#include <algorithm>
#include <bit>
#include <cstring>

#include "ops.h"

namespace pendrel::sql {

namespace {

void PutBigEndian(uint64_t v, int bytes, std::string* out) {
  char b[8];
  v = __builtin_bswap64(v);
  std::memcpy(b, &v, 8);
  out->append(b + (8 - bytes), static_cast<size_t>(bytes));
}

// A double's bits as an unsigned number in the order of the doubles (-0 as 0).
uint64_t OrderedBits(double d) {
  uint64_t bits;
  d = d == 0 ? 0.0 : d;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits >> 63) ? ~bits : bits ^ (1ULL << 63);
}

using u128 = unsigned __int128;

// A staged text key: up to 15 bytes inline, then the length, or one of these marks in its place.
constexpr uint32_t kSlotLen = 15;
constexpr uint8_t kSlotNull = 0xFF, kSlotLong = 0xFE;
inline uint8_t* SlotBytes(Value* slot) { return reinterpret_cast<uint8_t*>(slot); }
inline const uint8_t* SlotBytes(const Value* slot) { return reinterpret_cast<const uint8_t*>(slot); }

// What the rows showed of one key column while they came in.
struct KeyStats {
  static constexpr int kScales = 19;
  Kind kind = Kind::kNull;  // of the non-NULL values
  bool mixed = false;       // non-NULL values of more than one kind
  bool has_null = false;
  bool texts = false;       // a text was seen
  // Text: lengths and the smallest and largest byte.
  uint32_t min_len = UINT32_MAX, max_len = 0;
  uint8_t lo_byte = 255, hi_byte = 0;
  // Decimal: the smallest and largest value at each scale.
  struct ScaleRange {
    bool seen = false;
    int64_t lo = 0, hi = 0;
  };
  ScaleRange ranges[kScales];
  // Logical, date: the smallest and largest number; double: of its ordered bits.
  uint64_t lo = UINT64_MAX, hi = 0;

  // Notes v and writes it to *slot (a text there is then rewritten by StageText).
  void Add(const Value& v, Value* slot) {
    if (v.is_null()) {
      has_null = true;
      *slot = v;
      SlotBytes(slot)[kSlotLen] = kSlotNull;  // read as the mark when the column is text
      return;
    }
    if (v.kind != kind) {
      if (kind != Kind::kNull) mixed = true;
      kind = v.kind;
    }
    switch (v.kind) {
      case Kind::kText:  // its bytes are read by StageText, a row later
        *slot = v;
        min_len = std::min(min_len, v.len);
        max_len = std::max(max_len, v.len);
        __builtin_prefetch(v.p);
        return;
      case Kind::kDecimal: {
        *slot = v;
        ScaleRange& sr = ranges[std::min<size_t>(v.scale, kScales - 1)];
        if (!sr.seen) sr.seen = true, sr.lo = sr.hi = v.i;
        else sr.lo = std::min(sr.lo, v.i), sr.hi = std::max(sr.hi, v.i);
        return;
      }
      case Kind::kDouble: {
        *slot = v;
        uint64_t b = OrderedBits(v.d);
        lo = std::min(lo, b), hi = std::max(hi, b);
        return;
      }
      default: {
        *slot = v;
        uint64_t b = static_cast<uint64_t>(v.i) ^ (1ULL << 63);
        lo = std::min(lo, b), hi = std::max(hi, b);
        return;
      }
    }
  }

  // Rewrites a staged text in its inline form: its bytes, then its length, when they fit, so that
  // packing the keys reads neither the held rows nor the text bytes again; notes its bytes. Called a
  // row after Add, so that the bytes (anywhere in memory) are fetched while the next row is made.
  void StageText(Value* slot) {
    if (slot->kind != Kind::kText) return;  // NULL (marked by Add)
    const Value v = *slot;
    const auto* s = reinterpret_cast<const uint8_t*>(v.p);
    uint8_t* out = SlotBytes(slot);
    uint8_t l = lo_byte, h = hi_byte;
    if (v.len <= kSlotLen) {
      for (uint32_t j = 0; j < v.len; ++j) out[j] = s[j], l = std::min(l, s[j]), h = std::max(h, s[j]);
      out[kSlotLen] = static_cast<uint8_t>(v.len);
    } else {
      for (uint32_t j = 0; j < v.len; ++j) l = std::min(l, s[j]), h = std::max(h, s[j]);
      out[kSlotLen] = kSlotLong;
    }
    lo_byte = l, hi_byte = h;
  }

  // The scale at which every decimal of the column fits 64 bits (the largest seen), or -1.
  int DecimalScale() const {
    int sc = -1;
    for (int s = 0; s < kScales; ++s)
      if (ranges[s].seen) sc = s;
    if (sc < 0) return -1;
    for (int s = 0; s < kScales; ++s) {
      int64_t x;  // scaling up is monotonic: the extremes overflow first
      if (ranges[s].seen && (!Rescale(ranges[s].lo, s, sc, &x) || !Rescale(ranges[s].hi, s, sc, &x))) return -1;
    }
    return sc;
  }
};

// One key column as a run of bits of the packed key: the numbers of its values, less the smallest one,
// in as few bits as the column's range needs; a text as one small number per character, the bytes
// shifted down to the smallest one seen, with 0 for the positions past a shorter text's end. NULL is
// a leading 0 bit (then all zero), any other value a leading 1, when the column has NULLs. DESC
// inverts the run.
struct PackedField {
  int index = 0;
  bool desc = false;
  Kind kind = Kind::kNull;
  bool nullable = false;
  int bits = 0;         // of the whole run, the NULL bit included
  int value_bits = 0;   // numbers: bits of the number
  uint64_t base = 0;    // numbers: subtracted first (an unsigned difference, modulo 2^64)
  int dec_scale = 0;    // decimals: every value at this scale
  int char_bits = 0;    // text: bits a character
  uint32_t chars = 0;   // text: characters (the longest text)
  int char_base = 0;    // text: subtracted from each byte
  bool swar = false;    // text: inline texts packed a word of characters at a time (PackInline)
};

// The first n of 8 bytes (a big-endian word), for n = 0..16 (beyond 8: all).
constexpr uint64_t HeadMask(uint32_t n) { return n >= 8 ? ~0ULL : n == 0 ? 0 : ~0ULL << (64 - 8 * n); }

// A big-endian word of 8 numbers below 2^c, a byte each, as one number of 8c bits (c = 1..8).
inline uint64_t Squeeze(uint64_t v, int c) {
  v = ((v & 0xFF00FF00FF00FF00ULL) >> (8 - c)) | (v & 0x00FF00FF00FF00FFULL);
  v = ((v & 0xFFFF0000FFFF0000ULL) >> (16 - 2 * c)) | (v & 0x0000FFFF0000FFFFULL);
  return ((v & 0xFFFFFFFF00000000ULL) >> (32 - 4 * c)) | (v & 0x00000000FFFFFFFFULL);
}

inline uint64_t LoadBigEndian(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return __builtin_bswap64(x);
}

// The characters of a staged inline text (all 16 bytes of the slot readable; those past len are
// masked off) as the field's run of bits, without a loop over the characters.
inline uint64_t PackInline(const uint8_t* slot, uint32_t len, const PackedField& f) {
  const int c = f.char_bits;
  const uint64_t base = 0x0101010101010101ULL * static_cast<uint64_t>(f.char_base);
  // No byte is below char_base, so subtracting it from every byte borrows nothing.
  const uint64_t m0 = HeadMask(len), m1 = HeadMask(len < 8 ? 0 : len - 8);
  const uint64_t w0 = Squeeze((LoadBigEndian(slot) & m0) - (base & m0), c);
  if (f.chars <= 8) return w0 >> (c * static_cast<int>(8 - f.chars));
  const uint64_t w1 = Squeeze((LoadBigEndian(slot + 8) & m1) - (base & m1), c);
  return (w0 << (c * static_cast<int>(f.chars - 8))) | (w1 >> (c * static_cast<int>(16 - f.chars)));
}

// Plans the packed key, or returns false when it does not fit 128 bits with `idx_bits` left over.
bool PlanPacked(const std::vector<SortKey>& keys, const std::vector<KeyStats>& stats, int idx_bits,
                std::vector<PackedField>* out) {
  int total = idx_bits;
  for (size_t k = 0; k < keys.size(); ++k) {
    const KeyStats& st = stats[k];
    if (st.mixed) return false;
    PackedField f;
    f.index = keys[k].index;
    f.desc = keys[k].desc;
    f.kind = st.kind;
    f.nullable = st.has_null && st.kind != Kind::kNull;
    switch (st.kind) {
      case Kind::kNull: break;  // all NULL: nothing to tell the rows apart
      case Kind::kText: {
        if (st.max_len == 0) break;
        const bool pad = st.min_len != st.max_len;  // 0 is taken for "past the end"
        const unsigned top = static_cast<unsigned>(st.hi_byte - st.lo_byte) + (pad ? 1 : 0);
        f.char_bits = std::max(1, static_cast<int>(std::bit_width(top)));
        f.char_base = st.lo_byte - (pad ? 1 : 0);
        if (st.max_len > 128) return false;
        f.chars = st.max_len;
        f.value_bits = f.char_bits * static_cast<int>(f.chars);
        f.swar = f.char_bits <= 8 && f.value_bits <= 64 && f.chars <= kSlotLen && f.char_base >= 0;
        break;
      }
      case Kind::kDecimal: {
        f.dec_scale = st.DecimalScale();
        if (f.dec_scale < 0) return false;
        int64_t lo = INT64_MAX, hi = INT64_MIN, x;
        for (int s = 0; s < KeyStats::kScales; ++s) {
          if (!st.ranges[s].seen) continue;
          Rescale(st.ranges[s].lo, s, f.dec_scale, &x);
          lo = std::min(lo, x);
          Rescale(st.ranges[s].hi, s, f.dec_scale, &x);
          hi = std::max(hi, x);
        }
        f.base = static_cast<uint64_t>(lo);
        f.value_bits = static_cast<int>(std::bit_width(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo)));
        break;
      }
      default:
        f.base = st.lo;
        f.value_bits = static_cast<int>(std::bit_width(st.hi - st.lo));
        break;
    }
    f.bits = f.value_bits + (f.nullable ? 1 : 0);
    total += f.bits;
    if (total > 128) return false;
    out->push_back(f);
  }
  return true;
}

template <typename K>
K LowMask(int bits) {
  return bits >= static_cast<int>(sizeof(K) * 8) ? ~K{0} : (K{1} << bits) - 1;
}

// The packed key of one row (its staged keys, and the row for a text too long to stage) with the
// row's number in its lowest idx_bits, so that equal keys keep the input order and every key is
// distinct.
template <typename K>
K PackRow(const Value* staged, const Value* row, const std::vector<PackedField>& fields, int idx_bits, size_t r) {
  K key = 0;
  for (size_t k = 0; k < fields.size(); ++k) {
    const PackedField& f = fields[k];
    const Value& v = staged[k];
    const uint8_t* text = nullptr;
    uint32_t len = 0;
    bool null = v.is_null();
    if (f.kind == Kind::kText) {
      const uint8_t* slot = SlotBytes(&v);
      null = slot[kSlotLen] == kSlotNull;
      if (slot[kSlotLen] == kSlotLong) {
        const Value& t = row[f.index];
        text = reinterpret_cast<const uint8_t*>(t.p), len = t.len;
      } else if (!null) {
        text = slot, len = slot[kSlotLen];
      }
    }
    if (f.nullable) {
      if (null) {
        key <<= f.bits;
        if (f.desc) key |= LowMask<K>(f.bits);
        continue;
      }
      key = (key << 1) | 1;
    }
    if (f.value_bits > 0) {
      switch (f.kind) {
        case Kind::kText:
          if (f.swar && text == SlotBytes(&v)) {
            key = (key << f.value_bits) | PackInline(text, len, f);
          } else {
            for (uint32_t j = 0; j < len; ++j) key = (key << f.char_bits) | static_cast<unsigned>(text[j] - f.char_base);
            key <<= f.char_bits * static_cast<int>(f.chars - len);
          }
          break;
        case Kind::kDecimal: {
          int64_t at = v.i;
          if (v.scale != f.dec_scale) Rescale(v.i, v.scale, f.dec_scale, &at);  // fits: checked beforehand
          key = (key << f.value_bits) | (static_cast<uint64_t>(at) - f.base);
          break;
        }
        case Kind::kDouble:
          key = (key << f.value_bits) | (OrderedBits(v.d) - f.base);
          break;
        default:
          key = (key << f.value_bits) | ((static_cast<uint64_t>(v.i) ^ (1ULL << 63)) - f.base);
          break;
      }
    }
    if (f.desc) key ^= LowMask<K>(f.bits);
  }
  return (key << idx_bits) | static_cast<K>(r);
}

template <typename K>
void InsertionSort(K* a, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    K x = a[i];
    size_t j = i;
    for (; j > 0 && x < a[j - 1]; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// Most-significant-digit radix sort of a[0..n), which agree above their lowest `bits` bits: each
// pass splits the run by the next 8 or 11 bits (a digit all keys share costs only its count) and
// sorts each part on; short runs end in an insertion sort. count holds 2049 counters per level.
template <typename K>
void RadixSort(K* a, K* tmp, size_t n, int bits, uint32_t* count) {
  while (n > 48 && bits > 0) {
    const int d = std::min(bits, n >= 4096 ? 11 : 8);
    const int shift = bits - d;
    const uint32_t mask = (1u << d) - 1;
    const size_t buckets = size_t{1} << d;
    std::fill(count, count + buckets + 1, 0u);
    for (size_t i = 0; i < n; ++i) ++count[(static_cast<uint64_t>(a[i] >> shift) & mask) + 1];
    bits = shift;
    if (std::find(count + 1, count + buckets + 1, static_cast<uint32_t>(n)) != count + buckets + 1) continue;
    for (size_t b = 1; b <= buckets; ++b) count[b] += count[b - 1];
    // count[b] is now where bucket b starts; scattering moves it to where bucket b + 1 starts.
    for (size_t i = 0; i < n; ++i) tmp[count[static_cast<uint64_t>(a[i] >> shift) & mask]++] = a[i];
    std::memcpy(static_cast<void*>(a), tmp, n * sizeof(K));
    size_t start = 0;
    for (size_t b = 0; b < buckets; ++b) {
      const size_t end = count[b];
      if (end - start > 1) RadixSort(a + start, tmp + start, end - start, bits, count + 2049);
      start = end;
    }
    return;
  }
  InsertionSort(a, n);
}

// Room for n values of T from the block cache, not initialised (every one is written before it is read).
template <typename T>
struct Scratch {
  explicit Scratch(size_t n) : p(static_cast<T*>(CacheAlloc(n * sizeof(T), &cap))) {}
  ~Scratch() { CacheFree(p, cap); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* p;
  size_t cap = 0;
};

template <typename K>
void SortPacked(const RowBlocks& rows, const RowBlocks& staged, const std::vector<PackedField>& fields, int idx_bits,
                int total_bits, SortOp::RowOrder* sorted) {
  const size_t n = rows.size();
  Scratch<K> keys(n), tmp(n);
  for (size_t r = 0; r < n; ++r) {
    if (r + 16 < n) __builtin_prefetch(staged.row(r + 16));
    keys.p[r] = PackRow<K>(staged.row(r), rows.row(r), fields, idx_bits, r);
  }
  std::vector<uint32_t> count(static_cast<size_t>(total_bits / 8 + 2) * 2049);
  RadixSort(keys.p, tmp.p, n, total_bits, count.data());
  sorted->reserve(n);
  const K idx_mask = LowMask<K>(idx_bits);
  for (size_t i = 0; i < n; ++i) sorted->push_back(rows.row(static_cast<size_t>(keys.p[i] & idx_mask)));
}

}  // namespace

// Order-preserving bytes of a value: NULL first, then the value. Text ends with a NUL byte, which no
// text holds, so a shorter prefix sorts first.
void AppendSortKey(const Value& v, std::string* out, int decimal_scale) {
  if (v.is_null()) {
    out->push_back('\0');
    return;
  }
  out->push_back('\1');
  switch (v.kind) {
    case Kind::kText:
      out->append(v.p, v.len);
      out->push_back('\0');
      return;
    case Kind::kDecimal: {
      int64_t at;
      if (decimal_scale >= 0 && Rescale(v.i, v.scale, decimal_scale, &at)) {  // 8 bytes at the column's scale
        PutBigEndian(static_cast<uint64_t>(at) ^ (1ULL << 63), 8, out);
        return;
      }
      __int128 x = static_cast<__int128>(v.i) * Pow10(18 - v.scale);
      unsigned __int128 u = static_cast<unsigned __int128>(x) ^ (static_cast<unsigned __int128>(1) << 127);
      PutBigEndian(static_cast<uint64_t>(u >> 64), 8, out);
      PutBigEndian(static_cast<uint64_t>(u), 8, out);
      return;
    }
    case Kind::kDouble:
      PutBigEndian(OrderedBits(v.d), 8, out);
      return;
    default: PutBigEndian(static_cast<uint64_t>(v.i) ^ (1ULL << 63), 8, out); return;
  }
}

RowBlocks::RowBlocks(size_t width) : width_(std::max<size_t>(width, 1)) {
  // About 1 MiB a block: large enough for few blocks, small enough to come from the block cache.
  per_block_ = std::bit_floor(std::max<size_t>(1, (size_t{1} << 16) / width_));
  shift_ = static_cast<size_t>(std::countr_zero(per_block_));
  fill_ = per_block_;
}

RowBlocks::~RowBlocks() {
  for (const Block& b : blocks_) CacheFree(b.p, b.bytes);
}

void RowBlocks::NewBlock() {
  size_t got = 0;
  void* p = CacheAlloc(per_block_ * width_ * sizeof(Value), &got);
  blocks_.push_back({static_cast<Value*>(p), got});
  fill_ = 0;
}

void RowBlocks::clear() {
  for (const Block& b : blocks_) CacheFree(b.p, b.bytes);
  blocks_.clear();
  fill_ = per_block_;
  size_ = 0;
}

SortOp::SortOp(OperatorPtr child, std::vector<SortKey> keys) : child_(std::move(child)), keys_(std::move(keys)) {
  width = child_->width;
}

Status SortOp::Open(ExecContext& ctx) {
  sorted_.clear();
  pos_ = 0;
  PENDREL_RETURN_IF_ERROR(child_->Open(ctx));
  const size_t w = static_cast<size_t>(child_->width);
  if (rows_ == nullptr || rows_.use_count() > 1) rows_ = std::make_shared<RowBlocks>(w);
  else rows_->clear();
  RowBlocks& rows = *rows_;
  Row r(w);
  // How each key column must be written to fit as few bits as it can is learnt while the rows come
  // in (a later pass over the held rows a key at a time would read the whole set once per key).
  std::vector<KeyStats> stats(keys_.size());
  RowBlocks staged(keys_.size());  // each row's keys, a Value each (see KeyStats::Add)
  std::vector<size_t> text_keys;
  Value* last = nullptr;  // the previous row's staged keys, whose texts are still to be staged
  auto stage_texts = [&](Value* slots) {
    for (size_t k : text_keys) stats[k].StageText(slots + k);
  };
  while (child_->Next(ctx, r)) {
    CopyValues(rows.Add(), r.data(), w);
    Value* slot = staged.Add();
    for (size_t k = 0; k < keys_.size(); ++k) {
      const Value& v = r[static_cast<size_t>(keys_[k].index)];
      if (v.kind == Kind::kText && !stats[k].texts) stats[k].texts = true, text_keys.push_back(k);
      stats[k].Add(v, slot + k);
    }
    if (last != nullptr) stage_texts(last);
    last = slot;
  }
  if (last != nullptr) stage_texts(last);
  if (!ctx.ok()) return ctx.status;
  const size_t n = rows.size();
  if (n <= 1) {
    for (size_t i = 0; i < n; ++i) sorted_.push_back(rows.row(i));
    return Status::Ok();
  }
  // Every key column and the row's number packed into one or two machine words, ordered as numbers
  // by a radix sort; keys that do not fit are compared as byte strings.
  const int idx_bits = static_cast<int>(std::bit_width(n - 1));
  std::vector<PackedField> fields;
  if (n <= UINT32_MAX && PlanPacked(keys_, stats, idx_bits, &fields)) {
    int total = idx_bits;
    for (const PackedField& f : fields) total += f.bits;
    if (total <= 64) SortPacked<uint64_t>(rows, staged, fields, idx_bits, total, &sorted_);
    else SortPacked<u128>(rows, staged, fields, idx_bits, total, &sorted_);
    return Status::Ok();
  }
  std::vector<int> dec_scale(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) dec_scale[k] = stats[k].DecimalScale();
  SortByBytes(n, dec_scale);
  return Status::Ok();
}

// Each row's sort key becomes one byte string that memcmp orders as the keys do; the rows are then
// ordered by (key, input position), which keeps the sort stable.
void SortOp::SortByBytes(size_t n, const std::vector<int>& dec_scale) {
  const RowBlocks& rows = *rows_;
  std::string buf;
  buf.reserve(n * (keys_.size() * 10 + 8));
  std::vector<uint32_t, CachedAllocator<uint32_t>> off(n + 1, 0);
  for (size_t r = 0; r < n; ++r) {
    const Value* row = rows.row(r);
    for (size_t ki = 0; ki < keys_.size(); ++ki) {
      const SortKey& k = keys_[ki];
      size_t start = buf.size();
      AppendSortKey(row[static_cast<size_t>(k.index)], &buf, dec_scale[ki]);
      if (k.desc)
        for (size_t b = start; b < buf.size(); ++b) buf[b] = static_cast<char>(~static_cast<unsigned char>(buf[b]));
    }
    // Zero padding to whole words: the keys are prefix-free, so padded keys compare as the keys do.
    buf.append((8 - buf.size() % 8) % 8, '\0');
    off[r + 1] = static_cast<uint32_t>(buf.size());
  }
  // The first 24 key bytes travel with each item, so most comparisons never read the key buffer.
  struct Item {
    uint64_t w[3];
    uint32_t idx;
  };
  const char* base = buf.data();
  auto word = [base](uint32_t at) {
    uint64_t x;
    std::memcpy(&x, base + at, 8);
    return __builtin_bswap64(x);
  };
  std::vector<Item, CachedAllocator<Item>> items(n);
  for (size_t r = 0; r < n; ++r) {
    Item& it = items[r];
    it.idx = static_cast<uint32_t>(r);
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t at = off[r] + 8 * k;
      it.w[k] = at < off[r + 1] ? word(at) : 0;
    }
  }
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.w[0] != b.w[0]) return a.w[0] < b.w[0];
    if (a.w[1] != b.w[1]) return a.w[1] < b.w[1];
    if (a.w[2] != b.w[2]) return a.w[2] < b.w[2];
    uint32_t pa = off[a.idx] + 24, pb = off[b.idx] + 24;
    const uint32_t ea = off[a.idx + 1], eb = off[b.idx + 1];
    for (; pa < ea && pb < eb; pa += 8, pb += 8) {
      uint64_t x = word(pa), y = word(pb);
      if (x != y) return x < y;
    }
    if (pa < ea || pb < eb) return pa >= ea;  // the shorter key is all zero padding from here
    return a.idx < b.idx;
  });
  sorted_.resize(n);
  for (size_t i = 0; i < n; ++i) sorted_[i] = rows.row(items[i].idx);
}

bool SortOp::Next(ExecContext&, Row& out) {
  if (pos_ >= sorted_.size()) return false;
  const size_t w = static_cast<size_t>(width);
  out.resize(w);
  CopyValues(out.data(), sorted_[pos_++], w);
  return true;
}

void SortOp::TakeSorted(std::shared_ptr<void>* owner, RowOrder* rows) {
  if (pos_ == 0) *rows = std::move(sorted_);
  else rows->assign(sorted_.begin() + static_cast<std::ptrdiff_t>(pos_), sorted_.end());
  sorted_.clear();
  pos_ = 0;
  *owner = std::move(rows_);
}

std::string SortOp::Describe() const {
  std::string s = "Sort by";
  for (size_t i = 0; i < keys_.size(); ++i)
    s += (i ? ", #" : " #") + std::to_string(keys_[i].index + 1) + (keys_[i].desc ? " DESC" : "");
  return s;
}

}  // namespace pendrel::sql
