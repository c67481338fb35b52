#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// How long the print system may hold its caller: connecting to it, then the
// rest of the work together (looking the queue up, the job, the document and
// the answer to it; or the queue list). A print system that takes no
// connection, or takes it and never answers, costs no more than the two.
struct TSpoolTimeouts {
  int ConnectMs = 0;
  int JobMs = 0;
};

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

using RawSpoolerFactory = std::function<std::unique_ptr<IRawSpooler>(const TSpoolTimeouts& timeouts)>;

namespace RawSpooler {

// The spooler the printer manager uses; an empty factory restores CUPS.
void SetFactory(RawSpoolerFactory factory);
std::unique_ptr<IRawSpooler> Create(const TSpoolTimeouts& timeouts);

// The queues the print system knows (the installed-printer list), in its order.
struct TQueueList {
  enum class Status {
    Listed,      // the print system answered (the list may be empty)
    NotRunning,  // nothing takes connections where it should be
    NoAnswer,    // it did not connect or did not answer within the time-outs
  };
  Status Result = Status::NotRunning;
  QStringList Names;
};
TQueueList InstalledPrinterNames(const TSpoolTimeouts& timeouts);

}  // namespace RawSpooler
