/*
 * Exercises TStringList: index-checked editing, splitting and joining text, name=value lookup, and
 * change notification batched by nested BeginUpdate and EndUpdate.
 */
#include "rtl/strings.h"

#include <gtest/gtest.h>

#include "qt_print.h"
#include "rtl/sysutils.h"

namespace {

TEST(TStringList, LinesAndText) {
  TStringList l;
  EXPECT_EQ(l.Add("a"), 0);
  EXPECT_EQ(l.Add("b"), 1);
  l.Insert(1, "x");
  // Text joins lines with '\n' and adds none after the last.
  EXPECT_EQ(l.Text(), QStringLiteral("a\nx\nb"));
  l.Delete(0);
  EXPECT_EQ(l.Strings(0), QStringLiteral("x"));
  EXPECT_EQ(l.Count(), 2);
  EXPECT_THROW(l.Strings(2), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(3, "z"), EListError);

  // SetText splits on CR LF, LF or CR alone; a final line break adds no empty line, while leading
  // ones stay as empty lines.
  l.SetText("one\r\ntwo\nthree\rfour\n");
  EXPECT_EQ(l.ToStringList(), QStringList({"one", "two", "three", "four"}));
  l.SetText("\n\nx");
  EXPECT_EQ(l.ToStringList(), QStringList({"", "", "x"}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Text(), QString());
}

TEST(TStringList, ValuesByName) {
  TStringList p;
  p.AddStrings(QStringList{"DriverName=Firebird", "Database=teste.fdb", "Password=masterkey", "NoEquals"});
  // Names match without regard to case, and a line with no '=' has no name.
  EXPECT_EQ(p.Values("database"), QStringLiteral("teste.fdb"));
  EXPECT_EQ(p.IndexOfName("PASSWORD"), 2);
  EXPECT_EQ(p.IndexOfName("NoEquals"), -1);
  EXPECT_EQ(p.Values("Missing"), QString());
  EXPECT_EQ(p.Names(0), QStringLiteral("DriverName"));
  EXPECT_EQ(p.ValueFromIndex(1), QStringLiteral("teste.fdb"));
  p.SetValues("Database", "/tmp/x=y.fdb");  // values may hold '='
  EXPECT_EQ(p.Values("Database"), QStringLiteral("/tmp/x=y.fdb"));
  p.SetValues("User_Name", "SYSDBA");
  EXPECT_EQ(p.Strings(4), QStringLiteral("User_Name=SYSDBA"));
  p.SetValues("Password", "");  // an empty value removes the line
  EXPECT_EQ(p.IndexOfName("Password"), -1);
  // Four lines: one appended for User_Name and one removed for Password.
  EXPECT_EQ(p.Count(), 4);
}

TEST(TStringList, ChangeNotificationIsBatchedByUpdates) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&] { ++changes; };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.BeginUpdate();
  l.Delete(0);
  l.EndUpdate();
  // The count rises once, at the outermost EndUpdate, for all three edits.
  EXPECT_EQ(changes, 1);
  l.EndUpdate();
  EXPECT_EQ(changes, 2);
  TStringList copy;
  copy.Assign(&l);
  EXPECT_TRUE(copy.Equals(&l));
}

}  // namespace
