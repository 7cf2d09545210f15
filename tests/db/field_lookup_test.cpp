/*
 * Checks field lookup by name on an open TTestDataSet. Lookup ignores case whether the name comes
 * as const char*, QString or QStringView. FindField answers nullptr for an unknown name, while
 * FieldByName raises EDatabaseError prefixed with the dataset's name. Duplicate or empty column
 * names get generated names, and three hundred fields are all still found.
 */
#include <gtest/gtest.h>

#include "test_dataset.h"

namespace {

// Eight text columns in mixed spellings, so each lookup has to fold case.
TFieldDefs BenchmarkDefs() {
  TFieldDefs defs;
  for (const char* n : {"CODIGO", "Nome", "Endereco", "BAIRRO", "CIDADE", "ESTADO", "TOTAL", "STATUS"})
    defs.push_back({QString::fromLatin1(n), ftString, 20, 0, false});
  return defs;
}

TEST(FieldLookup, IgnoresCaseWhateverTheArgumentType) {
  TTestDataSet ds(nullptr, BenchmarkDefs());
  ds.Open();
  struct {
    const char* asked;
    int index;
  } const cases[] = {{"Codigo", 0}, {"codigo", 0}, {"CODIGO", 0}, {"nome", 1},  {"NOME", 1},  {"endereco", 2},
                     {"Bairro", 3}, {"Cidade", 4}, {"Estado", 5}, {"total", 6}, {"sTaTuS", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    TField* want = ds.Fields()[c.index];
    EXPECT_EQ(ds.FieldByName(c.asked), want);
    EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.asked)), want);
    EXPECT_EQ(ds.FindField(QStringView(QString::fromLatin1(c.asked))), want);
  }
  // Near misses: empty, a prefix, a longer name, a trailing space and a suffix. Only the whole
  // name matches, with no trimming.
  for (const char* missing : {"", "COD", "CODIGOS", "NOME ", "TOTAL_"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(ds.FindField(missing), nullptr);
    EXPECT_EQ(ds.FindField(QString::fromLatin1(missing)), nullptr);
  }
}

TEST(FieldLookup, UnknownFieldRaisesWithTheDatasetName) {
  TTestDataSet ds(nullptr, BenchmarkDefs());
  ds.SetName(QStringLiteral("tblTabela"));
  ds.Open();
  try {
    // Raises because no field is named Preco; reaching FAIL means nothing was thrown.
    ds.FieldByName("Preco");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("EDatabaseError"));
    EXPECT_EQ(e.Message(), QStringLiteral("tblTabela: Field 'Preco' not found"));
  }
  // Unnamed datasets give the bare text.
  TTestDataSet anonymous(nullptr, BenchmarkDefs());
  anonymous.Open();
  try {
    anonymous.FieldByName(QStringLiteral("x"));
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Field 'x' not found"));
  }
}

TEST(FieldLookup, NonAsciiNamesAndDuplicates) {
  TTestDataSet ds(nullptr, {{QStringLiteral("Situação"), ftString, 5, 0, false},
                            {QStringLiteral("ID"), ftInteger, 0, 0, false},
                            {QStringLiteral("id"), ftInteger, 0, 0, false},
                            {QString(), ftInteger, 0, 0, false}});
  ds.Open();
  // The const char* is read as UTF-8 and case folding covers Ç and Ã, so "SITUAÇÃO" finds
  // "Situação".
  EXPECT_EQ(ds.FieldByName("SITUAÇÃO"), ds.Fields()[0]);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("situação")), ds.Fields()[0]);
  // A second column of the same name gets a suffix, a nameless one a made-up name.
  EXPECT_EQ(ds.Fields()[2]->FieldName(), QStringLiteral("id_1"));
  EXPECT_EQ(ds.FieldByName("ID_1"), ds.Fields()[2]);
  EXPECT_EQ(ds.FieldByName("id"), ds.Fields()[1]);
  EXPECT_EQ(ds.Fields()[3]->FieldName(), QStringLiteral("COLUMN4"));
}

TEST(FieldLookup, ManyFieldsAllFound) {
  // More fields than the smallest table has slots: collisions and growth.
  TFieldDefs defs;
  for (int i = 0; i < 300; ++i) defs.push_back({QStringLiteral("Campo%1").arg(i), ftInteger, 0, 0, false});
  TTestDataSet ds(nullptr, defs);
  ds.Open();
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(ds.FieldByName(QStringLiteral("CAMPO%1").arg(i)), ds.Fields()[i]) << i;
}

}  // namespace
