// The Firebird administrator account of this installation.
//
// The password is a setting of the installation, never a value of the program: Firebird's own
// ISC_USER / ISC_PASSWORD environment variables when they are set, otherwise the settings file
//   ${PENDREL_CONFIG_DIR:-$HOME/.config/pendrel}/firebird.conf
// with the lines ISC_USER=... and ISC_PASSWORD=... (mode 600, outside any repository).
#pragma once

#include <string>

namespace fbclient {

struct InstallationAccount {
  std::string user;
  std::string password;  // wiped by the destructor
  ~InstallationAccount();
};

// Fills `account` from the environment and the settings file; what neither gives stays empty.
void ReadInstallationAccount(InstallationAccount& account);

}  // namespace fbclient
