/*
 * Tests TClientDataSet, which finds a TDataSetProvider by name and, on Open, copies every row of
 * the provider's source dataset into its own records. Appended records stay in that copy: Close
 * discards them, and the next Open reads the source again. The Form fixture builds the three
 * components as children of one owner, linking provider to table by pointer and client to provider
 * by name. Error cases check the exact message and exception class raised when any link in that
 * chain is missing or fails, and that the client stays closed afterwards.
 */
#include <gtest/gtest.h>

#include "db/dbclient.h"
#include "db/provider.h"
#include "test_dataset.h"

namespace {

// The Firebird build's arrangement: a table dataset, its provider and the client dataset, all
// owned by the form.
struct Form {
  // Declared first so it exists before the members below, which pass &form as their owner; members
  // initialize in declaration order.
  TComponent form{nullptr};
  // CIDADE is 15 wide, which is why the appended 34-character text reads back cut to 15
  // characters.
  TTestDataSet* table = new TTestDataSet(&form, {{QStringLiteral("CODIGO"), ftInteger, 0, 0, false},
                                                 {QStringLiteral("CIDADE"), ftString, 15, 0, false},
                                                 {QStringLiteral("TOTAL"), ftBCD, 2, 15, false},
                                                 {QStringLiteral("ESTADO"), ftString, 2, 0, false}});
  TDataSetProvider* provider = new TDataSetProvider(&form);
  TClientDataSet* cds = new TClientDataSet(&form);
  Form() {
    table->SetName(QStringLiteral("sqlTabela"));
    provider->SetName(QStringLiteral("dstTabela"));
    cds->SetName(QStringLiteral("cdstabela"));
    // The provider holds the table directly, while the client only knows the provider's name and
    // resolves it on Open.
    provider->SetDataSet(table);
    cds->SetProviderName(QStringLiteral("dstTabela"));
    table->AddRow({QStringLiteral("1"), QStringLiteral("Belo Horizonte"), QStringLiteral("10.02"),
                   QStringLiteral("MG")});
    table->AddRow(
        {QStringLiteral("2"), QStringLiteral("Campinas"), QStringLiteral("20.04"), QStringLiteral("SP")});
  }
};

// Besides copying the rows, the copy keeps each field's size and type from the source definitions,
// and field names are looked up ignoring case.
TEST(ClientDataSet, OpenCopiesEveryRowAndOpensTheSource) {
  Form f;
  f.cds->Open();
  EXPECT_TRUE(f.table->Active()) << "the source stays open";
  EXPECT_EQ(f.cds->RecordCount(), 2);
  EXPECT_EQ(f.cds->FieldByName("Cidade")->AsString(), QStringLiteral("Belo Horizonte"));
  EXPECT_EQ(f.cds->FieldByName("Cidade")->Size(), 15);
  EXPECT_EQ(f.cds->FieldByName("total")->DataType(), ftBCD);
  f.cds->Next();
  EXPECT_EQ(f.cds->FieldByName("Estado")->AsString(), QStringLiteral("SP"));
  EXPECT_DOUBLE_EQ(f.cds->FieldByName("Total")->AsFloat(), 20.04);
  f.cds->Next();
  EXPECT_TRUE(f.cds->Eof());
}

TEST(ClientDataSet, AppendedRecordsStayInTheCopyUntilClose) {
  Form f;
  f.cds->Open();
  // Paired with the EnableControls at the end, so no link would be told of each of the three
  // posts.
  f.cds->DisableControls();
  for (int i = 1; i <= 3; ++i) {
    f.cds->Append();
    f.cds->FieldByName("Codigo")->SetAsInteger(100 + i);
    f.cds->FieldByName("Cidade")->SetAsString(QStringLiteral("teste teste teste teste steste ste"));
    f.cds->FieldByName("Total")->SetAsFloat(i * 10.02);
    f.cds->FieldByName("Estado")->SetAsString(QStringLiteral("SP"));
    f.cds->Post();
  }
  // Two source rows plus three posted records, while the table itself still holds two.
  EXPECT_EQ(f.cds->RecordCount(), 5);
  EXPECT_EQ(f.table->table->RecordCount(), 2) << "nothing reaches the source";
  f.cds->Last();
  // "teste teste tes" is the first 15 characters of the written text.
  EXPECT_EQ(f.cds->FieldByName("CIDADE")->AsString(), QStringLiteral("teste teste tes"))
      << "cut to the width";
  EXPECT_EQ(f.cds->FieldByName("CODIGO")->AsInteger(), 103);

  f.cds->Close();
  f.cds->Open();
  // After Close and Open the count is back to the two source rows, so the appended records were
  // never written to the source.
  EXPECT_EQ(f.cds->RecordCount(), 2) << "closing discarded the copy";
  f.cds->EnableControls();
}

TEST(ClientDataSet, ReopenSeesTheSourceAnew) {
  Form f;
  f.cds->Open();
  f.cds->Close();
  f.table->AddRow(
      {QStringLiteral("3"), QStringLiteral("Santos"), QStringLiteral("30.06"), QStringLiteral("SP")});
  f.table->Close();
  f.cds->Open();
  EXPECT_EQ(f.cds->RecordCount(), 3);
  double sum = 0;
  for (f.cds->First(); !f.cds->Eof(); f.cds->Next())
    if (f.cds->FieldByName("Estado")->AsString() == QStringLiteral("SP"))
      sum += f.cds->FieldByName("Total")->AsFloat();
  EXPECT_DOUBLE_EQ(sum, 50.10);
}

TEST(ClientDataSet, EmptySourceGivesAnEmptyCopy) {
  Form f;
  // Swaps in an empty memory table with the same definitions, so the copy has four fields but no
  // rows.
  f.table->table = std::make_shared<TMemoryTable>(f.table->table->Defs());
  f.cds->Open();
  EXPECT_EQ(f.cds->RecordCount(), 0);
  EXPECT_TRUE(f.cds->Eof());
  EXPECT_EQ(f.cds->FieldCount(), 4);
}

// Each case starts from a fresh Form and breaks one link. A missing or unknown name, or a name
// that belongs to a component that is no provider, is reported by the client. A provider without a
// dataset reports under its own name. "DSTTABELA" still finds "dstTabela", so the name lookup
// ignores case and that case only fails when the source opens. EDBClient errors are caught as
// EDatabaseError.
TEST(ClientDataSet, ProviderErrors) {
  struct {
    const char* what;
    QString provider_name;
    bool detach_dataset;
    bool fail_source;
    const char* error;
    const char* class_name;
  } const cases[] = {
      {"no provider name", QString(), false, false, "cdstabela: Missing data provider or data packet",
       "EDBClient"},
      {"an unknown provider", QStringLiteral("outro"), false, false, "cdstabela: Provider 'outro' not found",
       "EDBClient"},
      {"a component that is no provider", QStringLiteral("sqlTabela"), false, false,
       "cdstabela: Provider 'sqlTabela' not found", "EDBClient"},
      {"a provider without dataset", QStringLiteral("dstTabela"), true, false,
       "dstTabela: Missing DataSet property", "EDBClient"},
      {"a source that cannot open", QStringLiteral("DSTTABELA"), false, true, "cannot open",
       "EDatabaseError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Form f;
    f.cds->SetProviderName(c.provider_name);
    if (c.detach_dataset) f.provider->SetDataSet(nullptr);
    f.table->faults.open = c.fail_source;
    try {
      f.cds->Open();
      // ADD_FAILURE does not abort, so the Active check below and the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
      EXPECT_EQ(e.ClassName(), QString::fromUtf8(c.class_name));
    }
    EXPECT_FALSE(f.cds->Active());
  }
}

TEST(ClientDataSet, ProviderNameFixedWhileOpen) {
  Form f;
  f.cds->Open();
  // Changing the provider name while open raises and leaves the name as it was.
  EXPECT_THROW(f.cds->SetProviderName(QStringLiteral("x")), EDatabaseError);
  EXPECT_EQ(f.cds->ProviderName(), QStringLiteral("dstTabela"));
}

TEST(ClientDataSet, FreedSourceLeavesTheProviderEmpty) {
  Form f;
  // Freeing the table empties the provider's DataSet, and Open then fails the same way as a
  // provider without a dataset.
  delete f.table;
  EXPECT_EQ(f.provider->DataSet(), nullptr);
  EXPECT_THROW(f.cds->Open(), EDBClient);
}

}  // namespace
