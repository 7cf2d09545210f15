// Opening a table: resolving its name, checking its header against itself and the file.
#include <cstring>

#include "dbf/format.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// Only ASCII letters are folded. Other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// For example, "t.dbf" splits into "." and "t.dbf", while "/t.dbf" splits into "/" and "t.dbf".
void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

// A dir of "." or empty returns the name alone, so Join(".", x) round-trips what SplitPath
// produced.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Integers in the table header are little-endian.
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The type letter is checked after being uppercased.
bool KnownType(char t) {
  switch (t) {
    case 'C': case 'N': case 'F': case 'D': case 'L': case 'M': case 'G': case 'P':
    case 'I': case 'B': case 'Y': case 'T': case 'V': case 'Q': case '0':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Tries the exact name first, which costs one existence check. Otherwise it lists the directory
// and takes the first case-insensitive match in listing order, which on PosixEnv is readdir order.
// A listing error is returned as is.
Result<std::string> FindFileNoCase(Env* env, const std::string& dir, const std::string& name) {
  std::string exact = Join(dir, name);
  if (env->Exists(exact)) return exact;
  PENDREL_ASSIGN_OR_RETURN(auto names, env->List(dir.empty() ? "." : dir));
  for (const auto& n : names)
    if (EqualNoCase(n, name)) return Join(dir, n);
  return Status::NotFound(exact + ": no such file");
}

// Tries the path as given, then a case-insensitive match in its directory. If the base name has no
// dot, it then tries ".dbf" as well, so "data/Cust" can resolve to "data/CUST.DBF".
Result<std::string> ResolveTablePath(Env* env, const std::string& path) {
  if (path.empty()) return Status::InvalidInput("empty table name");
  if (env->Exists(path)) return path;
  std::string dir, base;
  SplitPath(path, &dir, &base);
  auto found = FindFileNoCase(env, dir, base);
  if (found.ok()) return found;
  if (base.find('.') == std::string::npos) {
    auto with_ext = FindFileNoCase(env, dir, base + ".dbf");
    if (with_ext.ok()) return with_ext;
    return Status::NotFound(path + ".DBF: no such table");
  }
  return Status::NotFound(path + ": no such table");
}

// Swaps the table's extension for `ext` and searches ignoring case. For example, "x/Orders.dbf"
// with "fpt" can find "x/ORDERS.FPT". It returns an empty string when nothing matches or the
// listing fails.
std::string FindCompanion(Env* env, const std::string& dbf_path, const std::string& ext) {
  std::string dir, base;
  SplitPath(dbf_path, &dir, &base);
  size_t dot = base.rfind('.');
  std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  auto found = FindFileNoCase(env, dir, stem + "." + ext);
  return found.ok() ? found.value() : std::string();
}

Result<std::unique_ptr<Table>> Table::OpenInFolder(const std::string& dir, const std::string& name,
                                                   const OpenOptions& options) {
  return Open(Join(dir, name), options);
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, const OpenOptions& options) {
  // The Table is filled in step by step, and an error at any step frees it through the unique_ptr.
  std::unique_ptr<Table> t(new Table);
  t->env_ = options.env ? options.env : DefaultEnv();
  PENDREL_ASSIGN_OR_RETURN(t->path_, ResolveTablePath(t->env_, path));
  t->writable_ = options.writable;
  PENDREL_ASSIGN_OR_RETURN(t->file_, t->env_->Open(t->path_, options.writable ? OpenMode::kReadWrite : OpenMode::kRead));

  // Header first, then the size: a concurrent appender writes the records before the count.
  uint8_t fixed[kHeaderSize];
  size_t got = 0;
  PENDREL_RETURN_IF_ERROR(t->file_->ReadAt(0, fixed, sizeof fixed, &got));
  if (got < kHeaderSize)
    return Status::Corruption(t->Where("file of " + std::to_string(got) + " bytes is too short for a table header"));
  // The header length in the fixed part decides how much to read, and never less than kHeaderSize.
  uint32_t hlen = U16(fixed + kOffHeaderLength);
  std::vector<uint8_t> hdr(hlen > kHeaderSize ? hlen : kHeaderSize);
  PENDREL_RETURN_IF_ERROR(t->file_->ReadAt(0, hdr.data(), hdr.size(), &got));
  PENDREL_ASSIGN_OR_RETURN(uint64_t size, t->file_->Size());
  // A file shorter than its stated header length has its size clamped to the bytes actually read,
  // so ParseHeader's header-length check rejects it.
  if (got < hdr.size()) size = got < size ? got : size;
  PENDREL_RETURN_IF_ERROR(t->ParseHeader(hdr, size));
  PENDREL_RETURN_IF_ERROR(t->OpenCompanions(options));
  return t;
}

Status Table::CheckedCount(uint32_t count, uint64_t file_size, uint32_t* out) const {
  // Callers must ensure file_size >= header_length_. ParseHeader has already checked this, and
  // Refresh checks it itself. room counts only whole records. For example, a header of 296,
  // records of 50 and a file of 1297 bytes give room 20.
  uint64_t room = (file_size - header_length_) / record_length_;
  if (count > room)
    return Status::Corruption(Where("record count " + std::to_string(count) + " at offset 4 is larger than the file holds (" +
                                    std::to_string(room) + " records in " + std::to_string(file_size) + " bytes)"));
  *out = count;
  return Status::Ok();
}

Status Table::ParseHeader(const std::vector<uint8_t>& hdr, uint64_t file_size) {
  const uint8_t* h = hdr.data();
  version_ = h[kOffVersion];
  if (!IsKnownVersion(version_)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version_);
    return Status::NotSupported(Where(std::string("unknown table version ") + buf + " at offset 0"));
  }
  // The year byte counts from 1900.
  last_update_ = Date{1900 + h[1], h[2], h[3]};
  table_flags_ = h[kOffTableFlags];
  codepage_mark_ = h[kOffCodePage];
  header_length_ = U16(h + kOffHeaderLength);
  record_length_ = U16(h + kOffRecordLength);
  uint32_t count = U32(h + kOffCount);
  const bool vfp = IsVisualFoxPro(version_);
  // The smallest valid header holds the fixed part, one field descriptor and the terminator byte.
  if (header_length_ < kHeaderSize + kFieldDescriptorSize + 1 || header_length_ > file_size)
    return Status::Corruption(Where("header length " + std::to_string(header_length_) +
                                    " at offset 8 is out of range (file has " + std::to_string(file_size) + " bytes)"));
  if (record_length_ < 2)
    return Status::Corruption(Where("record length " + std::to_string(record_length_) + " at offset 10 is out of range"));

  std::vector<Field> fields;
  // Byte 0 of each record is the deletion flag, so fields start at 1.
  uint32_t offset = 1;
  uint32_t pos = kHeaderSize;
  while (pos < header_length_ && h[pos] != kHeaderTerminator) {
    if (pos + kFieldDescriptorSize > header_length_)
      return Status::Corruption(Where("field descriptor at offset " + std::to_string(pos) + " runs past the header"));
    const uint8_t* d = h + pos;
    Field f;
    size_t nlen = 0;
    while (nlen < 11 && d[kFdName + nlen] != 0) ++nlen;
    f.name.assign(reinterpret_cast<const char*>(d), nlen);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty()) return Status::Corruption(Where("field at offset " + std::to_string(pos) + " has no name"));
    char letter = static_cast<char>(d[kFdType]);
    // Lowercase type letters are accepted and folded, while type_letter keeps the raw byte.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (!KnownType(letter))
      return Status::NotSupported(Where("field " + f.name + " at offset " + std::to_string(pos) + " has unknown type '" +
                                        std::string(1, letter) + "'"));
    f.type = static_cast<FieldType>(letter);
    f.type_letter = d[kFdType];
    f.width = d[kFdWidth];
    f.decimals = d[kFdDecimals];
    // Field flags are read only in Visual FoxPro tables and are zero elsewhere.
    f.flags = vfp ? d[kFdFlags] : 0;
    f.nullable = (f.flags & kFieldNullable) != 0;
    f.system = (f.flags & kFieldSystem) != 0 || f.type == FieldType::kNullFlags;
    f.binary = (f.flags & kFieldBinary) != 0 || f.type == FieldType::kVarbinary;
    f.offset = offset;
    std::string where = "field " + f.name + " at offset " + std::to_string(pos);
    if (f.width == 0) return Status::Corruption(Where(where + " has width 0"));
    uint32_t want = 0;
    switch (f.type) {
      case FieldType::kDate: want = 8; break;
      case FieldType::kLogical: want = 1; break;
      case FieldType::kInteger: want = 4; break;
      case FieldType::kCurrency: case FieldType::kDateTime: want = 8; break;
      case FieldType::kDouble:
        // In Visual FoxPro, 'B' is an 8-byte double. In other tables it is a memo reference.
        if (vfp) want = 8; else f.memo = true;
        break;
      case FieldType::kMemo: case FieldType::kGeneral: case FieldType::kPicture:
        f.memo = true;
        break;
      default: break;
    }
    if (want != 0 && f.width != want)
      return Status::Corruption(Where(where + " has width " + std::to_string(f.width) + " where its type needs " + std::to_string(want)));
    if (f.memo) {
      // A memo pointer is either 4 binary bytes or 10 characters.
      if (f.width == 4) f.memo_binary_pointer = true;
      else if (f.width != 10)
        return Status::Corruption(Where(where + ": memo width " + std::to_string(f.width) + " is neither 4 nor 10"));
    }
    if ((f.type == FieldType::kNumeric || f.type == FieldType::kFloat) && f.decimals >= f.width)
      f.decimals = 0;  // decimals that cannot fit: the digits are read as they stand
    offset += f.width;
    // The running offset is checked after each field, so an overrun is reported at the first field
    // that causes it.
    if (offset > record_length_)
      return Status::Corruption(Where(where + " (width " + std::to_string(f.width) + ") runs past the end of the record (length " +
                                      std::to_string(record_length_) + ")"));
    fields.push_back(std::move(f));
    pos += kFieldDescriptorSize;
  }
  if (fields.empty()) return Status::Corruption(Where("no field descriptors in the header"));
  // The fields must fill the record exactly.
  if (offset != record_length_)
    return Status::Corruption(Where("record length " + std::to_string(record_length_) +
                                    " at offset 10 differs from the sum of the fields (" + std::to_string(offset) + ")"));

  // Bits of _NullFlags: a V/Q field takes one for "shorter than its width", a nullable one for null.
  int nf_index = -1;
  // Only the first _NullFlags field is used.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type == FieldType::kNullFlags) { nf_index = static_cast<int>(i); break; }
  if (nf_index >= 0) {
    int bit = 0;
    for (auto& f : fields) {
      if (f.type == FieldType::kNullFlags) continue;
      // Bits are handed out in field order, with a field's length bit before its null bit. For
      // example, a nullable V field followed by a nullable N field gives V bits 0 and 1 and N bit
      // 2.
      if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) f.varlen_bit = bit++;
      if (f.nullable) f.null_bit = bit++;
    }
    if (static_cast<uint32_t>(bit) > fields[nf_index].width * 8)
      return Status::Corruption(Where("_NullFlags of " + std::to_string(fields[nf_index].width) + " bytes cannot hold " +
                                      std::to_string(bit) + " flags"));
  } else {
    // Without _NullFlags there is nowhere to store a null, so no field is nullable.
    for (auto& f : fields) f.nullable = false;
  }
  schema_ = Schema(std::move(fields));

  PENDREL_RETURN_IF_ERROR(CheckedCount(count, file_size, &record_count_));
  // Sizes the read buffer to hold as many whole records as fit in 64 KiB. For example, 1000-byte
  // records give 65 records, or 65000 bytes.
  uint32_t per_block = 65536 / record_length_;
  if (per_block == 0) per_block = 1;
  block_.resize(static_cast<size_t>(per_block) * record_length_);
  return Status::Ok();
}

Status Table::OpenCompanions(const OpenOptions& options) {
  cdx_path_ = FindCompanion(env_, path_, "cdx");
  // A table with a structural index is refused for writing, because writing would leave the index
  // out of date.
  if (writable_ && has_structural_cdx())
    return Status::NotSupported(Where("the table has a structural index (" + (cdx_path_.empty() ? std::string("CDX") : cdx_path_) +
                                      "); this engine does not maintain it, so the table opens read-only only"));
  bool any_memo = false;
  for (const auto& f : schema_.fields()) any_memo = any_memo || f.memo;
  if (any_memo) {
    bool dbase = version_ == kDBase3Memo || version_ == kDBase4Memo;
    std::string fpt = FindCompanion(env_, path_, "fpt");
    std::string dbt = FindCompanion(env_, path_, "dbt");
    MemoKind kind;
    // FPT is preferred unless the version marks a dBase memo table and a DBT exists.
    if (!fpt.empty() && (!dbase || dbt.empty())) {
      memo_path_ = fpt;
      kind = MemoKind::kFpt;
    } else if (!dbt.empty()) {
      memo_path_ = dbt;
      // Only the dBase IV version uses the dBase IV layout. Every other table that uses a DBT is
      // read with the dBase III layout.
      kind = version_ == kDBase4Memo ? MemoKind::kDbt4 : MemoKind::kDbt3;
    } else {
      return Status::NotFound(Where("the table has memo fields but its memo file is missing"));
    }
    PENDREL_ASSIGN_OR_RETURN(memo_, MemoFile::Open(env_, memo_path_, kind, writable_));
  }
  // The code page comes from the header mark together with the text options.
  std::string cp = EffectiveCodePage(codepage_mark_, options.text);
  auto codec = TextCodec::Open(cp);
  if (!codec.ok()) return Status::NotSupported(Where(codec.status().message()));
  codec_ = std::move(codec).value();
  return Status::Ok();
}

Table::~Table() = default;

// Rereads only the record count and the file size, not the field layout, and checks the count
// against the size.
Status Table::Refresh() {
  uint8_t b[4];
  size_t got = 0;
  PENDREL_RETURN_IF_ERROR(file_->ReadAt(kOffCount, b, 4, &got));
  if (got != 4) return Status::Corruption(Where("header cut short at offset 4"));
  PENDREL_ASSIGN_OR_RETURN(uint64_t size, file_->Size());
  if (size < header_length_) return Status::Corruption(Where("file shorter than its header length"));
  uint32_t count = U32(b);
  PENDREL_RETURN_IF_ERROR(CheckedCount(count, size, &record_count_));
  block_count_ = 0;  // records may have changed under other processes
  return Status::Ok();
}

}  // namespace pendrel::dbf
