// The stored descriptions of the Apollo and Advantage builds' windows: what each build adds to the
// common window.
#include <gtest/gtest.h>

#include <memory>

#include "cadastro_ads.h"
#include "cadastro_apollo.h"

namespace {

// Builds a window of the given build with no owner and shows it before returning, so the checks
// see its state after Show rather than only after construction; the unique_ptr deletes the window
// when the test ends.
template <class Form>
std::unique_ptr<Form> Novo() {
  auto form = std::make_unique<Form>(nullptr);
  form->Show();
  return form;
}

TEST(Formularios, EachBuildHasItsCaptionAndTheSixDigitCount) {
  auto apollo = Novo<TForm1Apollo>();
  auto ads = Novo<TForm1Ads>();
  struct Case {
    TForm1* form;
    const char* caption;
  };
  // Both builds go through the same checks, and SCOPED_TRACE with the caption tells which build a
  // failed expectation came from.
  const Case cases[] = {{apollo.get(), "Teste de Desempenho APOLLO"}, {ads.get(), "Teste de Desempenho ADS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.form->Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(c.form->ClientWidth(), 448);
    EXPECT_EQ(c.form->ClientHeight(), 253);
    // Together with MaxLength 6 this limits the record count to six characters, so the default
    // "100000" just fits, while the total field mGeral carries no mask at all.
    EXPECT_EQ(c.form->mRegistros->EditMask(), "999999");
    EXPECT_EQ(c.form->mRegistros->MaxLength(), 6);
    EXPECT_EQ(c.form->mRegistros->Text(), "100000");
    EXPECT_EQ(c.form->mGeral->EditMask(), QString());
  }
}

TEST(Formularios, DataAccessComponentsHaveTheirStoredSettings) {
  auto apollo = Novo<TForm1Apollo>();
  auto ads = Novo<TForm1Ads>();
  // The Apollo tables: the test table of the Apollo build, the maker of the Advantage build's.
  for (TApolloTable* t : {apollo->ibdTabela, ads->ibdCriaTabela}) {
    // ASSERT_NE returns from the whole test, not just this pass of the loop, because the checks
    // below dereference the table.
    ASSERT_NE(t, nullptr);
    SCOPED_TRACE(qPrintable(t->Name()));
    EXPECT_EQ(t->TableName(), "teste");
    EXPECT_FALSE(t->OEMTranslate());
    EXPECT_EQ(t->TableType(), ttSXFOX);
    EXPECT_EQ(t->AccessMethod(), amLocal);
    EXPECT_TRUE(t->DatabaseName().isEmpty());
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(t->Exclusive());
    EXPECT_FALSE(t->ReadOnly());
  }
  ASSERT_NE(ads->tblTabela, nullptr);
  ASSERT_NE(ads->AdsConnection1, nullptr);
  // Compared by pointer: the Advantage table must use this same form's connection, not just any
  // connection.
  EXPECT_EQ(ads->tblTabela->AdsConnection(), ads->AdsConnection1);
  EXPECT_EQ(ads->tblTabela->TableName(), "teste");
  EXPECT_EQ(ads->tblTabela->TableType(), ttAdsCDX);
  EXPECT_FALSE(ads->tblTabela->Active());
  EXPECT_EQ(ads->AdsConnection1->AdsServerTypes(), TAdsServerTypes(stADS_LOCAL));
  EXPECT_FALSE(ads->AdsConnection1->IsConnected());
}

}  // namespace
