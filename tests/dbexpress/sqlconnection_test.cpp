/*
 * Exercises TSQLConnection against the fixture's database: opening and closing, the wire
 * compression and encryption parameters, the text of refused connections, and what closing or
 * destroying a connection does to its datasets. InstallationPassword looks up the administrator
 * password in the same order the refusal cases rely on, environment first and settings file
 * second. This lets the refusal test prove that no error message contains it. Each Refusal's
 * arrange callback changes the connection or the environment before Open is tried.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "firebird_fixture.h"

namespace {

// The installation's administrator password, read here only to show that no error text holds it.
std::string InstallationPassword() {
  // A non-empty ISC_PASSWORD takes precedence over any settings file.
  if (const char* env = std::getenv("ISC_PASSWORD"); env && *env) return env;
  const char* dir = std::getenv("PENDREL_CONFIG_DIR");
  // When PENDREL_CONFIG_DIR is set and non-empty, it replaces the default folder under HOME.
  const std::string path = dir && *dir ? std::string(dir) + "/firebird.conf"
                                       : std::string(std::getenv("HOME")) + "/.config/pendrel/firebird.conf";
  std::ifstream in(path);
  std::string line, value;
  // Every matching line overwrites value, so the last ISC_PASSWORD= line wins; 13 is the length of
  // that prefix. A missing file leaves value empty, which the test then rejects.
  while (std::getline(in, line))
    if (line.rfind("ISC_PASSWORD=", 0) == 0) value = line.substr(13);
  // Surrounding double quotes are stripped, so a quoted value of n characters yields its n-2 inner
  // ones. A lone quote character is kept as it is.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

constexpr const char* kWrongPassword = "Wr0ng-Pa55word-For-Tests";

struct Refusal {
  const char* name;
  // Called on the fresh connection just before Open. It may also emplace the test's environment
  // optionals.
  std::function<void(TSQLConnection&)> arrange;
  const char* text;  // a piece of the error text
};

}  // namespace

TEST_F(FirebirdTest, ConnectsWithTheInstallationsAccountAndCloses) {
  auto connection = NewConnection();
  EXPECT_FALSE(connection->Connected());
  connection->Open();
  EXPECT_TRUE(connection->Connected());
  connection->Open();  // already open: nothing happens
  connection->Close();
  EXPECT_FALSE(connection->Connected());
  // A second Close on a closed connection must not throw.
  connection->Close();
  // SetConnected(true) and SetConnected(false) act as Open and Close.
  connection->SetConnected(true);
  EXPECT_TRUE(connection->Connected());
  connection->SetConnected(false);
  EXPECT_FALSE(connection->Connected());
}

TEST_F(FirebirdTest, ConnectsWithCompressionAndEncryptionAskedFor) {
  for (const char* compressed : {"True", "False"}) {
    for (const char* encrypted : {"True", "False"}) {
      SCOPED_TRACE(std::string("Compressed=") + compressed + " Encrypted=" + encrypted);
      auto connection = NewConnection();
      connection->Params()->SetValues(QStringLiteral("Compressed"), QString::fromLatin1(compressed));
      connection->Params()->SetValues(QStringLiteral("Encrypted"), QString::fromLatin1(encrypted));
      TSQLQuery wire;
      wire.SetSQLConnection(connection.get());
      wire.SQL()->SetText(QStringLiteral("select rdb$get_context('SYSTEM', 'WIRE_COMPRESSED'), "
                                  "rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') from rdb$database"));
      wire.Open();
      // The context value is compared with the parameter text uppercased, so True must read back
      // as TRUE.
      EXPECT_EQ(wire.Fields()[0]->AsString(), QString::fromLatin1(compressed).toUpper());
      // Encryption is never turned off: without the parameter the server's own policy holds.
      if (std::string(encrypted) == "True") {
        EXPECT_EQ(wire.Fields()[1]->AsString(), QStringLiteral("TRUE"));
      }
    }
  }
}

TEST_F(FirebirdTest, RefusalsCarryTheirReasonAndNeverThePassword) {
  const std::string installation_password = InstallationPassword();
  ASSERT_FALSE(installation_password.empty()) << "the installation has no administrator password setting";
  QTemporaryDir config_dir;
  // Each call truncates and rewrites firebird.conf in the private folder, replacing what a
  // previous case wrote.
  auto fake_settings = [&](const char* lines) {
    QFile file(config_dir.filePath(QStringLiteral("firebird.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
  };
  std::optional<ScopedEnv> config_env, password_env;
  // The callback captures name and value by copy, so it stays valid after param returns, inside
  // the cases array.
  auto param = [](const char* name, QString value) {
    return [name, value](TSQLConnection& c) { c.Params()->SetValues(QString::fromLatin1(name), value); };
  };
  const int port = UnusedPort();
  ASSERT_NE(port, 0);

  const Refusal cases[] = {
      {"wrong password in the parameters", param("Password", QString::fromLatin1(kWrongPassword)),
       "Your user name and password are not defined"},
      {"wrong password in the settings file",
       [&](TSQLConnection&) {
         // Writes a settings file with a wrong password, then points PENDREL_CONFIG_DIR at its
         // folder.
         fake_settings("ISC_USER=SYSDBA\nISC_PASSWORD=Wr0ng-Pa55word-For-Tests\n");
         config_env.emplace("PENDREL_CONFIG_DIR", config_dir.path().toLocal8Bit().constData());
         password_env.emplace("ISC_PASSWORD", nullptr);
       },
       "Your user name and password are not defined"},
      {"no password anywhere",
       [&](TSQLConnection&) {
         // Uses the same folder switch, but this file has a user and no password line at all.
         fake_settings("ISC_USER=SYSDBA\n");
         config_env.emplace("PENDREL_CONFIG_DIR", config_dir.path().toLocal8Bit().constData());
         password_env.emplace("ISC_PASSWORD", nullptr);
       },
       "Your user name and password are not defined"},
      {"ISC_PASSWORD comes before the settings file",
       [&](TSQLConnection&) { password_env.emplace("ISC_PASSWORD", kWrongPassword); },
       "Your user name and password are not defined"},
      {"no server on the port", param("HostName", QStringLiteral("localhost/%1").arg(port)),
       "Unable to complete network request to host"},
      {"no database file", param("Database", QDir::tempPath() + QStringLiteral("/no-such-dir-xyz/none.fdb")),
       "I/O error"},
      {"unknown driver", [](TSQLConnection& c) { c.SetDriverName(QStringLiteral("Some Other Driver")); },
       "Unknown driver: Some Other Driver"},
      {"no database given", param("Database", QString()), "Missing Database parameter"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    auto connection = NewConnection();
    refusal.arrange(*connection);
    QString message, class_name;
    // Only EDatabaseError is caught. If Open succeeds, message and class_name stay empty and the
    // checks below fail.
    try {
      connection->Open();
    } catch (const EDatabaseError& e) {
      message = e.Message();
      class_name = e.ClassName();
    }
    // Resetting the optionals destroys the ScopedEnv objects this case emplaced, before the next
    // case arranges its own.
    config_env.reset();
    password_env.reset();
    EXPECT_FALSE(connection->Connected());
    // The catch accepts any class derived from EDatabaseError, while this check pins the reported
    // name to EDatabaseError.
    EXPECT_EQ(class_name, QStringLiteral("EDatabaseError"));
    EXPECT_THAT(message.toStdString(), testing::HasSubstr(refusal.text));
    // Checked without printing the message, which would show the password were it there.
    EXPECT_FALSE(message.contains(QString::fromStdString(installation_password))) << "the error text holds the password";
    // The wrong password that the cases supply must not appear in the message either.
    EXPECT_FALSE(message.contains(QLatin1String(kWrongPassword))) << "the error text holds the password";
  }
}

TEST_F(FirebirdTest, DestroyingAConnectionLeavesItsDataSetsClosed) {
  auto connection = NewConnection();
  TSQLDataSet table;
  table.SetSQLConnection(connection.get());
  table.SetCommandType(ctTable);
  table.SetCommandText(QStringLiteral("NEW_TABLE"));
  table.Open();
  EXPECT_TRUE(table.Active());
  // Closing the connection also closes the dataset that was open on it.
  connection->Close();
  EXPECT_FALSE(table.Active());
  // Open connects again through the same connection before that connection is destroyed.
  table.Open();
  connection.reset();
  EXPECT_FALSE(table.Active());
  // Destruction also clears the dataset's link to the connection, so a later Open raises
  // EDatabaseError.
  EXPECT_EQ(table.SQLConnection(), nullptr);
  EXPECT_THROW(table.Open(), EDatabaseError);
}
