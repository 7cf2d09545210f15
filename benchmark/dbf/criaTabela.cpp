/*
 * Makes the DBF test table through an Apollo table when its file is missing: it declares eight
 * fields, then writes the table.
 */
#include "criaTabela.h"

#include "apollo/apollo.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

bool CriaTabelaTeste(TApolloTable* tabela, const QString& pasta, int tamanhoTotal) {
  const QString nome = tabela->TableName();
  // An existing file is kept whatever its layout and counts as success, so a later run never
  // rebuilds it.
  if (FileExists(pasta + nome + QStringLiteral(".DBF"))) return true;
  if (!tabela->CreateNew(pasta + nome, ttSXFOX, 17)) {
    ShowMessage(QStringLiteral("Erro na criação do arquivo ") + nome + QStringLiteral(".DBF!!"));
    return false;
  }
  tabela->CreateField("CODIGO", "N", 6, 0);
  tabela->CreateField("Nome", "C", 40, 0);
  tabela->CreateField("Endereco", "C", 40, 0);
  tabela->CreateField("BAIRRO", "C", 40, 0);
  tabela->CreateField("CIDADE", "C", 20, 0);
  tabela->CreateField("ESTADO", "C", 20, 0);
  // Only TOTAL's width comes from the caller, always with four decimals; the other field sizes are
  // fixed.
  tabela->CreateField("TOTAL", "N", tamanhoTotal, 4);
  tabela->CreateField("STATUS", "N", 14, 6);
  if (tabela->CreateExec() == 0)
    ShowMessage(QStringLiteral("Erro na criação da tabela ") + nome + QStringLiteral(".DBF!"));
  return true;
}
