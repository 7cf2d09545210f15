// Visual FoxPro table layout written here:
//   0 version 0x30 | 1..3 last update yy mm dd | 4 record count | 8 header length | 10 record length
//   28 table flags | 29 code-page mark | 32.. field descriptors of 32 bytes | 0x0D | 263-byte backlink
//   records: deletion flag ' ' or '*' then the fields | 0x1A at the end.
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gendata/gendata.h"

namespace pendrel::gendata {

namespace {

// Maps a code page to the header's code-page mark; any page not listed gets 0.
uint8_t MarkOf(int cp) {
  switch (cp) {
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 1251: return 0xC9;
    default: return 0x00;
  }
}

// Converts UTF-8 text to the table's code page. Plain ASCII text is copied without opening a
// converter. Other text goes through iconv to "CP" plus the number, for example CP850, and a
// character it cannot convert fails the whole write.
Status Encode(const std::string& utf8, int cp, std::string* out) {
  out->clear();
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) {
    *out = utf8;
    return Status::Ok();
  }
  std::string to = "CP" + std::to_string(cp);
  iconv_t cd = iconv_open(to.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Status::NotSupported("no converter for " + to);
  std::string in = utf8;
  // The output room is twice the input plus four bytes; the unused tail is cut off after
  // conversion.
  out->resize(in.size() * 2 + 4);
  char* ip = in.data();
  char* op = out->data();
  size_t il = in.size(), ol = out->size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return Status::InvalidInput("text not representable in " + to + ": " + utf8);
  out->resize(out->size() - ol);
  return Status::Ok();
}

Status PutNumber(const std::string& v, const FieldSpec& f, char* dst) {
  // Re-render with exactly f.decimals places, right-aligned.
  char* end = nullptr;
  long double x = std::strtold(v.c_str(), &end);
  // The whole string must parse, so "12.5x" is rejected.
  if (end == v.c_str() || *end != '\0') return Status::InvalidInput("not a number: " + v + " for " + f.name);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*Lf", f.width, f.decimals, x);
  // Example: "-12.5" in width 8 with 2 decimals becomes "  -12.50". A value that needs more than
  // the width is refused, not cut.
  if (static_cast<int>(std::strlen(buf)) > f.width) return Status::InvalidInput("number too wide for " + f.name + ": " + v);
  std::memcpy(dst, buf, static_cast<size_t>(f.width));
  return Status::Ok();
}

}  // namespace

// Builds the whole file in memory and writes it only at the end, so a bad value returns before any
// directory or file is touched.
Status WriteDbf(const TableData& t, const std::string& dir) {
  int nullable = 0;
  for (const auto& f : t.fields) nullable += f.nullable ? 1 : 0;
  std::vector<FieldSpec> all = t.fields;
  // One null bit per nullable field, packed into bytes: 9 nullable fields take 2 bytes.
  int null_len = (nullable + 7) / 8;
  // The null bits go in a last hidden column of type '0' after all user fields, so index i in all
  // matches index i in t.fields.
  if (nullable) all.push_back({"_NullFlags", '0', null_len, 0, false});
  for (auto& f : all) {
    // Fixed-size types ignore the width they were given.
    if (f.type == 'D') f.width = 8;
    if (f.type == 'L') f.width = 1;
    if (f.type == 'I') f.width = 4;
    if (f.type == 'B' || f.type == 'Y') f.width = 8;
    if (f.name.size() > 10) return Status::InvalidInput("field name longer than 10: " + f.name);
  }
  int rec_len = 1;
  for (const auto& f : all) rec_len += f.width;
  // Example: three fields give 32 + 96 + 1 + 263 = 392 bytes.
  const int header_len = 32 + 32 * static_cast<int>(all.size()) + 1 + 263;
  std::string out(static_cast<size_t>(header_len), '\0');
  uint32_t n = static_cast<uint32_t>(t.rows.size());
  out[0] = 0x30;
  out[1] = 124;  // 2024-01-01: fixed, so the files are the same for the same arguments
  out[2] = 1;
  out[3] = 1;
  std::memcpy(&out[4], &n, 4);
  out[8] = static_cast<char>(header_len & 0xFF);
  out[9] = static_cast<char>(header_len >> 8);
  out[10] = static_cast<char>(rec_len & 0xFF);
  out[11] = static_cast<char>(rec_len >> 8);
  out[29] = static_cast<char>(MarkOf(t.code_page));
  // off is each field's offset in the record, counted after the deletion byte; null_bit numbers
  // the nullable fields in order.
  int off = 1, null_bit = 0;
  std::vector<int> bits;
  for (size_t i = 0; i < all.size(); ++i) {
    char* d = &out[32 + 32 * i];
    std::string upper = all[i].name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (all[i].type == '0') upper = "_NullFlags";
    std::memcpy(d, upper.data(), upper.size());
    d[11] = all[i].type;
    std::memcpy(d + 12, &off, 4);
    d[16] = static_cast<char>(all[i].width);
    d[17] = static_cast<char>(all[i].decimals);
    d[18] = static_cast<char>(all[i].nullable ? 0x02 : (all[i].type == '0' ? 0x05 : 0));
    // -1 marks a field that has no null bit.
    bits.push_back(all[i].nullable ? null_bit++ : -1);
    off += all[i].width;
  }
  out[32 + 32 * all.size()] = 0x0D;
  std::string enc;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    std::string rec(static_cast<size_t>(rec_len), ' ');
    // Rows beyond the end of deleted count as not deleted.
    rec[0] = t.deleted.size() > r && t.deleted[r] ? '*' : ' ';
    // The null bits start cleared; every other byte starts as a space, so empty values of C, N, F
    // and D fields stay blank.
    if (nullable) std::memset(&rec[static_cast<size_t>(rec_len - null_len)], 0, static_cast<size_t>(null_len));
    int pos = 1;
    const auto& row = t.rows[r];
    if (row.size() != t.fields.size()) return Status::InvalidInput(t.name + ": row " + std::to_string(r) + " has the wrong number of values");
    for (size_t i = 0; i < t.fields.size(); ++i) {
      // Widths come from all, where the D, L, I, B and Y widths were forced to their fixed sizes.
      const FieldSpec& f = all[i];
      char* dst = &rec[static_cast<size_t>(pos)];
      pos += f.width;
      if (!row[i]) {
        if (!f.nullable) return Status::InvalidInput(t.name + "." + f.name + " is not nullable");
        // Example: with 2 null bytes, the tenth nullable field (bit 9) sets bit 1 of the last
        // byte.
        size_t byte = static_cast<size_t>(rec_len - null_len + bits[i] / 8);
        rec[byte] = static_cast<char>(rec[byte] | (1 << (bits[i] % 8)));
        // Binary types are zeroed; the other types keep their spaces.
        if (f.type == 'I' || f.type == 'B' || f.type == 'Y') std::memset(dst, 0, static_cast<size_t>(f.width));
        continue;
      }
      const std::string& v = *row[i];
      switch (f.type) {
        case 'C': {
          PENDREL_RETURN_IF_ERROR(Encode(v, t.code_page, &enc));
          // The length is checked after encoding, in bytes of the code page.
          if (static_cast<int>(enc.size()) > f.width) return Status::InvalidInput(t.name + "." + f.name + ": text too long: " + v);
          std::memcpy(dst, enc.data(), enc.size());
          break;
        }
        case 'N':
        case 'F':
          if (!v.empty()) PENDREL_RETURN_IF_ERROR(PutNumber(v, f, dst));
          break;
        case 'D':
          if (!v.empty()) {
            if (v.size() != 10) return Status::InvalidInput("bad date " + v);
            // "2017-03-05" becomes "20170305"; only the length is checked.
            std::string s = v.substr(0, 4) + v.substr(5, 2) + v.substr(8, 2);
            std::memcpy(dst, s.data(), 8);
          }
          break;
        // Anything other than "T" is stored as false.
        case 'L': dst[0] = v == "T" ? 'T' : 'F'; break;
        case 'I': {
          int32_t x = static_cast<int32_t>(std::stol(v));
          std::memcpy(dst, &x, 4);
          break;
        }
        case 'B': {
          double x = std::stod(v);
          std::memcpy(dst, &x, 8);
          break;
        }
        case 'Y': {
          // Currency is stored as a whole number of ten-thousandths: "12.5" becomes 125000.
          int64_t x = static_cast<int64_t>(std::llround(std::stold(v) * 10000.0L));
          std::memcpy(dst, &x, 8);
          break;
        }
        default: return Status::NotSupported("field type " + std::string(1, f.type));
      }
    }
    out += rec;
  }
  // End-of-file mark after the last record.
  out.push_back(0x1A);
  std::error_code ec;
  // A failure here is not reported by itself; it shows up when the file cannot be created.
  std::filesystem::create_directories(dir, ec);
  std::string path = (std::filesystem::path(dir) / (t.name + ".dbf")).string();
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return Status::Io(path + ": cannot create");
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!f) return Status::Io(path + ": write failed");
  return Status::Ok();
}

}  // namespace pendrel::gendata
