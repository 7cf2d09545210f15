/*
 * Keeps a dataset's fields in order and finds them by name without regard to case. Add stores each
 * field with its upper-cased name and an FNV-1a hash of that name, then rebuilds an open-addressed
 * table of indexes. Both FindField overloads hash the name they are given with the same folding
 * and probe that table.
 */
#include "db/fields.h"

#include "db/field.h"

namespace {

constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

// ASCII letters are upper-cased by arithmetic ('a' 0x61 to 'A' 0x41); other units go through
// QChar::toUpper, one UTF-16 unit at a time.
inline char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return QChar(c).toUpper().unicode();
}

inline uint32_t Step(uint32_t h, char16_t c) { return (h ^ c) * kFnvPrime; }

}  // namespace

TFields::TFields() = default;
TFields::~TFields() = default;

void TFields::Add(std::unique_ptr<TField> field) {
  // Folded one UTF-16 unit at a time, as the lookup folds the name it is given.
  QString upper = field->FieldName();
  uint32_t h = kFnvBasis;
  for (QChar& c : upper) {
    c = QChar(Fold(c.unicode()));
    h = Step(h, c.unicode());
  }
  upper_.push_back(std::move(upper));
  hash_.push_back(h);
  list_.push_back(std::move(field));
  Rehash();
}

void TFields::Clear() {
  list_.clear();
  upper_.clear();
  hash_.clear();
  table_.clear();
  mask_ = 0;
}

// The table size is a power of two, at least 8 and at least twice the field count: 5 fields give
// 16 slots and mask 15. At most half full, the table always has an empty slot, so every probe
// ends.
void TFields::Rehash() {
  size_t size = 8;
  while (size < list_.size() * 2) size *= 2;
  table_.assign(size, -1);
  mask_ = static_cast<uint32_t>(size - 1);
  for (size_t i = 0; i < list_.size(); ++i) {
    uint32_t slot = hash_[i] & mask_;
    while (table_[slot] >= 0) slot = (slot + 1) & mask_;
    table_[slot] = static_cast<int32_t>(i);
  }
}

TField* TFields::FindField(QStringView name) const {
  if (table_.empty()) return nullptr;
  uint32_t h = kFnvBasis;
  const QChar* p = name.data();
  const qsizetype n = name.size();
  for (qsizetype k = 0; k < n; ++k) h = Step(h, Fold(p[k].unicode()));
  for (uint32_t slot = h & mask_;; slot = (slot + 1) & mask_) {
    const int32_t i = table_[slot];
    if (i < 0) return nullptr;
    // A different hash or length rules the entry out, and the loop moves on to the next slot.
    if (hash_[static_cast<size_t>(i)] != h) continue;
    const QString& u = upper_[static_cast<size_t>(i)];
    if (u.size() != n) continue;
    const QChar* q = u.constData();
    qsizetype k = 0;
    while (k < n && Fold(p[k].unicode()) == q[k].unicode()) ++k;
    if (k == n) return list_[static_cast<size_t>(i)].get();
  }
}

TField* TFields::FindField(const char* name) const {
  if (!name) return nullptr;
  // ASCII names are folded byte by byte; anything else goes through a QString.
  uint32_t h = kFnvBasis;
  qsizetype n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p, ++n) {
    // A non-ASCII byte sends the whole name through UTF-8 decoding and the QStringView overload,
    // so both paths fold names alike.
    if (*p >= 0x80) return FindField(QStringView(QString::fromUtf8(name)));
    h = Step(h, Fold(*p));
  }
  if (table_.empty()) return nullptr;
  for (uint32_t slot = h & mask_;; slot = (slot + 1) & mask_) {
    const int32_t i = table_[slot];
    if (i < 0) return nullptr;
    if (hash_[static_cast<size_t>(i)] != h) continue;
    const QString& u = upper_[static_cast<size_t>(i)];
    if (u.size() != n) continue;
    const QChar* q = u.constData();
    qsizetype k = 0;
    while (k < n && Fold(static_cast<unsigned char>(name[k])) == q[k].unicode()) ++k;
    if (k == n) return list_[static_cast<size_t>(i)].get();
  }
}
