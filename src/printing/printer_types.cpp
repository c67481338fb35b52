/*
 * Helpers that read printer connection fields. Types are compared case-insensitively after
 * trimming. Connection values are compared as text, except a TCP port, which is compared as a
 * number with a default.
 */
#include "printing/printer_types.h"

#include "core/app_locale.h"
#include "core/app_text.h"

using AppText::IsBlank;
using AppText::SameText;
using AppText::Trim;

namespace PrinterTypes {

// Base 10 only, after trimming: " 9100 " gives 9100, while "0x10" or "9100x" give the fallback.
int NumberOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = Trim(text).toInt(&ok, 10);
  return ok ? value : fallback;
}

TPrinterConnectionConfig ConfigOf(const TPrinterProfile& profile) {
  return {profile.ConnectionType, profile.ConnectionValue1, profile.ConnectionValue2};
}

bool IsConnectionConfigured(const TPrinterConnectionConfig& config) {
  if (IsBlank(config.ConnectionType)) return false;
  const QString type = Trim(config.ConnectionType);
  // A spooler queue needs only its name.
  if (SameText(type, QStringLiteral("win"))) return !IsBlank(config.ConnectionValue1);
  // TCP needs host and port, and serial needs port name and baud rate, even though NumberOr would
  // supply defaults for the second value.
  if (SameText(type, QStringLiteral("tcp")) || SameText(type, QStringLiteral("com")))
    return !IsBlank(config.ConnectionValue1) && !IsBlank(config.ConnectionValue2);
  // An unknown type counts as configured when its first value is filled in.
  return !IsBlank(config.ConnectionValue1);
}

QString ConnectionTypeDisplayName(const TPrinterConnectionConfig& config) {
  const QString type = Trim(config.ConnectionType);
  if (SameText(type, QStringLiteral("tcp"))) return LocalText(QStringLiteral("TCP/IP 방식"), QStringLiteral("TCP/IP"));
  if (SameText(type, QStringLiteral("win")))
    return LocalText(QStringLiteral("윈도우즈 프린터 방식"), QStringLiteral("Windows Printer"));
  // Any type other than tcp or win, including blank, is shown as COM.
  return LocalText(QStringLiteral("COM포트 방식"), QStringLiteral("COM Port"));
}

bool SameConnection(const TPrinterProfile& a, const TPrinterProfile& b) {
  // A disabled profile never shares a connection, so it never makes another document wait.
  if (!a.IsEnabled || !b.IsEnabled) return false;
  if (!SameText(Trim(a.ConnectionType), Trim(b.ConnectionType))) return false;
  const QString type = Trim(a.ConnectionType);
  // Ports are compared as numbers with 9100 for blank or invalid, so "" and "9100" match and
  // "09100" equals "9100".
  if (SameText(type, QStringLiteral("tcp")))
    return SameText(Trim(a.ConnectionValue1), Trim(b.ConnectionValue1)) &&
           NumberOr(a.ConnectionValue2, kDefaultTcpPort) == NumberOr(b.ConnectionValue2, kDefaultTcpPort);
  if (SameText(type, QStringLiteral("com")))
    return SameText(Trim(a.ConnectionValue1), Trim(b.ConnectionValue1)) &&
           SameText(Trim(a.ConnectionValue2), Trim(b.ConnectionValue2));
  return SameText(Trim(a.ConnectionValue1), Trim(b.ConnectionValue1));
}

}  // namespace PrinterTypes
