// The INSERT statement of the statement mode, under a decimal comma and a decimal point.
#include <gtest/gtest.h>

#include "cadastro_firebird.h"

namespace {

TEST(TextoInsercao, RecordOneIsTheExactStatementUnderEitherSeparator) {
  const QString esperado = QStringLiteral(
      "insert into new_table (codigo,nome,endereco,bairro,cidade,total,estado) values(1,"
      "'teste teste teste teste steste ste','teste teste teste teste steste ste',"
      "'teste teste teste teste steste ste','teste teste tes', 10.02 ,'MG')");
  const TFormatSettings salvo = FormatSettings();
  for (const QChar separador : {QChar(','), QChar('.')}) {
    FormatSettings().DecimalSeparator = separador;
    EXPECT_EQ(TForm1Firebird::TextoInsercao(1), esperado) << "separator " << separador.toLatin1();
  }
  FormatSettings() = salvo;
}

TEST(TextoInsercao, TotalIsTheGeneralFormatWithAPoint) {
  struct Caso {
    int registro;
    const char* total;
  };
  const Caso casos[] = {
      {3, "30.06"},  // 30.059999... in binary: fifteen digits round it back
      {5, "50.1"},   // no trailing zeros
      {10, "100.2"},
      {100000, "1002000"},  // a whole number has no separator at all
      {2147483647, "21517786142.94"},
  };
  const TFormatSettings salvo = FormatSettings();
  FormatSettings().DecimalSeparator = ',';
  for (const Caso& c : casos) {
    const QString texto = TForm1Firebird::TextoInsercao(c.registro);
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("insert into new_table (codigo,nome,endereco,bairro,cidade,total,estado) values(") +
        QString::number(c.registro) + ","))
        << qPrintable(texto);
    EXPECT_TRUE(texto.endsWith(QStringLiteral("'teste teste tes', ") + c.total + " ,'MG')"))
        << qPrintable(texto);
  }
  FormatSettings() = salvo;
}

}  // namespace
