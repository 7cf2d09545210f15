/*
 * Drives a TTestDataSet through scripted moves and checks Bof, Eof, RecNo and the current CODIGO
 * after each one. It also covers a sum over a forward scan, MoveBy and SetRecNo, and how often the
 * dataset seeks and reads its cursor. Each test fills the in-memory table with AddRow before Open.
 * CountingDataSet swaps in CountingCursor through the CreateCursor override, and the cursor counts
 * into integers that the dataset owns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_dataset.h"

namespace {

// kOpened performs no move, so the first step of each case checks the state that Open itself
// leaves.
enum Move { kOpened, kFirst, kNext, kPrior, kLast };

struct Expect {
  Move move;
  bool bof;
  bool eof;
  int recno;  // RecNo after the move: 1-based, 0 for none
};

// The steps run in order on one dataset, so each expectation depends on every move before it.
struct Case {
  const char* name;
  int rows;
  std::vector<Expect> steps;
};

// In the three-row walk, Next from record 3 only sets Eof and RecNo stays 3, and the Prior after
// it lands on 2. Passing either end sets a flag but leaves the first or last record current.
const Case kCases[] = {
    {"empty: every move keeps both ends",
     0,
     {{kOpened, true, true, 0},
      {kNext, true, true, 0},
      {kPrior, true, true, 0},
      {kLast, true, true, 0},
      {kFirst, true, true, 0}}},
    {"one row: Next passes the end, Prior the start",
     1,
     {{kOpened, true, false, 1},
      {kNext, false, true, 1},
      {kNext, false, true, 1},
      {kPrior, true, false, 1},
      {kPrior, true, false, 1},
      {kLast, false, true, 1},
      {kFirst, true, false, 1}}},
    {"three rows: a full walk both ways",
     3,
     {{kOpened, true, false, 1},
      {kNext, false, false, 2},
      {kNext, false, false, 3},
      {kNext, false, true, 3},
      {kPrior, false, false, 2},
      {kPrior, false, false, 1},
      {kPrior, true, false, 1},
      {kLast, false, true, 3},
      {kPrior, false, false, 2},
      {kFirst, true, false, 1}}},
};

TEST(Navigation, BothEnds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh dataset per case keeps one case's position out of the next.
    TTestDataSet ds(nullptr, SampleDefs());
    // Row i gets CODIGO i, so the field check below can compare CODIGO with the expected RecNo.
    for (int i = 1; i <= c.rows; ++i)
      ds.AddRow({QString::number(i), QStringLiteral("n%1").arg(i), QStringLiteral("0")});
    ds.Open();
    int n = 0;
    for (const Expect& e : c.steps) {
      SCOPED_TRACE(testing::Message() << "step " << ++n);
      switch (e.move) {
        case kOpened:
          break;
        case kFirst:
          ds.First();
          break;
        case kNext:
          ds.Next();
          break;
        case kPrior:
          ds.Prior();
          break;
        case kLast:
          ds.Last();
          break;
      }
      EXPECT_EQ(ds.Bof(), e.bof);
      EXPECT_EQ(ds.Eof(), e.eof);
      EXPECT_EQ(ds.RecNo(), e.recno);
      // The fields show the current record, and null where there is none.
      if (e.recno > 0) {
        EXPECT_EQ(ds.FieldByName("CODIGO")->AsInteger(), e.recno);
      } else {
        EXPECT_TRUE(ds.FieldByName("CODIGO")->IsNull());
      }
    }
  }
}

TEST(Navigation, ScanSumsAsTheBenchmarkDoes) {
  TTestDataSet ds(nullptr, SampleDefs());
  for (int i = 1; i <= 5; ++i)
    ds.AddRow({QString::number(i), i % 2 ? QStringLiteral("MG") : QStringLiteral("SP"),
               QString::number(i * 10.02, 'g', 15)});
  ds.Open();
  ds.First();
  double sum = 0;
  int seen = 0;
  // Only rows 2 and 4 are SP, so the sum is 20.04 + 40.08 = 60.12. EXPECT_DOUBLE_EQ absorbs the
  // rounding of that addition.
  while (!ds.Eof()) {
    if (ds.FieldByName("Nome")->AsString() == QStringLiteral("SP")) sum += ds.FieldByName("Total")->AsFloat();
    ++seen;
    ds.Next();
  }
  EXPECT_EQ(seen, 5);
  EXPECT_DOUBLE_EQ(sum, 60.12);
}

TEST(Navigation, MoveByAndRecNo) {
  TTestDataSet ds(nullptr, SampleDefs());
  for (int i = 1; i <= 5; ++i) ds.AddRow({QString::number(i), QString(), QString()});
  ds.Open();
  // MoveBy returns how far it actually moved. From record 1, +3 reaches 4. From 4, +10 stops after
  // one step at record 5 with Eof set. From 5, -10 stops after four steps at record 1 with Bof
  // set.
  EXPECT_EQ(ds.MoveBy(3), 3);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(ds.MoveBy(10), 1);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.MoveBy(-10), -4);
  EXPECT_TRUE(ds.Bof());
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("CODIGO")->AsInteger(), 3);
  EXPECT_FALSE(ds.Bof());
  ds.SetRecNo(99);  // no such record: stays
  EXPECT_EQ(ds.RecNo(), 3);
}

}  // namespace

namespace {

// Counts what the dataset asks of its cursor.
class CountingCursor : public TMemoryCursor {
 public:
  // reads and seeks are bound to CountingDataSet's public counters, so the test can read and reset
  // them while the cursor is in use.
  CountingCursor(std::shared_ptr<TMemoryTable> table, int& reads, int& seeks)
      : TMemoryCursor(std::move(table)), reads_(reads), seeks_(seeks) {}
  bool Seek(int recno) override {
    ++seeks_;
    return TMemoryCursor::Seek(recno);
  }
  void ReadField(int index, TFieldSlot& slot) override {
    ++reads_;
    TMemoryCursor::ReadField(index, slot);
  }

 private:
  int& reads_;
  int& seeks_;
};

class CountingDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  int reads = 0;
  int seeks = 0;

 protected:
  // Passes the table that AddRow filled, so the counted cursor serves the same rows as the
  // dataset's own table.
  std::unique_ptr<TDataCursor> CreateCursor() override {
    return std::make_unique<CountingCursor>(table, reads, seeks);
  }
};

TEST(Navigation, FieldsAreReadOnDemandOncePerRecord) {
  CountingDataSet ds(nullptr, SampleDefs());
  for (int i = 1; i <= 3; ++i) ds.AddRow({QString::number(i), QStringLiteral("x"), QStringLiteral("1")});
  ds.Open();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    // TOTAL finds the field defined as Total, so the lookup ignores case. The AsString that
    // follows must be served from the value AsFloat already read.
    ds.FieldByName("TOTAL")->AsFloat();
    ds.FieldByName("TOTAL")->AsString();
  }
  EXPECT_EQ(ds.reads, 3) << "one read of TOTAL per record, none of the other fields";
  EXPECT_EQ(ds.seeks, 5) << "open, First, two moves and the failed move past the end";
  // Past the end the last record stays current, with what was read of it.
  EXPECT_EQ(ds.FieldByName("TOTAL")->AsFloat(), 1.0);
  EXPECT_EQ(ds.reads, 3);

  // A posted record is read back from the cursor: what it stored, not what was written.
  ds.reads = 0;
  // The edit buffer answers while the record is being written, without any cursor read. NOME holds
  // 10 characters, so 'longer than ten' becomes 'longer tha'.
  ds.Append();
  ds.FieldByName("NOME")->SetAsString(QStringLiteral("longer than ten"));
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("longer tha"));
  EXPECT_EQ(ds.reads, 0);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("longer tha"));
  // After Post, the next NOME access costs exactly one read, because the record is fetched back
  // from the cursor.
  EXPECT_EQ(ds.reads, 1);
}

}  // namespace
