#pragma once

#include <QString>

#include <cstdint>

// The daily log: one UTF-8 file per calendar day, one whole line per call, safe
// from every thread, and never a reason for the caller to fail.
namespace AppLog {

void WriteLog(const QString& message);
void LogElapsed(const QString& message, std::uint64_t startTickMs);
QString CurrentLogFilePath();
QString LogDirectory();
QString DailyLogFilePath();
QString FallbackLogFilePath();
bool AppendLineToFile(const QString& path, const QString& text);

// For tests: forget that an append failed, so the daily file is used again.
void ResetFallbackForTests();

}  // namespace AppLog
