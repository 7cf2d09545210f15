/*
 * Builds the modal dialog for one crash report. It shows an error icon beside the headline and the
 * exception's class and text, the full report in a read-only fixed-width view, a status line, and
 * four buttons. Continue accepts and Close ends with kCloseProgram. Save and Mail only run the
 * callbacks given by the caller, which show their outcome through SetStatus. The object names let
 * tests find each widget.
 */
#include "crash_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace crash {

CrashDialog::CrashDialog(const TCrashReport& report, std::function<void()> onSave, std::function<void()> onMail) {
  setWindowTitle(QStringLiteral("Situação Atípica"));
  setModal(true);
  setObjectName(QStringLiteral("CrashDialog"));

  // Widgets are made without a parent; the layout set on the dialog at the end reparents them, and
  // the dialog then owns them.
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
  auto* headline = new QLabel(report.DialogMessage);
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  auto* what = new QLabel(report.ExceptionClass + QStringLiteral(": ") + report.ExceptionMessage);
  what->setWordWrap(true);
  what->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Plain text, so an exception message containing markup is shown literally rather than rendered.
  what->setTextFormat(Qt::PlainText);
  headline->setTextFormat(Qt::PlainText);

  auto* texts = new QVBoxLayout;
  texts->addWidget(headline);
  texts->addWidget(what);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);

  auto* details = new QPlainTextEdit(report.Text);
  details->setReadOnly(true);
  details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  details->setLineWrapMode(QPlainTextEdit::NoWrap);
  details->setMinimumSize(560, 220);

  status_ = new QLabel;
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  // The status line starts by telling where the report was written, or why it was not.
  if (!report.ReportFile.isEmpty()) {
    status_->setText(QStringLiteral("Relatório gravado em %1").arg(report.ReportFile));
  } else {
    status_->setText(QStringLiteral("O relatório não pôde ser gravado: %1").arg(report.ReportError));
  }

  continue_ = new QPushButton(QStringLiteral("C&ontinuar"));
  save_ = new QPushButton(QStringLiteral("&Salvar relatório"));
  mail_ = new QPushButton(report.MailButtonText);
  mail_->setEnabled(report.MailAvailable);
  // A disabled button cannot be clicked, so the tooltip tells where the support address is
  // configured.
  if (!report.MailAvailable) {
    mail_->setToolTip(QStringLiteral("Defina o endereço de suporte na variável PENDREL_SUPPORT_EMAIL ou em "
                                     "support/address de ~/.config/pendrel/crash.conf."));
  }
  close_ = new QPushButton(QStringLiteral("&Fechar programa"));
  // Enter continues.
  continue_->setDefault(true);
  headline->setObjectName(QStringLiteral("headline"));
  what->setObjectName(QStringLiteral("exception"));
  status_->setObjectName(QStringLiteral("status"));
  continue_->setObjectName(QStringLiteral("continueButton"));
  save_->setObjectName(QStringLiteral("saveButton"));
  mail_->setObjectName(QStringLiteral("mailButton"));
  close_->setObjectName(QStringLiteral("closeButton"));

  connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
  connect(close_, &QPushButton::clicked, this, [this] { done(kCloseProgram); });
  // The callbacks are copied into the connections; running them leaves the dialog open.
  connect(save_, &QPushButton::clicked, this, [onSave] { onSave(); });
  connect(mail_, &QPushButton::clicked, this, [onMail] { onMail(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(continue_);
  buttons->addWidget(save_);
  buttons->addWidget(mail_);
  buttons->addStretch(1);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(details, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
}

void CrashDialog::SetStatus(const QString& text) { status_->setText(text); }

}  // namespace crash
