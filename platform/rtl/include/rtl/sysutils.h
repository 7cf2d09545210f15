// Exceptions as the programs know them. Every platform error reaches the programs as one of these;
// the crash reporter shows ClassName() and Message().
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  ~Exception() override = default;

  const QString& Message() const { return message_; }
  void SetMessage(const QString& message) {
    message_ = message;
    utf8_ = message_.toUtf8();
  }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Declares an exception class `Name` derived from `Base`, reporting "Name" as its class name.
#define RTL_DECLARE_EXCEPTION(Name, Base)                                    \
  class Name : public Base {                                                 \
   public:                                                                   \
    using Base::Base;                                                        \
    QString ClassName() const override { return QStringLiteral(#Name); }     \
  }

RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EInOutError, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RTL_DECLARE_EXCEPTION(EComponentError, Exception);
RTL_DECLARE_EXCEPTION(EReadError, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);

#include <exception>
#include <functional>

// What happens to an exception that leaves an event handler. The event loop catches it and calls
// HandleUnhandledException; the crash reporter installs its handler when the program starts. Without
// one, the exception's class and message go to stderr and the program goes on.
using TUnhandledExceptionHandler = std::function<void(std::exception_ptr)>;
void SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler);
void HandleUnhandledException(std::exception_ptr error);
