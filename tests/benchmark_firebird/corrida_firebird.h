// Whole runs of the Firebird build, clicked through the window, with the program's folder in a
// scratch folder that holds a fresh teste.fdb on the local server.
#pragma once

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "cadastro_firebird.h"

// One row of NEW_TABLE as the tests read it.
struct Linha {
  int codigo = 0;
  QString nome, endereco, bairro, cidade, estado;
  double total = 0;
};

// Whether a field shows a duration in the tests' long time format (hh:nn:ss).
bool EhDuracao(const QString& text);

class CorridaFirebird : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scratch program folder, ending in '/', and the database in it.
  QString Pasta() const { return pasta_.path() + QStringLiteral("/programa/"); }
  QString Banco() const { return Pasta() + QStringLiteral("teste.fdb"); }

  // Types `registros` into the record count and clicks the confirm button.
  void Corre(const QString& registros);

  // A connection of the tests' own to the scratch database.
  std::unique_ptr<TSQLConnection> Conexao() const;
  // The rows of NEW_TABLE in the order of codigo.
  std::vector<Linha> Linhas() const;
  // Executes `sql` on the scratch database.
  void Executa(const QString& sql) const;

  QTemporaryDir pasta_;
  TForm1Firebird* form_ = nullptr;
  TFormatSettings formato_;
  // The rows NEW_TABLE held just before the final delete of each run, and how often it came.
  std::vector<Linha> antes_;
  int avisos_ = 0;
  QString banco_avisado_;
};

