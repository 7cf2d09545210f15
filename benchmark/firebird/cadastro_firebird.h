// The benchmark window of the Firebird build: a client dataset fed through a provider from the
// table NEW_TABLE of teste.fdb, in the program's folder, on the Firebird server of this machine.
//
// The insert phase either appends the records to the client dataset's in-memory copy (which is
// never applied to the database) or runs one INSERT statement per record on the database; the
// hidden radioTipo chooses which, and is read on every pass. Every run ends by emptying the table.
#pragma once

#include <QString>

#include "benchmark/sVelocidade.h"
#include "db/dbclient.h"
#include "db/provider.h"
#include "dbexpress/sqlexpr.h"
#include "vcl/extctrls.h"

class TForm1Firebird : public TForm1 {
  Q_OBJECT
  Q_PROPERTY(TSQLConnection* connection1 MEMBER connection1 STORED false)
  Q_PROPERTY(TSQLDataSet* sqlTabela MEMBER sqlTabela STORED false)
  Q_PROPERTY(TSQLQuery* sqlAtualiza MEMBER sqlAtualiza STORED false)
  Q_PROPERTY(TDataSetProvider* dstTabela MEMBER dstTabela STORED false)
  Q_PROPERTY(TClientDataSet* cdstabela MEMBER cdstabela STORED false)
  Q_PROPERTY(TRadioGroup* radioTipo MEMBER radioTipo STORED false)

 public:
  TSQLConnection* connection1 = nullptr;
  TSQLDataSet* sqlTabela = nullptr;
  TSQLQuery* sqlAtualiza = nullptr;
  TDataSetProvider* dstTabela = nullptr;
  TClientDataSet* cdstabela = nullptr;
  TRadioGroup* radioTipo = nullptr;

  // radioTipo's item of the record mode; any other index is the statement mode.
  static constexpr int kModoRegistro = 1;

  // Reads the window's description. Nothing connects until the first run.
  explicit TForm1Firebird(TComponent* owner);
  ~TForm1Firebird() override;

  // Points connection1 at teste.fdb in the program's folder, times the insert phase (connecting,
  // loading the table's rows and the inserts) and the read phase (loading the rows anew and summing
  // Total over the "SP" rows), and in a finally part runs "delete from new_table ", which empties
  // the table also after a failure. Any error leaves as the exception it is; when the delete fails
  // too, its error is the one that leaves.
  void ProcCadastro() override;

  // The statement of the statement mode for record `i`; the total is formatted with the locale's
  // decimal separator, a decimal comma then becoming a point.
  static QString TextoInsercao(int i);

 protected:
  // Closes sqlTabela, then disconnects connection1.
  void LimpezaFinal() override;
  // Closes sqlTabela.
  void FechaTabela() override;

 private:
  // Runs `sql` through sqlAtualiza on its own: no parameters, nothing kept prepared.
  void ExecutaDireto(const QString& sql);
};

// Registers the classes the Firebird build's description names. Harmless to call again.
void InitBenchmarkFirebird();
