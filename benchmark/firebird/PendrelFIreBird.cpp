// PendrelFIreBird: the benchmark window over a table of a database on the local Firebird server.
#include "cadastro_firebird.h"
#include "crash/crash_reporter.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  InstallCrashReporter();
  Application->Initialize(argc, argv);
  TForm1Firebird* Form1 = nullptr;
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
