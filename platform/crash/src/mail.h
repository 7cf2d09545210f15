// Mailing a report to the support address.
#pragma once

#include <QString>

#include "crash/crash_reporter.h"

namespace crash {

// The support address as set, even when it is not valid; empty when none is set.
QString ConfiguredSupportAddress();

// True for a plain mail address (local@domain, no blanks, nothing a mail program could read as an
// option or as further addresses or headers).
bool IsValidMailAddress(const QString& address);

// The mail for one report.
TCrashMail MailFor(const QString& address, const TCrashReport& report);

// xdg-email with attachments when a desktop mail client is set up, else the mailto link.
bool LaunchMail(const TCrashMail& mail, QString* error);

}  // namespace crash
