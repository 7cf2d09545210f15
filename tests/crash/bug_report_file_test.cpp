/*
 * Tests AppendBugReport, which adds one report to a bug report file and keeps the file at or under
 * a byte cap. Each report begins with a marker line. Old reports are dropped whole from the front,
 * and text before the first marker goes first. A report bigger than the cap is cut on a character
 * boundary and ends with a note. The file ends with mode 0600, no temporary file is left behind,
 * and a symlink at the path is replaced rather than followed. Failures return false with an error
 * text and leave the old file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "crash/crash_reporter.h"

namespace {

const QByteArray kMarker = "=== Relatório de Situação Atípica ===";

// Builds a report of exactly size bytes: the marker line with the id, 'x' fill up to size-1 bytes,
// and a final newline. For example, size 100 gives 99 bytes followed by '\n'.
QByteArray Report(int id, int size) {
  QByteArray r = kMarker + " report-" + QByteArray::number(id) + "\n";
  while (r.size() < size - 1) r += 'x';
  return r + '\n';
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the permission bits only (07777 masks off the file type), or 0 when stat fails, so a
// missing file never matches 0600.
mode_t Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Returns true only when the open, the full write and the permission change all succeed.
bool Write(const QString& path, const QByteArray& data, QFile::Permissions perms) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.setPermissions(perms);
}

TEST(BugReportFile, DropsOldestWholeReportsToStayUnderTheCap) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
  // 40 old reports of 3000 bytes: 120000 bytes, already over the cap, world-readable.
  QByteArray old;
  for (int i = 0; i < 40; ++i) old += Report(i, 3000);
  ASSERT_TRUE(Write(path, old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));

  QString error;
  ASSERT_TRUE(AppendBugReport(path, Report(100, 5000), kBugReportCap, &error)) << error.toStdString();
  const QByteArray now = ReadAll(path);
  EXPECT_LE(now.size(), kBugReportCap);
  EXPECT_EQ(Mode(path), 0600u);
  // 95000 bytes of room leave the newest 31 old reports (9 to 39), whole and in order, then the new one.
  QByteArray expected;
  for (int i = 9; i < 40; ++i) expected += Report(i, 3000);
  expected += Report(100, 5000);
  EXPECT_EQ(now.size(), expected.size());
  EXPECT_TRUE(now == expected) << "first report kept: " << now.left(60).toStdString();
}

TEST(BugReportFile, EdgeCases) {
  struct Case {
    const char* name;
    QByteArray before;  // null: no file
    QByteArray report;
    qint64 cap;
    QByteArray after;
  };
  // big is 300 bytes, longer than the 120 cap, so it is cut to 120 minus the note length and then
  // the note is added; the older report is dropped entirely.
  const QByteArray big = Report(7, 300);
  const QByteArray note = "\n[relatório cortado]\n";
  // Worked cases: 100+100 = 200 fits a cap of 200 exactly. 100+100+101 = 301 is one byte over 300,
  // so dropping the oldest report leaves 201 bytes. "junk" has no line end, so one is added before
  // the new report.
  const Case cases[] = {
      {"new file", QByteArray(), Report(1, 100), 1000, Report(1, 100)},
      {"appends while room", Report(1, 100), Report(2, 100), 1000, Report(1, 100) + Report(2, 100)},
      {"exactly the cap", Report(1, 100), Report(2, 100), 200, Report(1, 100) + Report(2, 100)},
      {"one byte over drops one", Report(1, 100) + Report(2, 100), Report(3, 101), 300,
       Report(2, 100) + Report(3, 101)},
      {"foreign text before the first report goes first", "not a report, no line end" + ('\n' + Report(1, 100)),
       Report(2, 100), 200, Report(1, 100) + Report(2, 100)},
      {"a file without a final line end gets one", "junk", Report(1, 100), 1000, "junk\n" + Report(1, 100)},
      {"a report longer than the cap is cut", Report(1, 100), big, 120,
       big.left(120 - note.size()) + note},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
    // A null array means no file at all; any non-null array, even an empty one, writes a file
    // first.
    if (!c.before.isNull()) {
      ASSERT_TRUE(Write(path, c.before, QFile::ReadOwner | QFile::WriteOwner));
    }
    QString error;
    ASSERT_TRUE(AppendBugReport(path, c.report, c.cap, &error)) << c.name << ": " << error.toStdString();
    const QByteArray now = ReadAll(path);
    EXPECT_TRUE(now == c.after) << c.name << ": got\n" << now.toStdString();
    EXPECT_LE(now.size(), c.cap) << c.name;
    EXPECT_EQ(Mode(path), 0600u) << c.name;
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name;
  }
}

TEST(BugReportFile, ReadsOnlyTheTailOfAHugeFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
  // 2 MB of old reports: only the newest that fit beside the new one survive, whole.
  QByteArray old;
  // 1000 reports of 2000 bytes make 2,000,000 bytes. The 49 newest (951 to 999) plus the 1000-byte
  // new report stay, 99000 bytes in all.
  for (int i = 0; i < 1000; ++i) old += Report(i, 2000);
  ASSERT_TRUE(Write(path, old, QFile::ReadOwner | QFile::WriteOwner));
  QString error;
  ASSERT_TRUE(AppendBugReport(path, Report(5000, 1000), kBugReportCap, &error)) << error.toStdString();
  QByteArray expected;
  for (int i = 951; i < 1000; ++i) expected += Report(i, 2000);
  expected += Report(5000, 1000);
  EXPECT_TRUE(ReadAll(path) == expected) << ReadAll(path).left(60).toStdString();
}

TEST(BugReportFile, ReplacesALinkInsteadOfFollowingIt) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
  const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
  ASSERT_TRUE(Write(target, "someone else's file\n", QFile::ReadOwner | QFile::WriteOwner));
  // bugreport.txt is made a symlink to another file. After the append the path is a regular file
  // holding only the new report, and the target is unchanged.
  ASSERT_TRUE(QFile::link(target, path));
  QString error;
  ASSERT_TRUE(AppendBugReport(path, Report(1, 100), kBugReportCap, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(ReadAll(path), Report(1, 100));
  EXPECT_EQ(ReadAll(target), QByteArray("someone else's file\n"));
}

TEST(BugReportFile, CutReportEndsOnACharacterBoundary) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
  // Each "ção" takes 5 bytes in UTF-8, with ç and ã taking two each, so a cut at 101 bytes can
  // fall inside a character. Decoding and re-encoding gives back the same bytes only when no
  // partial sequence is left.
  QByteArray report = kMarker + "\n";
  for (int i = 0; i < 100; ++i) report += "ção";
  QString error;
  ASSERT_TRUE(AppendBugReport(path, report, 101, &error));
  const QByteArray now = ReadAll(path);
  EXPECT_LE(now.size(), 101);
  EXPECT_TRUE(now.endsWith("\n[relatório cortado]\n"));
  EXPECT_EQ(QString::fromUtf8(now).toUtf8(), now);  // valid UTF-8 throughout
}

TEST(BugReportFile, FailsLoudlyWhenTheFolderIsMissing) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(AppendBugReport(dir.filePath(QStringLiteral("missing/bugreport.txt")), Report(1, 100), kBugReportCap,
                               &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(BugReportFile, FailsLoudlyAndKeepsTheOldFileWhenTheFolderIsReadOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bugreport.txt"));
  ASSERT_TRUE(Write(path, Report(1, 100), QFile::ReadOwner | QFile::WriteOwner));
  // The owner may read and enter the folder but not create files in it. Permissions are restored
  // before the final read, so the temporary folder can be removed afterwards.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
  QString error;
  EXPECT_FALSE(AppendBugReport(path, Report(2, 100), kBugReportCap, &error));
  EXPECT_FALSE(error.isEmpty());
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(ReadAll(path), Report(1, 100));
}

}  // namespace
