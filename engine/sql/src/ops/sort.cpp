#include <algorithm>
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
    case Kind::kDouble: {
      uint64_t bits;
      double d = v.d == 0 ? 0.0 : v.d;
      std::memcpy(&bits, &d, sizeof bits);
      bits = (bits >> 63) ? ~bits : bits ^ (1ULL << 63);
      PutBigEndian(bits, 8, out);
      return;
    }
    default: PutBigEndian(static_cast<uint64_t>(v.i) ^ (1ULL << 63), 8, out); return;
  }
}

SortOp::SortOp(OperatorPtr child, std::vector<SortKey> keys) : child_(std::move(child)), keys_(std::move(keys)) {
  width = child_->width;
}

Status SortOp::Open(ExecContext& ctx) {
  rows_.clear();
  order_.clear();
  pos_ = 0;
  PENDREL_RETURN_IF_ERROR(child_->Open(ctx));
  const size_t w = static_cast<size_t>(child_->width);
  Row r(w);
  size_t n = 0;
  // A decimal column whose values all fit 64 bits at their largest scale takes 8 bytes a value (and
  // the same scale in every row, so the bytes compare as the numbers), else 16. Whether they fit is
  // known from the smallest and largest value at each scale, gathered while the rows come in (a later
  // pass over all rows a key at a time would read the whole set once per key).
  struct ScaleRange {
    bool seen = false;
    int64_t lo = 0, hi = 0;
  };
  constexpr int kScales = 19;
  std::vector<ScaleRange> ranges(keys_.size() * kScales);
  while (child_->Next(ctx, r)) {
    rows_.append(r.data(), w);
    ++n;
    for (size_t k = 0; k < keys_.size(); ++k) {
      const Value& v = r[static_cast<size_t>(keys_[k].index)];
      if (v.kind != Kind::kDecimal) continue;
      ScaleRange& sr = ranges[k * kScales + std::min<size_t>(v.scale, kScales - 1)];
      if (!sr.seen) sr.seen = true, sr.lo = sr.hi = v.i;
      else sr.lo = std::min(sr.lo, v.i), sr.hi = std::max(sr.hi, v.i);
    }
  }
  if (!ctx.ok()) return ctx.status;
  // Each row's sort key becomes one byte string that memcmp orders as the keys do; the rows are then
  // ordered by (key, input position), which keeps the sort stable.
  std::vector<int> dec_scale(keys_.size(), -1);
  for (size_t k = 0; k < keys_.size(); ++k) {
    const ScaleRange* sr = ranges.data() + k * kScales;
    int sc = -1;
    for (int s = 0; s < kScales; ++s)
      if (sr[s].seen) sc = s;
    if (sc < 0) continue;
    bool fits = true;
    for (int s = 0; s < kScales && fits; ++s) {
      int64_t x;  // scaling up is monotonic: the extremes overflow first
      if (sr[s].seen && (!Rescale(sr[s].lo, s, sc, &x) || !Rescale(sr[s].hi, s, sc, &x))) fits = false;
    }
    if (fits) dec_scale[k] = sc;
  }
  std::string buf;
  buf.reserve(n * (keys_.size() * 10 + 8));
  std::vector<uint32_t, CachedAllocator<uint32_t>> off(n + 1, 0);
  for (size_t r = 0; r < n; ++r) {
    for (size_t ki = 0; ki < keys_.size(); ++ki) {
      const SortKey& k = keys_[ki];
      size_t start = buf.size();
      AppendSortKey(rows_[r * w + static_cast<size_t>(k.index)], &buf, dec_scale[ki]);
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
  order_.reserve(n);
  for (const Item& it : items) order_.push_back(it.idx);
  return Status::Ok();
}

bool SortOp::Next(ExecContext&, Row& out) {
  if (pos_ >= order_.size()) return false;
  const size_t w = static_cast<size_t>(width);
  out.resize(w);
  CopyValues(out.data(), rows_.data() + static_cast<size_t>(order_[pos_++]) * w, w);
  return true;
}

void SortOp::TakeSorted(PodBuffer<Value>* rows, std::vector<uint32_t, CachedAllocator<uint32_t>>* order) {
  if (pos_ == 0) *order = std::move(order_);
  else order->assign(order_.begin() + static_cast<std::ptrdiff_t>(pos_), order_.end());
  order_.clear();
  pos_ = 0;
  *rows = std::move(rows_);
  rows_.clear();
}

std::string SortOp::Describe() const {
  std::string s = "Sort by";
  for (size_t i = 0; i < keys_.size(); ++i)
    s += (i ? ", #" : " #") + std::to_string(keys_[i].index + 1) + (keys_[i].desc ? " DESC" : "");
  return s;
}

}  // namespace pendrel::sql
