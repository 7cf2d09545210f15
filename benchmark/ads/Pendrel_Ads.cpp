// Pendrel_Ads: the benchmark window over an Advantage table on a local connection.
#include "cadastro_ads.h"
#include "crash/crash_reporter.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  InstallCrashReporter();
  Application->Initialize(argc, argv);
  TForm1Ads* Form1 = nullptr;
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
