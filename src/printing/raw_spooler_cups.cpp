#include "printing/raw_spooler.h"

#include "core/app_log.h"

#include <cups/cups.h>

#include <csignal>
#include <mutex>

namespace {

// libcups writes to its socket with plain send(); a scheduler that goes away
// mid-job must cost this job, not the program.
void IgnoreSigPipe() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

class CupsRawSpooler : public IRawSpooler {
 public:
  ~CupsRawSpooler() override {
    if (http_) httpClose(http_);
    if (dest_) cupsFreeDests(1, dest_);
  }

  bool OpenPrinter(const QString& printerName) override {
    IgnoreSigPipe();
    name_ = printerName.toUtf8();
    dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name_.constData(), nullptr);
    if (!dest_) AppLog::WriteLog(QStringLiteral("Printer.Spool: queue not found: %1 (%2)").arg(printerName, LastError()));
    return dest_ != nullptr;
  }

  bool StartDoc(const QString& documentName, const QString& dataType) override {
    const QByteArray title = documentName.toUtf8();
    // A connection of the job's own, so a failed job can be abandoned mid-request.
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http_) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: spooler not reachable: %1").arg(LastError()));
      return false;
    }
    job_ = cupsCreateJob(http_, name_.constData(), title.constData(), 0, nullptr);
    if (job_ <= 0) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: create job failed: %1").arg(LastError()));
      return false;
    }
    // "RAW": the bytes go to the device untouched, no filter in between.
    const char* format = dataType.compare(QStringLiteral("RAW"), Qt::CaseInsensitive) == 0 ? CUPS_FORMAT_RAW
                                                                                           : CUPS_FORMAT_AUTO;
    if (cupsStartDocument(http_, name_.constData(), job_, title.constData(), format, 1) != HTTP_STATUS_CONTINUE) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: start document failed: %1").arg(LastError()));
      CancelJob();
      return false;
    }
    return true;
  }

  bool StartPage() override { return true; }

  qint64 Write(const QByteArray& bytes) override {
    if (cupsWriteRequestData(http_, bytes.constData(), static_cast<size_t>(bytes.size())) !=
        HTTP_STATUS_CONTINUE) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: write failed: %1").arg(LastError()));
      return -1;
    }
    return bytes.size();
  }

  bool EndPage() override { return true; }

  bool EndDoc() override {
    const ipp_status_t status = cupsFinishDocument(http_, name_.constData());
    if (static_cast<int>(status) >= 0x0100) {  // every 0x00xx status is a success
      AppLog::WriteLog(QStringLiteral("Printer.Spool: job %1 not accepted: %2").arg(job_).arg(LastError()));
      return false;
    }
    return true;
  }

  void AbortDoc() override { CancelJob(); }

  void ClosePrinter() override {}

 private:
  // Drops the unfinished request with its connection, then cancels the job on a
  // fresh one, so no part of the document is ever printed.
  void CancelJob() {
    if (http_) httpClose(http_);
    http_ = nullptr;
    if (job_ > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
    job_ = 0;
  }

  static QString LastError() { return QString::fromUtf8(cupsLastErrorString()); }

  QByteArray name_;
  cups_dest_t* dest_ = nullptr;
  http_t* http_ = nullptr;
  int job_ = 0;
};

RawSpoolerFactory& Factory() {
  static RawSpoolerFactory factory;
  return factory;
}

}  // namespace

namespace RawSpooler {

void SetFactory(RawSpoolerFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IRawSpooler> Create() {
  if (Factory()) return Factory()();
  return std::make_unique<CupsRawSpooler>();
}

QStringList InstalledPrinterNames() {
  QStringList names;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance) continue;  // an instance is a set of options on a queue listed already
    names << QString::fromUtf8(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return names;
}

}  // namespace RawSpooler
