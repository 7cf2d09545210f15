/*
 * Drives TTestDataSet through sequences of operations listed in a table, checking after each step
 * the state, Active, the raised message and, where asked, the record count. The fault flags arm
 * the next Open, Append or Close to throw, which shows how each state change behaves when that
 * call fails. The tests after the table cover what values fields show through Append, Edit, Cancel
 * and Post, Edit on an empty dataset, an Active property set while loading, and fields that exist
 * only while the dataset is open.
 */
#include <gtest/gtest.h>

#include <QVariant>
#include <vector>

#include "test_dataset.h"

namespace {

// kWrite stores a text into NOME, and kRecordCount only checks whether counting raises. The kFail
// operations change no state themselves; they arm a fault for a later call.
enum Op {
  kOpen,
  kClose,
  kAppend,
  kEdit,
  kPost,
  kCancel,
  kWrite,
  kNext,
  kFirst,
  kRecordCount,
  kFailOpen,
  kFailAppend,
  kFailClose
};

// State is checked on every step, and the message too, with nullptr meaning no exception.
struct Step {
  Op op;
  TDataSetState state;  // after the step
  const char* error;    // the message raised, or nullptr
  // The default of -1 skips the count check, since RecordCount on a closed dataset raises.
  int records = -1;     // RecordCount after the step when >= 0 (dataset open)
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Performs one call; an exception propagates so the caller can record its message.
void Apply(TTestDataSet& ds, Op op) {
  switch (op) {
    case kOpen:
      ds.Open();
      break;
    case kClose:
      ds.Close();
      break;
    case kAppend:
      ds.Append();
      break;
    case kEdit:
      ds.Edit();
      break;
    case kPost:
      ds.Post();
      break;
    case kCancel:
      ds.Cancel();
      break;
    case kWrite:
      ds.FieldByName("NOME")->SetAsString(QStringLiteral("novo"));
      break;
    case kNext:
      ds.Next();
      break;
    case kFirst:
      ds.First();
      break;
    case kRecordCount:
      (void)ds.RecordCount();
      break;
    case kFailOpen:
      // The next Open raises "cannot open", as the failed-open case expects.
      ds.faults.open = true;
      break;
    case kFailAppend:
      ds.faults.append = true;
      break;
    case kFailClose:
      ds.faults.close = true;
      break;
  }
}

// The "ds: " prefix is the dataset's name, set in the test below; an unnamed dataset gives the
// bare text.
const char* const kClosed = "ds: Cannot perform this operation on a closed dataset";
const char* const kNotEditing = "ds: Dataset not in edit or insert mode";

// Every case starts from a new dataset holding one row, so counts start at 1. For example, in
// "append while appending" the second Append posts the written record, making 2, and the final
// Post makes 3. A refused post raises yet stays in insert mode with the count still 1. A failing
// close raises but still leaves the dataset inactive, so a second Close is silent.
const Case kCases[] = {
    {"closing a closed dataset does nothing", {{kClose, dsInactive, nullptr}, {kClose, dsInactive, nullptr}}},
    {"opening an open dataset does nothing", {{kOpen, dsBrowse, nullptr, 1}, {kOpen, dsBrowse, nullptr, 1}}},
    {"a closed dataset refuses to move, append, post and count",
     {{kNext, dsInactive, kClosed},
      {kFirst, dsInactive, kClosed},
      {kAppend, dsInactive, kClosed},
      {kEdit, dsInactive, kClosed},
      {kPost, dsInactive, kClosed},
      {kRecordCount, dsInactive, kClosed}}},
    {"cancel on a closed dataset does nothing", {{kCancel, dsInactive, nullptr}}},
    {"post and write need edit or insert mode",
     {{kOpen, dsBrowse, nullptr}, {kPost, dsBrowse, kNotEditing}, {kWrite, dsBrowse, kNotEditing}}},
    {"append and post add a record",
     {{kOpen, dsBrowse, nullptr, 1},
      {kAppend, dsInsert, nullptr, 1},
      {kWrite, dsInsert, nullptr},
      {kPost, dsBrowse, nullptr, 2}}},
    {"cancel drops the appended record",
     {{kOpen, dsBrowse, nullptr},
      {kAppend, dsInsert, nullptr},
      {kWrite, dsInsert, nullptr},
      {kCancel, dsBrowse, nullptr, 1}}},
    {"moving off an untouched appended record cancels it",
     {{kOpen, dsBrowse, nullptr}, {kAppend, dsInsert, nullptr}, {kNext, dsBrowse, nullptr, 1}}},
    {"moving off a written appended record posts it",
     {{kOpen, dsBrowse, nullptr},
      {kAppend, dsInsert, nullptr},
      {kWrite, dsInsert, nullptr},
      {kFirst, dsBrowse, nullptr, 2}}},
    {"append while appending posts the first record",
     {{kOpen, dsBrowse, nullptr},
      {kAppend, dsInsert, nullptr},
      {kWrite, dsInsert, nullptr},
      {kAppend, dsInsert, nullptr, 2},
      {kWrite, dsInsert, nullptr},
      {kPost, dsBrowse, nullptr, 3}}},
    {"close discards an unposted record",
     {{kOpen, dsBrowse, nullptr},
      {kAppend, dsInsert, nullptr},
      {kWrite, dsInsert, nullptr},
      {kClose, dsInactive, nullptr},
      {kOpen, dsBrowse, nullptr, 1}}},
    {"edit and post keep the count",
     {{kOpen, dsBrowse, nullptr},
      {kEdit, dsEdit, nullptr},
      {kWrite, dsEdit, nullptr},
      {kEdit, dsEdit, nullptr},
      {kPost, dsBrowse, nullptr, 1}}},
    {"a refused post stays in insert mode",
     {{kOpen, dsBrowse, nullptr},
      {kAppend, dsInsert, nullptr},
      {kWrite, dsInsert, nullptr},
      {kFailAppend, dsInsert, nullptr},
      {kPost, dsInsert, "record refused", 1}}},
    {"a failed open leaves the dataset closed",
     {{kFailOpen, dsInactive, nullptr}, {kOpen, dsInactive, "cannot open"}, {kNext, dsInactive, kClosed}}},
    {"a failing close still closes",
     {{kOpen, dsBrowse, nullptr},
      {kFailClose, dsBrowse, nullptr},
      {kClose, dsInactive, "cannot close"},
      {kClose, dsInactive, nullptr}}},
};

TEST(DataSetState, TableOfOperations) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestDataSet ds(nullptr, SampleDefs());
    ds.SetName(QStringLiteral("ds"));
    ds.AddRow({QStringLiteral("1"), QStringLiteral("um"), QStringLiteral("1.5")});
    int n = 0;
    for (const Step& s : c.steps) {
      // Numbers the steps from 1 so a failure names which step of the case went wrong.
      SCOPED_TRACE(testing::Message() << "step " << ++n);
      QString error;
      try {
        Apply(ds, s.op);
      } catch (const EDatabaseError& e) {
        error = e.Message();
      }
      // A step with no expected error must leave the message empty.
      EXPECT_EQ(error, s.error ? QString::fromUtf8(s.error) : QString());
      EXPECT_EQ(ds.State(), s.state);
      // Active must be true exactly when the state is not dsInactive, whether or not the step
      // raised.
      EXPECT_EQ(ds.Active(), s.state != dsInactive);
      if (s.records >= 0) {
        EXPECT_EQ(ds.RecordCount(), s.records);
      }
    }
  }
}

TEST(DataSetState, PostedAndCancelledValues) {
  TTestDataSet ds(nullptr, SampleDefs());
  ds.AddRow({QStringLiteral("1"), QStringLiteral("um"), QStringLiteral("1.5")});
  ds.Open();

  // The appended record starts null and becomes current once posted.
  ds.Append();
  EXPECT_TRUE(ds.FieldByName("NOME")->IsNull());
  // The appended record has RecNo 0 until posted; once posted it becomes the current record,
  // number 2.
  EXPECT_EQ(ds.RecNo(), 0);
  ds.FieldByName("codigo")->SetAsInteger(2);
  ds.FieldByName("nome")->SetAsString(QStringLiteral("dois"));
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_FALSE(ds.Modified());
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("dois"));
  // TOTAL was never written, so the posted record keeps it null.
  EXPECT_TRUE(ds.FieldByName("TOTAL")->IsNull());

  // Cancel after Append returns to the record that was current.
  ds.First();
  ds.Append();
  ds.FieldByName("NOME")->SetAsString(QStringLiteral("tres"));
  ds.Cancel();
  // Cancel returns to the first record, which was current before Append, so Bof holds again.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("um"));

  // An edit shows its values while pending, and the stored ones again after Cancel.
  ds.Edit();
  ds.FieldByName("NOME")->SetAsString(QStringLiteral("outro"));
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("outro"));
  EXPECT_EQ(ds.FieldByName("CODIGO")->AsInteger(), 1);
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("um"));

  // Post of an edit writes only what changed.
  ds.Edit();
  ds.FieldByName("TOTAL")->SetAsFloat(9.5);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("um"));
  // NOME is still "um" after posting the edit, since only the changed TOTAL was written.
  EXPECT_EQ(ds.FieldByName("TOTAL")->AsFloat(), 9.5);
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSetState, EditOnEmptyDatasetAppends) {
  TTestDataSet ds(nullptr, SampleDefs());
  ds.Open();
  // With no record to edit, Edit switches to insert mode, and the Post leaves one record that is
  // current, so neither Eof nor Bof.
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("CODIGO")->SetAsInteger(7);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_FALSE(ds.Eof());
  EXPECT_FALSE(ds.Bof());
}

TEST(DataSetState, ActivePropertyWaitsForLoading) {
  TTestDataSet ds(nullptr, SampleDefs());
  // As a stored form sets it: through the meta-object, while loading.
  ds.BeginLoading();
  // setProperty returns true because Active is a registered property, but while loading the open
  // is held back until EndLoading.
  ASSERT_TRUE(ds.setProperty("Active", true));
  EXPECT_FALSE(ds.Active());
  ds.EndLoading();
  EXPECT_TRUE(ds.Active());
  ASSERT_TRUE(ds.setProperty("Active", false));
  EXPECT_FALSE(ds.property("Active").toBool());
}

TEST(DataSetState, FieldsLiveWhileOpen) {
  TTestDataSet ds(nullptr, SampleDefs());
  // Before Open there are no fields, so FindField gives nullptr instead of raising.
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_EQ(ds.FindField("CODIGO"), nullptr);
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 3);
  // The field keeps the spelling from its definition, "Nome", and its size and type.
  EXPECT_EQ(ds.Fields()[1]->FieldName(), QStringLiteral("Nome"));
  EXPECT_EQ(ds.Fields()[1]->Size(), 10);
  EXPECT_EQ(ds.Fields()[2]->DataType(), ftFloat);
  ds.Close();
  // Close removes the fields again.
  EXPECT_EQ(ds.FieldCount(), 0);
}

}  // namespace
