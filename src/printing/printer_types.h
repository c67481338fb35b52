#pragma once

#include <QString>

// One receipt or kitchen printer: a row of printer_profiles, copied by value.
struct TPrinterProfile {
  QString PrinterId;
  QString PrinterRole;       // "receipt" or "kitchen"
  QString ProfileCode;       // how menus and categories name a kitchen printer
  QString DisplayName;
  QString ConnectionType;    // "tcp", "win" (the print spooler) or "com" (serial)
  QString ConnectionValue1;  // tcp: host; win: queue name; com: port name
  QString ConnectionValue2;  // tcp: port (9100); com: baud rate (9600)
  int PaperWidthMm = 0;
  bool IsEnabled = false;
  int SortOrder = 0;
  QString StationCode;
  QString FallbackPrinterId;
  QString CreatedAt;
  QString UpdatedAt;
};

struct TPrinterConnectionConfig {
  QString ConnectionType;
  QString ConnectionValue1;
  QString ConnectionValue2;
  bool operator==(const TPrinterConnectionConfig&) const = default;
};

// What the output routines work from. The three leading fields are kept for the
// stored layout of older callers; nothing fills them.
struct TPrinterSetting {
  int Reserved = 0;
  QString ReservedText1;
  QString ReservedText2;
  QString ConnectionType;
  QString ConnectionValue1;
  QString ConnectionValue2;
  int PaperWidthMm = 0;
  bool IsEnabled = false;
  QString StationCode;
};

namespace PrinterTypes {

inline constexpr int kDefaultTcpPort = 9100;
inline constexpr int kDefaultBaudRate = 9600;

bool IsConnectionConfigured(const TPrinterConnectionConfig& config);
QString ConnectionTypeDisplayName(const TPrinterConnectionConfig& config);
// Whether two enabled profiles address one device, so the second document to it
// waits for the first.
bool SameConnection(const TPrinterProfile& a, const TPrinterProfile& b);

// A connection value read as a whole decimal number, or the fallback when it is
// not one ("9100x", blank). Used for TCP ports and baud rates alike.
int NumberOr(const QString& text, int fallback);

TPrinterConnectionConfig ConfigOf(const TPrinterProfile& profile);

// The print result as every writer stores it (the reprint audit of the sales
// history and of the receipt preview alike): "success" or "failure".
inline const QString kPrintSuccess = QStringLiteral("success");
inline const QString kPrintFailure = QStringLiteral("failure");
inline QString PrintResultText(bool printed) { return printed ? kPrintSuccess : kPrintFailure; }

}  // namespace PrinterTypes
