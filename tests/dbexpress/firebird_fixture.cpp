#include "firebird_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cstdlib>

void FirebirdTest::SetUp() {
  dir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir_->isValid());
  // The server may run under an account of its own: it must be able to create the file here.
  QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
  database_ = dir_->filePath(QStringLiteral("teste.fdb"));
  const char* source = std::getenv("PENDREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "PENDREL_SOURCE_DIR is not set";
  QProcess script;
  script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  script.start(QString::fromLocal8Bit(source) + QStringLiteral("/scripts/firebird"),
               {QStringLiteral("--database"), database_});
  ASSERT_TRUE(script.waitForFinished(60000));
  ASSERT_EQ(script.exitCode(), 0) << "scripts/firebird --database failed";
  ASSERT_TRUE(QFile::exists(database_));
}

std::unique_ptr<TSQLConnection> FirebirdTest::NewConnection(const QString& host) const {
  auto connection = std::make_unique<TSQLConnection>();
  connection->SetConnectionName(QStringLiteral("FBConnection"));
  connection->SetDriverName(QString::fromLatin1(kFirebirdDriverName));
  connection->SetLoginPrompt(false);
  TStringList params({QStringLiteral("DriverName=InterXpress for Firebird"), QStringLiteral("BlobSize=-1"),
                      QStringLiteral("Database="), QStringLiteral("ErrorResourceFile="),
                      QStringLiteral("HostName=") + host, QStringLiteral("LocaleCode=0000"),
                      QStringLiteral("Password="), QStringLiteral("User_Name=SYSDBA"),
                      QStringLiteral("Compressed=False"), QStringLiteral("Encrypted=False")});
  connection->SetParams(&params);
  connection->Params()->SetValues(QStringLiteral("Database"), database_);
  return connection;
}

int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}
