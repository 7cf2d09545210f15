/*
 * Checks field definitions and writes a new, empty DBF table, with an empty FPT memo file when any
 * field is M, G or P; also deletes a table with its memo and CDX companions. CreateTable checks
 * each definition, builds the descriptors and the record length, and adds the hidden _NullFlags
 * field when nullable or V/Q fields need bits. It refuses to replace a table or memo file found
 * under any letter case, then writes the header, descriptors, terminator, optional backlink and
 * end-of-file marker in one write. When the memo file cannot be made, the new table file is
 * removed.
 */
#include "dbf/create.h"

#include <cstring>

#include "dbf/format.h"
#include "dbf/memo.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// The width a type always has; 0 means the definition's width is used. In Visual FoxPro, B is an
// 8-byte double and memo pointers are 4-byte integers; otherwise both take 10 bytes.
int FixedWidth(char type, bool vfp) {
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'I': return 4;
    case 'B': return vfp ? 8 : 10;
    case 'Y': case 'T': return 8;
    case 'M': case 'G': case 'P': return vfp ? 4 : 10;
    default: return 0;
  }
}

bool HasExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // The dot must come at least two characters after the last slash: "a/.x" counts as having no
  // extension, and a dot in a folder name ("a.b/c") is ignored.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "." for a bare name, and "/" for a file in the root folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemPath(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Only ASCII letters change, so the result does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

Status ValidateFieldDef(const FieldDef& def) {
  const std::string& n = def.name;
  // At most 10 characters, so that a name fits the 11-byte descriptor field with a NUL after it.
  if (n.empty() || !((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')))
    return Status::InvalidInput("field name '" + n + "' does not begin with a letter");
  if (n.size() > 10) return Status::InvalidInput("field name '" + n + "' is longer than 10 characters");
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return Status::InvalidInput("field name '" + n + "' holds a character other than letters, digits and '_'");
  // Lower-case type letters are accepted.
  char t = def.type >= 'a' && def.type <= 'z' ? static_cast<char>(def.type - 32) : def.type;
  if (t == '\0') return Status::InvalidInput("field " + n + " has no type");
  if (std::strchr("CNFDLMGPIBYTVQ", t) == nullptr)
    return Status::InvalidInput("field " + n + " has unknown type '" + std::string(1, t) + "'");
  // Fixed-width types skip the width and decimal checks. Because vfp is true here, B counts as
  // fixed for both table kinds.
  if (FixedWidth(t, true) != 0) return Status::Ok();
  if (def.width <= 0) return Status::InvalidInput("field " + n + " has a length of 0 or less");
  if ((t == 'C' || t == 'V' || t == 'Q') && def.width > 254)
    return Status::InvalidInput("field " + n + " is longer than 254");
  if (t == 'N' || t == 'F') {
    if (def.width > 20) return Status::InvalidInput("numeric field " + n + " is wider than 20");
    // Decimals may be at most width - 2, leaving room for a digit and the point: width 5 allows 3
    // ("9.999"). The decimals > 0 test lets a narrow field still take 0 decimals.
    if (def.decimals < 0 || (def.decimals > 0 && def.decimals > def.width - 2))
      return Status::InvalidInput("numeric field " + n + " cannot hold " + std::to_string(def.decimals) + " decimals");
  }
  return Status::Ok();
}

Status CreateTable(const std::string& path_in, const std::vector<FieldDef>& defs, const CreateOptions& options,
                   std::string* created) {
  Env* env = options.env ? options.env : DefaultEnv();
  if (path_in.empty()) return Status::InvalidInput("empty table name");
  if (defs.empty()) return Status::InvalidInput(path_in + ": a table needs at least one field");
  const bool vfp = options.kind == TableKind::kVisualFoxPro;
  std::string path = HasExtension(path_in) ? path_in : path_in + ".DBF";

  // Field descriptors, the record length, and what the table needs.
  struct Desc {
    std::string name;
    char type;
    uint32_t width, decimals;
    uint8_t flags;
  };
  std::vector<Desc> descs;
  bool memo = false;
  int null_bits = 0;
  uint32_t reclen = 1;
  for (const auto& d : defs) {
    PENDREL_RETURN_IF_ERROR(ValidateFieldDef(d));
    // Names are stored in capitals and compared after the change, so "Name" and "NAME" count as a
    // duplicate.
    std::string name = Upper(d.name);
    for (const auto& o : descs)
      if (o.name == name) return Status::InvalidInput(path + ": field " + name + " is defined twice");
    char t = d.type >= 'a' && d.type <= 'z' ? static_cast<char>(d.type - 32) : d.type;
    // Tables that are not Visual FoxPro can hold neither these types nor nullable fields.
    if (!vfp && (std::strchr("IBYTVQ", t) != nullptr || d.nullable))
      return Status::InvalidInput(path + ": field " + name + " needs a Visual FoxPro table");
    Desc x{name, t, static_cast<uint32_t>(FixedWidth(t, vfp) ? FixedWidth(t, vfp) : d.width),
           (t == 'N' || t == 'F') ? static_cast<uint32_t>(d.decimals) : (t == 'B' && vfp ? static_cast<uint32_t>(d.decimals) : 0u), 0};
    if (t == 'M' || t == 'G' || t == 'P') memo = true;
    if (d.nullable) {
      x.flags |= kFieldNullable;
      ++null_bits;
    }
    // V and Q each take one _NullFlags bit of their own, besides a nullable bit.
    if (t == 'V' || t == 'Q') ++null_bits;
    if ((d.binary && (t == 'C' || t == 'M')) || t == 'Q' || t == 'G' || t == 'P') x.flags |= kFieldBinary;
    // Tables that are not Visual FoxPro get no descriptor flags at all.
    if (!vfp) x.flags = 0;
    reclen += x.width;
    descs.push_back(std::move(x));
  }
  if (null_bits > 0) {
    // One bit per need, rounded up to bytes: 9 bits give a width of 2. System and binary flags
    // keep it hidden and untranslated.
    Desc nf{"_NullFlags", '0', static_cast<uint32_t>((null_bits + 7) / 8), 0, kFieldSystem | kFieldBinary};
    reclen += nf.width;
    descs.push_back(nf);
  }
  // The limit counts _NullFlags too.
  if (descs.size() > 255) return Status::InvalidInput(path + ": more than 255 fields");
  if (reclen > kMaxRecordLength) return Status::InvalidInput(path + ": record longer than 65535 bytes");

  // Refuse to replace anything: a table of that name in any case, or a stray memo file.
  std::string dir = DirOf(path), base = BaseOf(path);
  // The lookup ignores case, so creating "test" fails when TEST.DBF is present.
  if (FindFileNoCase(env, dir, base).ok()) return Status::InvalidInput(path + ": the table exists already");
  std::string fpt_path = StemPath(path) + ".FPT";
  if (memo && FindFileNoCase(env, dir, BaseOf(fpt_path)).ok())
    return Status::InvalidInput(fpt_path + ": a memo file of that name exists already");

  // 32 bytes, 32 per field, the 0x0D terminator, then the backlink for Visual FoxPro: 3 fields
  // give 32 + 96 + 1 + 263 = 392. The extra byte in h holds the end-of-file marker that follows
  // zero records.
  uint32_t hlen = kHeaderSize + kFieldDescriptorSize * static_cast<uint32_t>(descs.size()) + 1 + (vfp ? kBacklinkSize : 0);
  std::vector<uint8_t> h(hlen + 1, 0);
  h[kOffVersion] = vfp ? kVisualFoxPro : (memo ? kFoxPro2Memo : kDBase3);
  int y, m, dd;
  env->Today(&y, &m, &dd);
  h[1] = static_cast<uint8_t>(y - 1900);
  h[2] = static_cast<uint8_t>(m);
  h[3] = static_cast<uint8_t>(dd);
  h[kOffHeaderLength] = static_cast<uint8_t>(hlen);
  h[kOffHeaderLength + 1] = static_cast<uint8_t>(hlen >> 8);
  h[kOffRecordLength] = static_cast<uint8_t>(reclen);
  h[kOffRecordLength + 1] = static_cast<uint8_t>(reclen >> 8);
  h[kOffTableFlags] = (vfp && memo) ? kTableHasMemo : 0;
  // The mark of the options' default code page, or 0 when that page has no mark.
  h[kOffCodePage] = MarkOfCodePage(EffectiveCodePage(0, options.text));
  // Field offsets start at 1, after the deletion byte; only Visual FoxPro stores them.
  uint32_t off = 1;
  for (size_t i = 0; i < descs.size(); ++i) {
    uint8_t* p = h.data() + kHeaderSize + kFieldDescriptorSize * i;
    std::memcpy(p + kFdName, descs[i].name.data(), descs[i].name.size());
    p[kFdType] = static_cast<uint8_t>(descs[i].type);
    if (vfp) {
      p[kFdDisplacement] = static_cast<uint8_t>(off);
      p[kFdDisplacement + 1] = static_cast<uint8_t>(off >> 8);
      p[kFdDisplacement + 2] = static_cast<uint8_t>(off >> 16);
      p[kFdDisplacement + 3] = static_cast<uint8_t>(off >> 24);
    }
    p[kFdWidth] = static_cast<uint8_t>(descs[i].width);
    p[kFdDecimals] = static_cast<uint8_t>(descs[i].decimals);
    p[kFdFlags] = descs[i].flags;
    off += descs[i].width;
  }
  h[kHeaderSize + kFieldDescriptorSize * descs.size()] = kHeaderTerminator;
  h[hlen] = kEofMarker;

  PENDREL_ASSIGN_OR_RETURN(auto file, env->Open(path, OpenMode::kCreateNew));
  Status st = file->WriteAt(0, h.data(), h.size());
  // The table file is closed before the memo file is made, so a failure can remove it.
  file.reset();
  if (st.ok() && memo) st = MemoFile::CreateFpt(env, fpt_path, options.memo_block_size);
  if (!st.ok()) {
    (void)env->Remove(path);
    return st;
  }
  if (created) *created = path;
  return Status::Ok();
}

Status DeleteTable(const std::string& path, Env* env) {
  if (env == nullptr) env = DefaultEnv();
  if (path.empty()) return Status::InvalidInput("empty table name");
  // A name without an extension is the table's .DBF: a file that carries the bare name is never
  // the one removed. A table that is not found (its folder missing or unreadable included) is no
  // error.
  auto resolved = HasExtension(path) ? ResolveTablePath(env, path) : FindFileNoCase(env, DirOf(path), BaseOf(path) + ".DBF");
  if (!resolved.ok()) return Status::Ok();
  const std::string& dbf = resolved.value();
  // The companions are looked up before the table file is removed.
  std::string fpt = FindCompanion(env, dbf, "fpt");
  std::string cdx = FindCompanion(env, dbf, "cdx");
  Status st = env->Remove(dbf);
  // A table that vanished between lookup and removal is no error. Companions are removed only
  // after the table file is gone.
  if (!st.ok()) return st.code() == Code::kNotFound ? Status::Ok() : st;
  for (const std::string& companion : {fpt, cdx}) {
    if (companion.empty()) continue;
    Status c = env->Remove(companion);
    if (!c.ok() && c.code() != Code::kNotFound) return c;
  }
  return Status::Ok();
}

}  // namespace pendrel::dbf
