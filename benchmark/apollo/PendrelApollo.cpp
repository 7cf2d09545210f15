// PendrelApollo: the benchmark window over an Apollo table.
#include "cadastro_apollo.h"
#include "crash/crash_reporter.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  InstallCrashReporter();
  Application->Initialize(argc, argv);
  TForm1Apollo* Form1 = nullptr;
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
