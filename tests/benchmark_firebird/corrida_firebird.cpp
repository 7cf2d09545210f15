/*
 * Prepares one Firebird-build window per test and drives it. SetUp gives a scratch program folder
 * open permissions, has the repository's firebird script create teste.fdb there, points the
 * program name and crash reports at the scratch folder, pins the time format and shows a new
 * window. The window's AntesDeApagarTabela seam copies NEW_TABLE through the tests' own connection
 * just before each final delete. Conexao, Linhas and Executa each open a connection separate from
 * the window's, and TearDown deletes the window and puts the settings back.
 */
#include "corrida_firebird.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>

#include "crash/crash_reporter.h"

// Anchored at both ends with exactly two digits per part, so "1:02:03" and "12:00:05 AM" do not
// match.
bool EhDuracao(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
  return pattern.match(text).hasMatch();
}

void CorridaFirebird::SetUp() {
  // A failed ASSERT here ends SetUp before form_ is created; TearDown then deletes a null pointer,
  // which does nothing.
  ASSERT_TRUE(pasta_.isValid());
  ASSERT_TRUE(QDir().mkpath(Pasta()));
  // The server may run under an account of its own: it must be able to create the file there.
  const auto todos = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // Both the temporary root and the program folder get the bits, since another account must get
  // through one and write in the other.
  QFile::setPermissions(pasta_.path(), todos);
  QFile::setPermissions(Pasta(), todos);
  const char* source = std::getenv("PENDREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "PENDREL_SOURCE_DIR is not set";
  QProcess script;
  script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  script.start(QString::fromLocal8Bit(source) + QStringLiteral("/scripts/firebird"),
               {QStringLiteral("--database"), Banco()});
  // Waits up to 60 seconds; a hang or a non-zero exit fails setup before any window exists.
  ASSERT_TRUE(script.waitForFinished(60000));
  ASSERT_EQ(script.exitCode(), 0) << "scripts/firebird --database failed";

  SetProgramFileName(Pasta() + QStringLiteral("PendrelFIreBird"));
  InstallCrashReporter();
  SetCrashAutoAnswer(TCrashAction::caContinue);
  SetCrashReportFolder(pasta_.path());
  TForm1::SetPassagensContagem(1000);
  // Saved before the change below so that TearDown can restore all of the settings.
  formato_ = FormatSettings();
  FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");

  form_ = new TForm1Firebird(nullptr);
  // Replaced on every call, so antes_ holds only the rows seen before the latest run's delete,
  // while avisos_ counts the calls.
  form_->AntesDeApagarTabela = [this](const QString& banco) {
    ++avisos_;
    banco_avisado_ = banco;
    antes_ = Linhas();
  };
  form_->Show();
}

void CorridaFirebird::TearDown() {
  delete form_;
  form_ = nullptr;
  FormatSettings() = formato_;
  SetProgramFileName(QString());
  SetCrashReportFolder(QString());
}

void CorridaFirebird::Corre(const QString& registros) {
  form_->mRegistros->SetText(registros);
  QTest::mouseClick(form_->eConfirma->Widget(), Qt::LeftButton);
}

// Each call returns a new connection; only the host, the user and the database are set here, with
// no password.
std::unique_ptr<TSQLConnection> CorridaFirebird::Conexao() const {
  auto conexao = std::make_unique<TSQLConnection>();
  conexao->SetDriverName(QString::fromLatin1(kFirebirdDriverName));
  conexao->SetLoginPrompt(false);
  conexao->Params()->SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
  conexao->Params()->SetValues(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
  conexao->Params()->SetValues(QStringLiteral("Database"), Banco());
  return conexao;
}

std::vector<Linha> CorridaFirebird::Linhas() const {
  std::unique_ptr<TSQLConnection> conexao = Conexao();
  // Declared after conexao, so the query is destroyed first, before the connection it uses.
  TSQLQuery consulta(nullptr);
  consulta.SetSQLConnection(conexao.get());
  consulta.SQL()->SetText(QStringLiteral(
      "select codigo, nome, endereco, bairro, cidade, estado, total from new_table order by codigo"));
  std::vector<Linha> linhas;
  consulta.Open();
  // The query orders by codigo, so tests can index the rows by position.
  while (!consulta.Eof()) {
    Linha l;
    l.codigo = consulta.FieldByName("codigo")->AsInteger();
    l.nome = consulta.FieldByName("nome")->AsString();
    l.endereco = consulta.FieldByName("endereco")->AsString();
    l.bairro = consulta.FieldByName("bairro")->AsString();
    l.cidade = consulta.FieldByName("cidade")->AsString();
    l.estado = consulta.FieldByName("estado")->AsString();
    l.total = consulta.FieldByName("total")->AsFloat();
    linhas.push_back(l);
    consulta.Next();
  }
  consulta.Close();
  return linhas;
}

// The temporary connection lasts only until the end of this statement.
void CorridaFirebird::Executa(const QString& sql) const { Conexao()->ExecuteDirect(sql); }

