// Tables of a directory, opened through the DBF engine. The engine checks the header against itself
// and the file; the SQL engine then reads the records in place from a read-only mapping of the
// record area and decodes only the fields a statement uses.
#include <algorithm>
#include <filesystem>

#include "dbf/table.h"
#include "sql/table_source.h"

namespace pendrel::sql {

namespace {

class DbfFile final : public TableSource {
 public:
  Status Open(const std::string& path) {
    PENDREL_ASSIGN_OR_RETURN(table_, dbf::Table::Open(path));
    PENDREL_ASSIGN_OR_RETURN(records_, table_->MapRecords());
    name_ = std::filesystem::path(table_->path()).stem().string();
    if (const char* cp = dbf::CodePageOfMark(table_->codepage_mark())) code_page_ = cp;
    const dbf::Schema& schema = table_->schema();
    if (const dbf::Field* nf = schema.null_flags()) {
      null_off_ = static_cast<int>(nf->offset);
      null_len_ = static_cast<int>(nf->width);
    }
    for (size_t i = 0; i < schema.size(); ++i) {
      const dbf::Field& df = schema.field(i);
      if (df.system) continue;  // _NullFlags and other hidden fields
      FieldDesc f;
      f.name = df.name;
      // Every kind of memo (M, G, P, a dBase B) reads through the memo file; only text memos give a value.
      f.type = df.memo ? 'M' : static_cast<char>(df.type);
      f.offset = static_cast<int>(df.offset);
      f.length = static_cast<int>(df.width);
      f.decimals = static_cast<int>(df.decimals);
      f.null_bit = df.null_bit;
      f.index = static_cast<int>(i);
      fields_.push_back(std::move(f));
    }
    return Status::Ok();
  }

  const std::string& name() const override { return name_; }
  const std::vector<FieldDesc>& fields() const override { return fields_; }
  int64_t record_count() const override { return records_.count; }
  int record_length() const override { return static_cast<int>(records_.stride); }
  const uint8_t* record(int64_t i) const override {
    return records_.data + static_cast<size_t>(i) * records_.stride;
  }
  int null_flags_offset() const override { return null_off_; }
  int null_flags_length() const override { return null_len_; }
  const std::string& code_page() const override { return code_page_; }
  const dbf::Schema& schema() const override { return table_->schema(); }
  Status ReadMemo(const uint8_t* rec, const FieldDesc& field, std::string* bytes) override {
    return table_->MemoBytes(rec, field.index, bytes);
  }

 private:
  std::unique_ptr<dbf::Table> table_;
  dbf::MappedRecords records_;
  std::string name_, code_page_;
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
    auto path = dbf::FindFileNoCase(dbf::DefaultEnv(), dir_, want);
    if (!path.ok()) {
      if (path.status().code() != Code::kNotFound) return path.status();
      return Status::NotFound("table not found: " + std::string(name));
    }
    auto t = std::make_shared<DbfFile>();
    Status st = t->Open(*path);
    // The table is there; a companion that is not (the memo file) must not read as a missing table.
    if (st.code() == Code::kNotFound) return Status::Corruption(st.message());
    PENDREL_RETURN_IF_ERROR(st);
    return std::shared_ptr<TableSource>(std::move(t));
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
