// The benchmark window of the Apollo build: one Apollo table makes, fills, reads and deletes the
// test table teste.DBF in the program's folder.
#pragma once

#include "apollo/apollo.h"
#include "benchmark/sVelocidade.h"

class TForm1Apollo : public TForm1 {
  Q_OBJECT
  Q_PROPERTY(TApolloTable* ibdTabela MEMBER ibdTabela STORED false)

 public:
  TApolloTable* ibdTabela = nullptr;

  // Reads the window's description; the Apollo engine library is loaded as the table is created.
  explicit TForm1Apollo(TComponent* owner);
  ~TForm1Apollo() override;

  // Creates teste.DBF when it is missing, times the insert and read phases and deletes the table.
  // Returns without an exception when the table's file cannot be created (after a message).
  void ProcCadastro() override;

 protected:
  void LimpezaFinal() override;
  void FechaTabela() override;
};
