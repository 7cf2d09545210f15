// A Firebird database of its own for each test, on the local server.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "dbexpress/sqlexpr.h"

class FirebirdTest : public ::testing::Test {
 protected:
  // Starts the server unless it answers and creates a database holding NEW_TABLE in a fresh folder.
  void SetUp() override;

  // The database file's path.
  QString database() const { return database_; }
  // A connection set up as the benchmark's is: host, path, the administrator account with an empty
  // Password (the installation's own is taken).
  std::unique_ptr<TSQLConnection> NewConnection(const QString& host = QStringLiteral("localhost")) const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString database_;
};

// A loopback port where nothing listens, at least for the moment it is asked.
int UnusedPort();

// Sets an environment variable for the lifetime of the object, restoring the old state after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value nullptr unsets
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_;
  std::string old_;
};
