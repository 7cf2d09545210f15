/*
 * Checks the program-path helpers, including overriding and restoring the program file name, and
 * the file functions that find, test and delete names without regard to case in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qt_print.h"
#include "rtl/sysutils.h"

namespace {

// Creates an empty file; a failed assertion returns only from this helper, not from the calling
// test.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ProgramFile, FolderEndsInASeparatorAndCanBeSet) {
  EXPECT_TRUE(ProgramFolder().endsWith('/'));
  EXPECT_TRUE(ProgramFileName().endsWith(QStringLiteral("rtl_tests")));
  EXPECT_EQ(ParamStr(0), ProgramFileName());
  SetProgramFileName("/tmp/somewhere/Pendrel_Ads");
  EXPECT_EQ(ProgramFolder(), QStringLiteral("/tmp/somewhere/"));
  EXPECT_EQ(ExtractFileName(ParamStr(0)), QStringLiteral("Pendrel_Ads"));
  // An empty name brings back the executable's own path.
  SetProgramFileName(QString());
  EXPECT_TRUE(ProgramFileName().endsWith(QStringLiteral("rtl_tests")));
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + '/';
  Touch(folder + "TESTE.dbf");
  QDir(folder).mkdir("Sub");

  EXPECT_TRUE(FileExists(folder + "teste.DBF"));
  EXPECT_TRUE(FileExists(folder + "TESTE.dbf"));
  EXPECT_EQ(FindFileCaseInsensitive(folder + "teste.dbf"), folder + "TESTE.dbf");
  EXPECT_FALSE(FileExists(folder + "teste.cdx"));
  // Folders are excluded: FileExists and DeleteFile both give false for 'sub' while
  // DirectoryExists finds it.
  EXPECT_FALSE(FileExists(folder + "sub"));  // a folder is not a file
  EXPECT_TRUE(DirectoryExists(folder + "SUB"));
  EXPECT_FALSE(FileExists(QString()));

  EXPECT_TRUE(DeleteFile(folder + "Teste.Dbf"));
  EXPECT_FALSE(QFile::exists(folder + "TESTE.dbf"));
  EXPECT_FALSE(DeleteFile(folder + "teste.dbf"));
  EXPECT_FALSE(DeleteFile(folder + "sub"));
}

}  // namespace
