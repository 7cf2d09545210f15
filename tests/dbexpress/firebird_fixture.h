// A Firebird database of its own for each test, on the local server.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "dbexpress/sqlexpr.h"
#include "support/test_env.h"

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
