// Read-only, memory-mapped DBF table. The header is read and checked by the DBF layer (dbf/table.h);
// the records are mapped here.
//
// Header (little-endian):
//   0   1  version byte (0x03 dBase III, 0x30/0x31/0x32 Visual FoxPro, 0xF5 FoxPro with memo, ...)
//   4   4  number of records
//   8   2  header length (offset of the first record)
//  10   2  record length (deletion flag included)
//  29   1  code-page mark
//  32  32n field descriptors, ended by 0x0D:
//           0 11 name (NUL padded)   11 1 type   12 4 offset (VFP)   16 1 length   17 1 decimals
//           18 1 flags (0x02 nullable, 0x04 binary)
// Records follow the header; byte 0 of a record is ' ' or '*' (deleted).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "dbf/table.h"
#include "sql/table_source.h"

namespace pendrel::sql {

namespace {

int CodePageFromMark(uint8_t mark) {
  switch (mark) {
    case 0x01: return 437;
    case 0x02: return 850;
    case 0x03: return 1252;
    case 0x64: return 852;
    case 0x65: return 866;
    case 0x66: return 865;
    case 0x67: return 861;
    case 0x6A: return 737;
    case 0x6B: return 857;
    case 0x78: return 950;
    case 0x7A: return 936;
    case 0x7B: return 932;
    case 0x7C: return 874;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    case 0x96: return 10007;
    case 0x97: return 10029;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    default: return 0;
  }
}

struct Header {
  size_t header_length = 0;
  int record_length = 0;
  uint32_t records = 0;
  uint8_t mark = 0;
  int null_off = 0, null_len = 0;
  std::vector<FieldDesc> fields;
};

Result<Header> ReadHeader(const std::string& path) {
  PENDREL_ASSIGN_OR_RETURN(auto table, dbf::Table::Open(path));
  Header h;
  h.header_length = table->header_length();
  h.record_length = static_cast<int>(table->record_length());
  h.records = table->record_count();
  h.mark = table->codepage_mark();
  for (const dbf::Field& f : table->schema().fields()) {
    if (f.system) {
      if (f.type == dbf::FieldType::kNullFlags) {
        h.null_off = static_cast<int>(f.offset);
        h.null_len = static_cast<int>(f.width);
      }
      continue;
    }
    FieldDesc d;
    d.name = f.name;
    d.type = static_cast<char>(f.type_letter);
    d.offset = static_cast<int>(f.offset);
    d.length = static_cast<int>(f.width);
    d.decimals = static_cast<int>(f.decimals);
    d.null_bit = f.nullable ? f.null_bit : -1;
    if (f.memo) d.type = 'M';  // contents live in the memo file; read as NULL here
    h.fields.push_back(std::move(d));
  }
  return h;
}

class DbfFile final : public TableSource {
 public:
  ~DbfFile() override {
    if (map_ != nullptr && map_ != MAP_FAILED) munmap(map_, size_);
  }

  Status Open(const std::string& path) {
    path_ = path;
    name_ = std::filesystem::path(path).stem().string();
    // The header and the field list come from the DBF layer, which checks them against the file; the
    // records are then mapped here, so text values can point straight into them.
    PENDREL_ASSIGN_OR_RETURN(Header header, ReadHeader(path));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::Io(path + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      ::close(fd);
      return Status::Io(path + ": cannot stat");
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ < 33) {
      ::close(fd);
      return Status::Corruption(path + ": file of " + std::to_string(size_) + " bytes has no DBF header");
    }
    map_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map_ == MAP_FAILED) return Status::Io(path + ": cannot map the file");
    header_len_ = header.header_length;
    record_len_ = header.record_length;
    code_page_ = CodePageFromMark(header.mark);
    null_off_ = header.null_off;
    null_len_ = header.null_len;
    fields_ = std::move(header.fields);
    uint32_t nrec = header.records;
    if (record_len_ < 1) return Status::Corruption(path + ": record length 0 at offset 10");
    if (header_len_ > size_)
      return Status::Corruption(path + ": header length " + std::to_string(header_len_) + " beyond the file");
    uint64_t avail = (size_ - header_len_) / static_cast<uint64_t>(record_len_);
    count_ = nrec < avail ? nrec : static_cast<int64_t>(avail);  // a truncated last record is not read
    return Status::Ok();
  }

  const std::string& name() const override { return name_; }
  const std::vector<FieldDesc>& fields() const override { return fields_; }
  int64_t record_count() const override { return count_; }
  int record_length() const override { return record_len_; }
  const uint8_t* record(int64_t i) const override {
    return static_cast<const uint8_t*>(map_) + header_len_ + static_cast<size_t>(i) * record_len_;
  }
  int null_flags_offset() const override { return null_off_; }
  int null_flags_length() const override { return null_len_; }
  int code_page() const override { return code_page_; }

 private:
  std::string path_, name_;
  void* map_ = nullptr;
  size_t size_ = 0;
  size_t header_len_ = 0;
  int record_len_ = 0;
  int64_t count_ = 0;
  int code_page_ = 0;
  int null_off_ = 0, null_len_ = 0;
  std::vector<FieldDesc> fields_;
};

class DirectoryCatalog final : public Catalog {
 public:
  explicit DirectoryCatalog(std::string dir) : dir_(std::move(dir)) {}

  Result<std::shared_ptr<TableSource>> OpenTable(std::string_view name) override {
    std::string want(name);
    for (auto& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (want.size() < 4 || want.compare(want.size() - 4, 4, ".dbf") != 0) want += ".dbf";
    if (want.find('/') != std::string::npos || want.find('\0') != std::string::npos)
      return Status::NotFound("table not found: " + std::string(name));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
      std::string fn = e.path().filename().string();
      std::string low = fn;
      for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (low == want) {
        auto t = std::make_shared<DbfFile>();
        PENDREL_RETURN_IF_ERROR(t->Open(e.path().string()));
        return std::shared_ptr<TableSource>(std::move(t));
      }
    }
    if (ec) return Status::Io(dir_ + ": cannot list the directory: " + ec.message());
    return Status::NotFound("table not found: " + std::string(name));
  }

 private:
  std::string dir_;
};

}  // namespace

Result<std::shared_ptr<TableSource>> OpenDbfFile(const std::string& path) {
  auto t = std::make_shared<DbfFile>();
  PENDREL_RETURN_IF_ERROR(t->Open(path));
  return std::shared_ptr<TableSource>(std::move(t));
}

Result<std::unique_ptr<Catalog>> OpenDirectoryCatalog(const std::string& directory) {
  std::error_code ec;
  std::string dir = directory;
  if (!std::filesystem::is_directory(dir, ec)) {
    // A directory typed by hand may carry blanks around it.
    size_t b = dir.find_first_not_of(" \t\r\n");
    size_t e = dir.find_last_not_of(" \t\r\n");
    std::string trimmed = b == std::string::npos ? std::string() : dir.substr(b, e - b + 1);
    if (trimmed.empty()) trimmed = ".";
    if (!std::filesystem::is_directory(trimmed, ec))
      return Status::NotFound("directory not found: \"" + directory + "\"");
    dir = trimmed;
  }
  return std::unique_ptr<Catalog>(new DirectoryCatalog(dir));
}

}  // namespace pendrel::sql
