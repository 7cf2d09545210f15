// The benchmark window of the Advantage build: an Advantage table on a local connection fills and
// reads the test table teste.DBF in the program's folder; an Apollo table makes the table's file
// when it is missing and deletes it at the end of the run.
#pragma once

#include "ads/ads.h"
#include "apollo/apollo.h"
#include "benchmark/sVelocidade.h"

class TForm1Ads : public TForm1 {
  Q_OBJECT
  Q_PROPERTY(TAdsTable* tblTabela MEMBER tblTabela STORED false)
  Q_PROPERTY(TAdsConnection* AdsConnection1 MEMBER AdsConnection1 STORED false)
  Q_PROPERTY(TApolloTable* ibdCriaTabela MEMBER ibdCriaTabela STORED false)

 public:
  TAdsTable* tblTabela = nullptr;
  TAdsConnection* AdsConnection1 = nullptr;
  TApolloTable* ibdCriaTabela = nullptr;

  // Reads the window's description; the Apollo engine library is loaded as ibdCriaTabela is made.
  explicit TForm1Ads(TComponent* owner);
  ~TForm1Ads() override;

  // Points the connection at the program's folder, creates teste.DBF when it is missing and times
  // the insert and read phases. Returns without an exception when the table's file cannot be
  // created (after a message). The table is deleted by the end-of-run clean-up.
  void ProcCadastro() override;

 protected:
  void LimpezaFinal() override;
  void FechaTabela() override;
};
