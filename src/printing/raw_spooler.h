#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A raw job on the system's print spooler, step by step, so the printing code
// can clean up after whichever step failed. The program's spooler is CUPS; tests
// put a recording spooler in its place to reach every failure path.
class IRawSpooler {
 public:
  virtual ~IRawSpooler() = default;
  virtual bool OpenPrinter(const QString& printerName) = 0;
  virtual bool StartDoc(const QString& documentName, const QString& dataType) = 0;
  virtual bool StartPage() = 0;
  // Returns the number of bytes the spooler took, -1 on error.
  virtual qint64 Write(const QByteArray& bytes) = 0;
  virtual bool EndPage() = 0;
  // For CUPS the job is only accepted here; false means it was not.
  virtual bool EndDoc() = 0;
  // Withdraws a started document instead of submitting it.
  virtual void AbortDoc() = 0;
  virtual void ClosePrinter() = 0;
};

using RawSpoolerFactory = std::function<std::unique_ptr<IRawSpooler>()>;

namespace RawSpooler {

// The spooler the printer manager uses; an empty factory restores CUPS.
void SetFactory(RawSpoolerFactory factory);
std::unique_ptr<IRawSpooler> Create();

// The names of the queues CUPS knows, in its order (the installed-printer list).
QStringList InstalledPrinterNames();

}  // namespace RawSpooler
