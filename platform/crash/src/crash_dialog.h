// The dialog that shows one report.
#pragma once

#include <QDialog>
#include <functional>

#include "crash/crash_reporter.h"

class QLabel;
class QPushButton;

namespace crash {

// Continue and close end the dialog (Continue: Accepted, Close: kCloseProgram); save and mail run
// their callbacks and leave it open.
class CrashDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kCloseProgram = 2;

  CrashDialog(const TCrashReport& report, std::function<void()> onSave, std::function<void()> onMail);

  // Shows the outcome of a save or a mail under the report.
  void SetStatus(const QString& text);

  QPushButton* ContinueButton() const { return continue_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* MailButton() const { return mail_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  QPushButton* continue_;
  QPushButton* save_;
  QPushButton* mail_;
  QPushButton* close_;
  QLabel* status_;
};

}  // namespace crash
