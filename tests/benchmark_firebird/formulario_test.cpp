// The Firebird build's window as it is read from its description, before any run.
#include <gtest/gtest.h>

#include "cadastro_firebird.h"
#include "rtl/streaming.h"

namespace {

// Constructing the window is enough to load its description; it is never shown, so only the stored
// values are checked.
TEST(FormularioFirebird, StoredSettingsOfTheWindowAndItsDataAccess) {
  TForm1Firebird form(nullptr);
  EXPECT_EQ(form.Caption(), QStringLiteral("Teste de Desempenho FireBird"));
  EXPECT_EQ(form.ClientWidth(), 457);
  EXPECT_EQ(form.ClientHeight(), 253);
  // No mask and MaxLength 0, unlike the six-digit count of the Apollo and Advantage builds.
  EXPECT_EQ(form.mRegistros->EditMask(), QString());
  EXPECT_EQ(form.mRegistros->MaxLength(), 0);
  EXPECT_EQ(form.mRegistros->Text(), QStringLiteral("100000"));

  // The record count's box sits at the left edge; the hidden mode group at the top right, clear of it.
  EXPECT_LE(form.Bevel4->Left(), 8);
  // These bounds keep the edit horizontally inside Bevel4 and put the radio group at or past
  // Bevel4's right edge, ending within the 457-pixel client width.
  EXPECT_GE(form.mRegistros->Left(), form.Bevel4->Left());
  EXPECT_LE(form.mRegistros->Left() + form.mRegistros->Width(), form.Bevel4->Left() + form.Bevel4->Width());
  EXPECT_GE(form.radioTipo->Left(), form.Bevel4->Left() + form.Bevel4->Width());
  EXPECT_LE(form.radioTipo->Left() + form.radioTipo->Width(), 457);

  TRadioGroup* r = form.radioTipo;
  EXPECT_FALSE(r->Visible());
  EXPECT_EQ(r->Caption(), QStringLiteral("Tipo"));
  EXPECT_EQ(r->Columns(), 2);
  EXPECT_EQ(r->Items()->ToStringList(), (QStringList{"Update", "ClienteDataSet"}));
  // The stored default is the record mode, which the run tests rely on when they do not set the
  // mode.
  EXPECT_EQ(r->ItemIndex(), TForm1Firebird::kModoRegistro);

  TSQLConnection* c = form.connection1;
  EXPECT_EQ(c->ConnectionName(), QStringLiteral("FBConnection"));
  EXPECT_EQ(c->DriverName(), QStringLiteral("InterXpress for Firebird"));
  EXPECT_FALSE(c->LoginPrompt());
  EXPECT_FALSE(c->Connected());
  QStringList nomes;
  // Names are collected in stored order, so the list comparison also catches a change of order.
  for (int i = 0; i < c->Params()->Count(); ++i) nomes << c->Params()->Names(i);
  EXPECT_EQ(nomes, (QStringList{"DriverName", "BlobSize", "Database", "ErrorResourceFile", "HostName",
                                "LocaleCode", "Password", "User_Name", "Compressed", "Encrypted"}));
  const auto valor = [c](const char* nome) { return c->Params()->Values(QString::fromLatin1(nome)); };
  EXPECT_EQ(valor("DriverName"), QStringLiteral("InterXpress for Firebird"));
  EXPECT_EQ(valor("BlobSize"), QStringLiteral("-1"));
  EXPECT_EQ(valor("HostName"), QStringLiteral("localhost"));
  EXPECT_EQ(valor("LocaleCode"), QStringLiteral("0000"));
  EXPECT_EQ(valor("Password"), QString());  // the installation's setting is taken at connection
  EXPECT_EQ(valor("User_Name"), QStringLiteral("SYSDBA"));
  EXPECT_EQ(valor("Compressed"), QStringLiteral("False"));
  EXPECT_EQ(valor("Encrypted"), QStringLiteral("False"));

  // Both queries share connection1. The provider reads from sqlTabela, and the client dataset
  // refers to that provider only by its name as a string.
  EXPECT_EQ(form.sqlTabela->SQLConnection(), c);
  EXPECT_EQ(form.sqlTabela->CommandType(), ctTable);
  EXPECT_EQ(form.sqlTabela->CommandText(), QStringLiteral("NEW_TABLE"));
  EXPECT_EQ(form.sqlTabela->DbxCommandType(), QStringLiteral("Dbx.Table"));
  EXPECT_EQ(form.sqlTabela->MaxBlobSize(), -1);
  EXPECT_EQ(form.sqlAtualiza->SQLConnection(), c);
  EXPECT_EQ(form.sqlAtualiza->MaxBlobSize(), -1);
  EXPECT_EQ(form.sqlAtualiza->SQL()->Count(), 0);
  EXPECT_EQ(form.dstTabela->DataSet(), form.sqlTabela);
  EXPECT_EQ(form.cdstabela->ProviderName(), QStringLiteral("dstTabela"));
  EXPECT_FALSE(form.cdstabela->Active());
}

TEST(FormularioFirebird, StoredFormNeverHoldsAPassword) {
  TForm1Firebird form(nullptr);
  // A password typed at run time must not end up in the text the component writes.
  form.connection1->Params()->SetValues(QStringLiteral("Password"), QStringLiteral("Typed-At-Run-Time"));
  const QString escrito = WriteComponentText(&form);
  EXPECT_FALSE(escrito.contains(QLatin1String("Typed-At-Run-Time")));
  // The quote right after '=' shows the key is still written, with an empty value.
  EXPECT_TRUE(escrito.contains(QLatin1String("'Password='"))) << qPrintable(escrito);
}

TEST(FormularioFirebird, ClosingWithoutARunClosesTheClosedTable) {
  auto* form = new TForm1Firebird(nullptr);
  form->Show();
  // Closing a window that never ran must not throw, even though its table was never opened.
  EXPECT_NO_THROW(form->eFechar->Click());
  EXPECT_FALSE(form->sqlTabela->Active());
  EXPECT_FALSE(form->connection1->Connected());
  // Deleted by hand; a failed EXPECT does not return early, so this line still runs.
  delete form;
}

}  // namespace
