/*
 * Checks that MaskSecrets replaces secret values with four asterisks while leaving the surrounding
 * text untouched. The secrets are password-like parameters in connection strings, URLs and query
 * strings, values registered with AddCrashSecret, and the values of password environment
 * variables. Each test passes a literal to MaskSecrets and compares the exact result, including
 * cases where nothing may change.
 */
#include <gtest/gtest.h>

#include "crash/crash_reporter.h"

namespace {

// One row of the table: the text given to MaskSecrets and the exact text expected back.
struct MaskCase {
  const char* input;
  const char* expected;
};

TEST(MaskSecrets, MasksPasswordLikeParameters) {
  // Only the value after '=' or ':' is replaced; quotes and braces around it stay. In "pwd={a;b}c"
  // only the braced part becomes ****, so the ';' inside braces does not end the value. A URL
  // password between ':' and '@' is masked as well.
  const MaskCase cases[] = {
      {"Password=masterkey", "Password=****"},
      {"password = masterkey\nUser_Name=SYSDBA", "password = ****\nUser_Name=SYSDBA"},
      {"PASSWORD=abc;Database=x", "PASSWORD=****;Database=x"},
      {"ISC_PASSWORD=s3cret", "ISC_PASSWORD=****"},
      {"isc_password: s3cret", "isc_password: ****"},
      {"Driver={Advantage};UID=u;PWD=p4ss;DataDirectory=/d", "Driver={Advantage};UID=u;PWD=****;DataDirectory=/d"},
      {"pwd={a;b}c;X=1", "pwd={****}c;X=1"},
      {"EncryptionPassword='x y z', Server=s", "EncryptionPassword='****', Server=s"},
      {"Password=\"quoted\" rest", "Password=\"****\" rest"},
      {"connect to fb://sysdba:masterkey@localhost/db", "connect to fb://sysdba:****@localhost/db"},
      {"?user=a&password=b&x=1", "?user=a&password=****&x=1"},
      // Nothing to mask: no value, or no secret.
      {"Password=", "Password="},
      {"Your user name and password are not defined", "Your user name and password are not defined"},
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value"},
      {"User_Name=SYSDBA;Database=teste.fdb", "User_Name=SYSDBA;Database=teste.fdb"},
  };
  for (const auto& c : cases) {
    // Streaming the input names the failing row, since the loop runs every case in one test.
    EXPECT_EQ(MaskSecrets(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
  }
}

TEST(MaskSecrets, MasksRegisteredSecretsAndSecretEnvironmentValues) {
  AddCrashSecret(QStringLiteral("hunter2-registered"));
  // The expected text keeps both "ab" and the "ab" inside "cab", so a registered secret this short
  // is not masked at all.
  AddCrashSecret(QStringLiteral("ab"));  // too short to be masked everywhere
  // The value is expected masked although it was never registered, so the variable's name alone
  // makes its value a secret. It is removed again right after the call so later tests do not see
  // it.
  qputenv("PENDREL_TEST_DB_PASSWORD", "from-the-environment");
  const QString masked = MaskSecrets(
      QStringLiteral("login failed (hunter2-registered) with from-the-environment; cab ab"));
  qunsetenv("PENDREL_TEST_DB_PASSWORD");
  EXPECT_EQ(masked, QStringLiteral("login failed (****) with ****; cab ab"));
}

TEST(MaskSecrets, LeavesTheWorkingDirectoryAlone) {
  // $PWD names a folder, not a password: its value must not vanish from reports.
  const QByteArray old = qgetenv("PWD");
  // PWD also ends in "PWD", like the connection-string key that is masked, which is why this case
  // needs its own test.
  qputenv("PWD", "/home/someone/work");
  EXPECT_EQ(MaskSecrets(QStringLiteral("file /home/someone/work/teste.DBF")),
            QStringLiteral("file /home/someone/work/teste.DBF"));
  // Restores the caller's PWD so other tests see the environment unchanged.
  qputenv("PWD", old);
}

}  // namespace
