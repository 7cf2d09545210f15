// SQL text in: lexer, parser, and for statements without tables the binder and executor too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "sql/engine.h"

namespace {
// One connection for the whole process, opened on first call over an empty temporary folder, so
// statements naming tables fail in binding. When it cannot open, every input is skipped.
pendrel::sql::Connection* Session() {
  static std::unique_ptr<pendrel::sql::Connection> conn = [] {
    auto dir = std::filesystem::temp_directory_path() / "pendrel_sql_fuzz_empty";
    std::filesystem::create_directories(dir);
    auto c = pendrel::sql::Connection::Open(dir.string(), pendrel::sql::Settings{});
    return c.ok() ? std::move(*c) : nullptr;
  }();
  return conn.get();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 64 KiB are skipped; the result is discarded because only crashes and sanitizer
  // reports count.
  if (size > (1u << 16)) return 0;
  auto* conn = Session();
  if (conn == nullptr) return 0;
  auto rs = conn->Execute(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)rs;
  return 0;
}
