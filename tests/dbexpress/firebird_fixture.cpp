/*
 * Builds a fresh Firebird database for each test and hands out connections to it. SetUp runs the
 * project's scripts/firebird helper against a new temporary folder. NewConnection returns an
 * unconnected TSQLConnection aimed at that folder's file, so no rows carry over between tests.
 */
#include "firebird_fixture.h"


#include <QFile>
#include <QProcess>
#include <cstdlib>

void FirebirdTest::SetUp() {
  dir_ = std::make_unique<QTemporaryDir>();
  // A fatal failure in SetUp makes gtest skip the test body.
  ASSERT_TRUE(dir_->isValid());
  // The server may run under an account of its own: it must be able to create the file here.
  QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
  database_ = dir_->filePath(QStringLiteral("teste.fdb"));
  // The helper script is located through this variable, and without it no database can be made.
  const char* source = std::getenv("PENDREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "PENDREL_SOURCE_DIR is not set";
  QProcess script;
  script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  script.start(QString::fromLocal8Bit(source) + QStringLiteral("/scripts/firebird"),
               {QStringLiteral("--database"), database_});
  // Waits at most 60000 ms, that is one minute. A timeout or a failed start makes waitForFinished
  // return false.
  ASSERT_TRUE(script.waitForFinished(60000));
  ASSERT_EQ(script.exitCode(), 0) << "scripts/firebird --database failed";
  // Besides a zero exit code, the file must exist at the path that was handed to the script.
  ASSERT_TRUE(QFile::exists(database_));
}

std::unique_ptr<TSQLConnection> FirebirdTest::NewConnection(const QString& host) const {
  auto connection = std::make_unique<TSQLConnection>();
  connection->SetConnectionName(QStringLiteral("FBConnection"));
  connection->SetDriverName(QString::fromLatin1(kFirebirdDriverName));
  connection->SetLoginPrompt(false);
  // Database is left empty in the list and filled right after with this fixture's path. Password
  // stays empty, with SYSDBA as the user.
  TStringList params({QStringLiteral("DriverName=InterXpress for Firebird"), QStringLiteral("BlobSize=-1"),
                      QStringLiteral("Database="), QStringLiteral("ErrorResourceFile="),
                      QStringLiteral("HostName=") + host, QStringLiteral("LocaleCode=0000"),
                      QStringLiteral("Password="), QStringLiteral("User_Name=SYSDBA"),
                      QStringLiteral("Compressed=False"), QStringLiteral("Encrypted=False")});
  connection->SetParams(&params);
  connection->Params()->SetValues(QStringLiteral("Database"), database_);
  return connection;
}
