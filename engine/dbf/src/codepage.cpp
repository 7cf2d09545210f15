/*
 * Maps DBF code-page marks to iconv code-page names and converts text between a table's code page
 * and UTF-8 with iconv. TextCodec owns a pair of converters, one per direction, opened on the
 * first conversion that needs them; when they cannot open, it passes bytes through unchanged.
 * Convert does the buffered conversion and puts a replacement in for each byte or sequence that
 * does not convert. Utf8Table builds, once per code page and under a process-wide mutex, the UTF-8
 * form of each single byte, and hands multi-byte sequences to a TextCodec shared per code page.
 */
#include "dbf/codepage.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace pendrel::dbf {
namespace {

struct MarkEntry {
  uint8_t mark;
  const char* codepage;
};

// Code-page marks of the FoxPro family. The first entry for a code page is the one we write.
constexpr MarkEntry kMarks[] = {
    {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x04, "MACINTOSH"}, {0x64, "CP852"},
    {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},
    {0x6A, "CP737"},  {0x6B, "CP857"},  {0x6C, "CP863"},  {0x78, "CP950"},     {0x79, "CP949"},
    {0x7A, "CP936"},  {0x7B, "CP932"},  {0x7C, "CP874"},  {0x7D, "CP1255"},    {0x7E, "CP1256"},
    {0x96, "MAC-CYRILLIC"}, {0x97, "MAC-CENTRALEUROPE"},
    {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"}, {0xCB, "CP1253"}, {0xCC, "CP1257"},
    {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"}, {0x08, "CP865"},  {0x09, "CP437"},
    {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},  {0x0F, "CP437"},
    {0x10, "CP850"},  {0x11, "CP437"},  {0x12, "CP850"},  {0x13, "CP932"},  {0x14, "CP850"},
    {0x15, "CP437"},  {0x16, "CP850"},  {0x17, "CP865"},  {0x18, "CP437"},  {0x19, "CP437"},
    {0x1A, "CP850"},  {0x1B, "CP437"},  {0x1C, "CP863"},  {0x1D, "CP850"},  {0x1F, "CP852"},
    {0x22, "CP852"},  {0x23, "CP852"},  {0x24, "CP860"},  {0x25, "CP850"},  {0x26, "CP866"},
    {0x37, "CP850"},  {0x40, "CP852"},  {0x4D, "CP936"},  {0x4E, "CP949"},  {0x4F, "CP950"},
    {0x50, "CP874"},
};

// Upper-cases the name and rewrites the prefixes WINDOWS- and IBM to CP, so "windows-1252" and
// "ibm850" match the table's "CP1252" and "CP850".
std::string Normalize(std::string_view name) {
  std::string s;
  for (char c : name) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s.rfind("WINDOWS-", 0) == 0) s = "CP" + s.substr(8);
  if (s.rfind("IBM", 0) == 0) s = "CP" + s.substr(3);
  return s;
}

// Converts all of in through cd into out, replacing what does not convert.
void Convert(iconv_t cd, std::string_view in, std::string* result, const char* replacement) {
  // Writing straight into *result would change the bytes src still walks; the swap at the end
  // hands over the finished output in one step.
  std::string converted;  // in may view *result
  std::string* out = &converted;
  out->reserve(in.size() * 2);
  // POSIX iconv takes the input as char** only to advance the pointer; the input bytes are not
  // written.
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[1024];
  // Resets the converter's shift state, so a stateful encoding starts clean on each call.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Output made before an error or E2BIG is kept; the 1024-byte buffer is then reused.
    out->append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means buf is full: src has already advanced, so the loop goes on with an empty
      // buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one byte (or one UTF-8 sequence) and put the replacement in.
      out->append(replacement);
      size_t skip = 1;
      unsigned char c = static_cast<unsigned char>(*src);
      // The '?' replacement marks the UTF-8-to-code-page direction, where a lead byte gives the
      // sequence length. For example, 0xE2 means a 3-byte sequence, but skip stops early at the
      // first following byte that is not a 0x80..0xBF continuation.
      if (replacement[0] == '?' && c >= 0xC0) {  // input is UTF-8: skip the whole sequence
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        for (size_t k = 1; k < skip && k < src_left; ++k)
          if ((static_cast<unsigned char>(src[k]) & 0xC0) != 0x80) { skip = k; break; }
      }
      // Keeps a truncated sequence at the end of the input (EINVAL) from moving src past the
      // input.
      if (skip > src_left) skip = src_left;
      src += skip;
      src_left -= skip;
    }
  }
  result->swap(converted);
}

}  // namespace

// Linear scan that returns the first entry with that mark; nullptr for a mark the table lacks.
const char* CodePageOfMark(uint8_t mark) {
  for (const auto& e : kMarks)
    if (e.mark == mark) return e.codepage;
  return nullptr;
}

// Returns the first entry with that name, so "cp1252" gives 0x03, not 0x57; 0 when no entry
// matches.
uint8_t MarkOfCodePage(std::string_view name) {
  std::string n = Normalize(name);
  for (const auto& e : kMarks)
    if (n == e.codepage) return e.mark;
  return 0;
}

// A mark from the table wins; otherwise the options choose the OEM or the ANSI code page.
std::string EffectiveCodePage(uint8_t mark, const TextOptions& options) {
  if (const char* cp = CodePageOfMark(mark)) return cp;
  return options.oem_translate ? options.oem_codepage : options.ansi_codepage;
}

TextCodec::~TextCodec() { Close(); }

// The source's handles are nulled, so only this object closes them.
TextCodec::TextCodec(TextCodec&& o) noexcept
    : codepage_(std::move(o.codepage_)), to_utf8_(o.to_utf8_), from_utf8_(o.from_utf8_), utf8_(o.utf8_), failed_(o.failed_) {
  o.to_utf8_ = o.from_utf8_ = nullptr;
}

TextCodec& TextCodec::operator=(TextCodec&& o) noexcept {
  if (this != &o) {
    // Releases this object's own converters before taking over the other's, so none is leaked.
    Close();
    codepage_ = std::move(o.codepage_);
    to_utf8_ = o.to_utf8_;
    from_utf8_ = o.from_utf8_;
    utf8_ = o.utf8_;
    failed_ = o.failed_;
    o.to_utf8_ = o.from_utf8_ = nullptr;
  }
  return *this;
}

void TextCodec::Close() {
  if (to_utf8_) iconv_close(static_cast<iconv_t>(to_utf8_));
  if (from_utf8_) iconv_close(static_cast<iconv_t>(from_utf8_));
  to_utf8_ = from_utf8_ = nullptr;
}

Result<TextCodec> TextCodec::Open(const std::string& codepage) {
  TextCodec c;
  // The name is normalized first, so "utf8" and "windows-1252" reach the UTF-8 path and the mark
  // table.
  c.codepage_ = Normalize(codepage);
  if (c.codepage_ == "UTF-8" || c.codepage_ == "UTF8") {
    c.utf8_ = true;
    return c;
  }
  // Code pages of the mark table are known to iconv; they open on the first text that needs them,
  // so that tables of plain ASCII never pay for it. Others are tried now.
  if (MarkOfCodePage(c.codepage_) == 0 && !c.OpenConverters()) return Status::NotSupported("unknown code page " + codepage);
  return c;
}

// failed_ records one failed open, so later texts do not retry iconv_open. Both directions must
// open, or neither handle is kept.
bool TextCodec::OpenConverters() {
  if (to_utf8_ != nullptr) return true;
  if (failed_) return false;
  iconv_t to = iconv_open("UTF-8", codepage_.c_str());
  if (to == reinterpret_cast<iconv_t>(-1)) {
    failed_ = true;
    return false;
  }
  iconv_t from = iconv_open(codepage_.c_str(), "UTF-8");
  if (from == reinterpret_cast<iconv_t>(-1)) {
    iconv_close(to);
    failed_ = true;
    return false;
  }
  to_utf8_ = to;
  from_utf8_ = from;
  return true;
}

void TextCodec::ToUtf8(std::string_view in, std::string* out) {
  // The input is passed through as is for a UTF-8 code page, for text that IsAscii accepts, and
  // when the converters cannot open.
  if (utf8_ || IsAscii(in) || !OpenConverters()) {
    out->assign(in.data(), in.size());
    return;
  }
  // Bytes that do not convert become U+FFFD in the UTF-8 output.
  Convert(static_cast<iconv_t>(to_utf8_), in, out, "\xEF\xBF\xBD");
}

void TextCodec::FromUtf8(std::string_view in, std::string* out) {
  if (utf8_ || IsAscii(in) || !OpenConverters()) {
    out->assign(in.data(), in.size());
    return;
  }
  // Characters the code page cannot hold become '?'. That replacement also tells Convert to skip
  // whole UTF-8 sequences.
  Convert(static_cast<iconv_t>(from_utf8_), in, out, "?");
}

namespace {

std::mutex& TablesMutex() {
  static std::mutex mu;
  return mu;
}

}  // namespace

const Utf8Table* Utf8Table::Get(const std::string& codepage) {
  // The map is allocated once and never deleted, so the pointers Get returns stay valid to the end
  // of the process.
  static std::map<std::string, std::unique_ptr<Utf8Table>>* tables = new std::map<std::string, std::unique_ptr<Utf8Table>>;
  std::string key = Normalize(codepage);
  std::lock_guard<std::mutex> lock(TablesMutex());
  auto it = tables->find(key);
  if (it != tables->end()) return it->second.get();
  const bool utf8 = key == "UTF-8" || key == "UTF8";
  iconv_t cd = utf8 ? nullptr : iconv_open("UTF-8", key.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    (*tables)[key] = nullptr;
    return nullptr;
  }
  std::unique_ptr<Utf8Table> t(new Utf8Table);
  t->codepage_ = key;
  for (int c = 0; c < 256; ++c) {
    Utf8& u = t->bytes_[c];
    if (c < 0x80 || cd == nullptr) {  // ASCII, and a UTF-8 table passes its bytes through
      // NUL maps to a blank, so NUL padding in stored text reads as spaces.
      u.bytes[0] = c == 0 ? ' ' : static_cast<char>(c);
      u.len = 1;
      continue;
    }
    char in = static_cast<char>(c), buf[8];
    char* ip = &in;
    char* op = buf;
    size_t il = 1, ol = sizeof buf;
    // Each byte is converted alone, from a fresh state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // EINVAL for one byte means an incomplete sequence: the byte leads a multi-byte character.
    if (r == static_cast<size_t>(-1) && errno == EINVAL) t->multibyte_ = true;  // a lead byte
    size_t len = static_cast<size_t>(op - buf);
    // Bytes that fail, or that give no output or more than 4 bytes, get U+FFFD, so each entry
    // holds 1 to 4 bytes.
    if (r == static_cast<size_t>(-1) || len == 0 || len > 4) {
      std::memcpy(u.bytes, "\xEF\xBF\xBD", 3);
      u.len = 3;
    } else {
      std::memcpy(u.bytes, buf, len);
      u.len = static_cast<unsigned char>(len);
    }
  }
  if (cd != nullptr) iconv_close(cd);
  const Utf8Table* result = t.get();
  (*tables)[key] = std::move(t);
  return result;
}

// Converts n bytes through a TextCodec kept per code page under its own mutex, with NULs blanked
// as in the byte table. It copies at most 4*n bytes into out (for example 8 for n = 2), which out
// must hold, and returns the length.
size_t Utf8Table::DecodeMultibyte(const uint8_t* p, size_t n, char* out) const {
  static std::map<std::string, TextCodec>* codecs = new std::map<std::string, TextCodec>;
  static std::mutex mu;
  std::string in(reinterpret_cast<const char*>(p), n), utf8;
  for (char& c : in)
    if (c == '\0') c = ' ';
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = codecs->find(codepage_);
    if (it == codecs->end()) {
      auto codec = TextCodec::Open(codepage_);
      if (!codec.ok()) return 0;  // opened once already in Get; cannot happen
      it = codecs->emplace(codepage_, std::move(codec).value()).first;
    }
    it->second.ToUtf8(in, &utf8);
  }
  size_t len = utf8.size() < 4 * n ? utf8.size() : 4 * n;
  std::memcpy(out, utf8.data(), len);
  return len;
}

}  // namespace pendrel::dbf
