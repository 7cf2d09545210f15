/*
 * Reads a stored form text into a TDbForm and checks that the components it names come up linked
 * and open. It then closes them and writes the form back out. TFixtureTable supplies two fixed
 * rows through a TMemoryCursor, the provider serves them to the client dataset, and the data
 * source points at that dataset. Both classes are registered before ReadComponent so that their
 * names in the text can be created.
 */
#include <gtest/gtest.h>

#include "db/datasource.h"
#include "db/dbclient.h"
#include "db/provider.h"
#include "db/registration.h"
#include "rtl/registry.h"
#include "rtl/streaming.h"
#include "test_dataset.h"

// A table of two rows, as a stored form can name it.
class TFixtureTable : public TDataSet {
  Q_OBJECT
 public:
  explicit TFixtureTable(TComponent* owner)
      : TDataSet(owner), table_(std::make_shared<TMemoryTable>(SampleDefs())) {
    for (int i = 1; i <= 2; ++i) {
      // The rows get CODIGO 1 and 2 and NOME 'linha 1' and 'linha 2'. TOTAL is left as AddRecord
      // made it.
      const int r = table_->AddRecord();
      table_->Value(r, 0).SetInt(i);
      table_->Value(r, 1).SetText(QStringLiteral("linha %1").arg(i));
    }
  }
  ~TFixtureTable() override { Close(); }

 protected:
  std::unique_ptr<TDataCursor> CreateCursor() override { return std::make_unique<TMemoryCursor>(table_); }

 private:
  std::shared_ptr<TMemoryTable> table_;
};

class TDbForm : public TComponent {
  Q_OBJECT
 public:
  using TComponent::TComponent;
};

namespace {

// The test compares the written text with this one, so its indentation and spacing must be exactly
// what WriteComponentText produces.
const char* const kForm = R"(object Form1: TDbForm
  object sqlTabela: TFixtureTable
  end
  object dstTabela: TDataSetProvider
    DataSet = sqlTabela
  end
  object cdstabela: TClientDataSet
    Active = True
    ProviderName = 'dstTabela'
  end
  object DataSource1: TDataSource
    DataSet = cdstabela
  end
end
)";

TEST(StoredForm, ComponentsReadAndWriteBack) {
  RegisterDataSetClasses();
  RegisterClasses<TFixtureTable, TDbForm>();
  TDbForm form(nullptr);
  ReadComponent(&form, ParseStoredObject(QString::fromUtf8(kForm), "db.dfm"), "db.dfm");

  auto* cds = qobject_cast<TClientDataSet*>(form.FindComponent(QStringLiteral("cdstabela")));
  auto* source = qobject_cast<TDataSource*>(form.FindComponent(QStringLiteral("DataSource1")));
  ASSERT_TRUE(cds && source);
  // The stored Active opened the client dataset once every reference was resolved.
  EXPECT_TRUE(cds->Active());
  EXPECT_EQ(cds->RecordCount(), 2);
  // The lowercase name finds the field defined as Nome, and the first record is current after the
  // open.
  EXPECT_EQ(cds->FieldByName("nome")->AsString(), QStringLiteral("linha 1"));
  EXPECT_EQ(source->DataSet(), cds);

  // The provider opened the table and left it open. Closed, neither stores Active.
  auto* table = qobject_cast<TDataSet*>(form.FindComponent(QStringLiteral("sqlTabela")));
  ASSERT_TRUE(table && table->Active());
  cds->Close();
  table->Close();
  // Only the client dataset's text carries an Active line, so removing that single line gives the
  // output expected with everything closed.
  QString expected = QString::fromUtf8(kForm).remove(QStringLiteral("    Active = True\n"));
  EXPECT_EQ(WriteComponentText(&form).toStdString(), expected.toStdString());
}

}  // namespace

#include "stored_form_test.moc"
