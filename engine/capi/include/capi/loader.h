// Loading an engine library (libsde7.so, libace32.so, libsdesql7.so) by name at run time.
//
//   pendrel::capi::EngineLibrary lib;
//   std::string error;
//   pendrel::capi::TableApi api;
//   if (!lib.Open("sde7", &error) || !LoadTableApi(lib, &api, &error)) { /* report error */ }
//   api.pd_table_open(...);
//
// Open looks first in the running program's folder, then lets the dynamic loader search by bare
// name. Nothing here throws or aborts: a missing library or symbol is an ordinary error text.
// Header-only; needs libdl (glibc's libc on current systems).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "capi/table.h"

namespace pendrel::capi {

class EngineLibrary {
 public:
  EngineLibrary() = default;
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;
  // The library stays loaded for the life of the process: handles and function pointers taken from
  // it may outlive this object.
  ~EngineLibrary() = default;

  // Loads lib<name>.so ("sde7" -> libsde7.so). True on success; else *error tells why.
  bool Open(const std::string& name, std::string* error) {
    std::string file = "lib" + name + ".so";
    std::string first_error;
    std::string dir = ProgramDir();
    if (!dir.empty()) {
      handle_ = ::dlopen((dir + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle_) return true;
      const char* e = ::dlerror();
      first_error = e ? e : "";
    }
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return true;
    const char* e = ::dlerror();
    if (error) {
      *error = "cannot load the engine library " + file + ": " + (e ? e : "not found");
      if (!first_error.empty() && first_error.find("No such file") == std::string::npos) *error += " (" + first_error + ")";
    }
    return false;
  }

  bool is_open() const { return handle_ != nullptr; }

  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* symbol) const { return handle_ ? ::dlsym(handle_, symbol) : nullptr; }

  // The folder of the running program, "" when unknown.
  static std::string ProgramDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }

 private:
  void* handle_ = nullptr;
};

// Every entry point of capi/table.h.
#define PD_TABLE_API_FUNCTIONS(X)                                                                              \
  X(pd_last_error) X(pd_last_error_code) X(pd_field_check) X(pd_table_create) X(pd_table_delete)             \
  X(pd_table_open) X(pd_table_close) X(pd_table_set_show_deleted) X(pd_table_field_count)                    \
  X(pd_table_field_index) X(pd_table_field_info) X(pd_table_record_count) X(pd_table_first) X(pd_table_last)  \
  X(pd_table_next) X(pd_table_prior) X(pd_table_goto) X(pd_table_eof) X(pd_table_bof) X(pd_table_recno)      \
  X(pd_table_deleted) X(pd_table_get_text) X(pd_table_get_int) X(pd_table_get_double)                        \
  X(pd_table_get_decimal) X(pd_table_get_null) X(pd_table_get_text_by_name) X(pd_table_get_int_by_name)     \
  X(pd_table_get_double_by_name) X(pd_table_get_decimal_by_name) X(pd_table_append) X(pd_table_post)        \
  X(pd_table_cancel) X(pd_table_set_text) X(pd_table_set_int) X(pd_table_set_double) X(pd_table_set_null)   \
  X(pd_table_set_text_by_name) X(pd_table_set_int_by_name) X(pd_table_set_double_by_name)

// Function pointers with the names and types of the C interface.
struct TableApi {
#define PD_DECLARE_POINTER(fn) decltype(&::fn) fn = nullptr;
  PD_TABLE_API_FUNCTIONS(PD_DECLARE_POINTER)
#undef PD_DECLARE_POINTER
};

// Resolves every table entry point of lib into *api. False (and *error naming the first missing
// symbol) when one is missing; *api is then left unusable.
inline bool LoadTableApi(const EngineLibrary& lib, TableApi* api, std::string* error) {
#define PD_RESOLVE(fn)                                                                \
  api->fn = reinterpret_cast<decltype(&::fn)>(lib.Symbol(#fn));                       \
  if (api->fn == nullptr) {                                                           \
    if (error) *error = "the engine library lacks the entry point " + std::string(#fn); \
    return false;                                                                     \
  }
  PD_TABLE_API_FUNCTIONS(PD_RESOLVE)
#undef PD_RESOLVE
  return true;
}

}  // namespace pendrel::capi
