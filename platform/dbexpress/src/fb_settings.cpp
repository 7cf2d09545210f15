/*
 * Finds the Firebird user and password of the installation. Each comes from its environment
 * variable when that is set and non-empty, and otherwise from the last matching KEY=VALUE line of
 * a settings file. The file's folder comes from PENDREL_CONFIG_DIR, else from HOME; when neither
 * is set there is no file. Every line read, and any value being replaced, is zeroed with
 * explicit_bzero before its memory is released.
 */
#include "fb_settings.h"

#include <string.h>

#include <cstdlib>
#include <fstream>

namespace fbclient {
namespace {

std::string SettingsFile() {
  if (const char* dir = std::getenv("PENDREL_CONFIG_DIR"); dir && *dir) return std::string(dir) + "/firebird.conf";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/pendrel/firebird.conf";
  // An empty path makes ReadInstallationAccount skip the file entirely.
  return {};
}

void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// The last value of `key` in a file of KEY=VALUE lines; a value may be wrapped in double quotes.
void ReadKey(const std::string& path, const std::string& key, std::string& value) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The key must be followed directly by '=', so "ISC_USERX=a" does not match ISC_USER.
    // "ISC_USER=" does match and yields an empty value.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
      std::string v = line.substr(key.size() + 1);
      // Quotes are stripped only in pairs: "\"ab\"" gives ab, while a lone "\"" stays as it is.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      // A later match replaces an earlier one, and the earlier value is zeroed first, so the last
      // line wins.
      Wipe(value);
      value = std::move(v);
    }
    Wipe(line);
  }
}

}  // namespace

InstallationAccount::~InstallationAccount() { Wipe(password); }

void ReadInstallationAccount(InstallationAccount& account) {
  const std::string file = SettingsFile();
  // The two keys are resolved independently, so the user can come from the environment and the
  // password from the file. If the file cannot be opened, the field keeps whatever the caller put
  // there.
  if (const char* user = std::getenv("ISC_USER"); user && *user) {
    account.user = user;
  } else if (!file.empty()) {
    ReadKey(file, "ISC_USER", account.user);
  }
  if (const char* password = std::getenv("ISC_PASSWORD"); password && *password) {
    account.password = password;
  } else if (!file.empty()) {
    ReadKey(file, "ISC_PASSWORD", account.password);
  }
}

}  // namespace fbclient
