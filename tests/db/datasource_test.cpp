#include "db/datasource.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <string>

#include "test_dataset.h"

namespace {

// Records every event as one letter: A(ctive) C(hanged) S(crolled) R(ecord) T (sTate).
class RecordingLink : public TDataLink {
 public:
  std::string events;

 protected:
  void ActiveChanged() override { events += 'A'; }
  void DataSetChanged() override { events += 'C'; }
  void DataSetScrolled() override { events += 'S'; }
  void RecordChanged(TField*) override { events += 'R'; }
  void StateChanged() override { events += 'T'; }
};

struct Fixture {
  TComponent form{nullptr};
  TTestDataSet* ds = new TTestDataSet(&form, SampleDefs());
  TDataSource* source = new TDataSource(&form);
  RecordingLink link;
  Fixture() {
    ds->AddRow({QStringLiteral("1"), QStringLiteral("um"), QStringLiteral("1")});
    ds->AddRow({QStringLiteral("2"), QStringLiteral("dois"), QStringLiteral("2")});
    source->SetDataSet(ds);
    link.SetDataSource(source);
    link.events.clear();
  }
};

TEST(DataSource, LinksHearOpenScrollChangeAndClose) {
  Fixture f;
  f.ds->Open();
  f.ds->Next();
  f.ds->Append();
  f.ds->FieldByName("NOME")->SetAsString(QStringLiteral("tres"));
  f.ds->Post();
  f.ds->Close();
  // open, scroll, insert state, field write, browse state + change, close
  EXPECT_EQ(f.link.events, "ASTRTCA");
  EXPECT_FALSE(f.link.Active());
}

TEST(DataSource, DisableControlsCountsNestedCalls) {
  Fixture f;
  f.ds->DisableControls();
  f.ds->DisableControls();
  f.ds->Open();
  f.ds->Next();
  f.ds->EnableControls();
  EXPECT_EQ(f.link.events, "") << "one EnableControls of two";
  EXPECT_TRUE(f.ds->ControlsDisabled());
  f.ds->EnableControls();
  EXPECT_EQ(f.link.events, "A") << "the open is reported once";
  EXPECT_FALSE(f.ds->ControlsDisabled());

  f.link.events.clear();
  f.ds->EnableControls();  // unmatched: nothing
  f.ds->DisableControls();
  f.ds->First();
  f.ds->Append();
  f.ds->FieldByName("CODIGO")->SetAsInteger(3);
  f.ds->Post();
  f.ds->EnableControls();
  EXPECT_EQ(f.link.events, "C") << "moves and posts come as one change";

  f.link.events.clear();
  f.ds->DisableControls();
  f.ds->EnableControls();
  EXPECT_EQ(f.link.events, "") << "nothing happened, nothing told";
  f.ds->Prior();
  EXPECT_EQ(f.link.events, "S");
  f.ds->Last();
  f.ds->Next();  // at the end already: nothing moves, nothing is told
  EXPECT_EQ(f.link.events, "SS");
}

TEST(DataSource, DataSetCanChangeAtAnyTime) {
  Fixture f;
  TTestDataSet other(nullptr, SampleDefs());
  f.ds->Open();
  f.link.events.clear();
  f.source->SetDataSet(&other);
  EXPECT_EQ(f.link.events, "A");
  EXPECT_EQ(f.link.DataSet(), &other);
  EXPECT_FALSE(f.link.Active());
  f.ds->Next();  // the old dataset no longer reaches the link
  EXPECT_EQ(f.link.events, "A");
  other.Open();
  EXPECT_EQ(f.link.events, "AA");
  f.source->SetDataSet(nullptr);
  EXPECT_EQ(f.link.DataSet(), nullptr);
  EXPECT_EQ(f.source->State(), dsInactive);
}

TEST(DataSource, FreedDataSetUnlinks) {
  Fixture f;
  f.ds->Open();
  f.link.events.clear();
  delete f.ds;
  EXPECT_EQ(f.source->DataSet(), nullptr);
  EXPECT_EQ(f.link.events, "AA");  // the close, then the unlinking
}

TEST(DataSource, FreedSourceUnlinksItsLinks) {
  Fixture f;
  delete f.source;
  EXPECT_EQ(f.link.DataSource(), nullptr);
  f.ds->Open();  // must not reach the freed source
  EXPECT_EQ(f.link.events, "A");
}

TEST(DataSource, DataSetPropertyTakesAComponentReference) {
  Fixture f;
  TTestDataSet other(nullptr, SampleDefs());
  // The form reader resolves a reference by name and sets it as a QObject pointer.
  ASSERT_TRUE(f.source->setProperty("DataSet", QVariant::fromValue(static_cast<QObject*>(&other))));
  EXPECT_EQ(f.source->DataSet(), &other);
  EXPECT_EQ(f.source->property("DataSet").value<QObject*>(), &other);
}

}  // namespace
