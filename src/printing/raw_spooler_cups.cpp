#include "printing/raw_spooler.h"

#include "core/app_log.h"
#include "printing/host_lookup.h"

#include <QDeadlineTimer>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

// Every request goes over a connection of this file's own, never over libcups's
// default one: the default connection waits for an answer without end, and
// libcups falls back to it by itself (a queue lookup that finds nothing asks it
// again, on the default connection, before giving up). So the queue lookup and
// the job are plain IPP requests here, not cupsGetNamedDest or cupsCreateJob.

namespace {

// libcups writes to its socket with plain send(); a scheduler that goes away
// mid-job must cost this job, not the program.
void IgnoreSigPipe() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// A scheduler that wants a password must not make libcups ask for one on the
// terminal the till was started from: no password, the request fails.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// How often libcups asks whether to keep waiting.
constexpr int kWaitStepMs = 250;
// A job that failed half-way is withdrawn; the withdrawal gets this long even
// when the job's own time is up.
constexpr int kWithdrawMs = 1000;

// The looked-up addresses as libcups lists them; httpConnect2 takes a copy.
std::vector<http_addrlist_t> CupsAddressList(const std::vector<HostLookup::TAddress>& found) {
  std::vector<http_addrlist_t> list(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::memcpy(&list[i].addr, &found[i].Address, std::min<std::size_t>(found[i].Length, sizeof list[i].addr));
    list[i].next = i + 1 < found.size() ? &list[i + 1] : nullptr;
  }
  return list;
}

// A connection to the print system where libcups finds it (CUPS_SERVER,
// client.conf, the local scheduler), opened within the connect time-out. From
// then on every wait on it ends at the deadline: libcups waits in steps and
// asks KeepWaiting after each one.
class CupsConnection {
 public:
  enum class State { Open, NotRunning, NoAnswer };

  CupsConnection(int connectMs, int deadlineMs) {
    IgnoreSigPipe();
    cupsSetPasswordCB2(&NoPassword, nullptr);
    const QByteArray server = cupsServer();
    const QDeadlineTimer connecting(connectMs);
    // libcups looks a server's name up without a bound of its own; here the
    // lookup is part of connecting, and libcups is handed the addresses.
    std::vector<http_addrlist_t> addresses;
    if (!server.startsWith('/')) {
      const HostLookup::TResult found = HostLookup::Resolve(QString::fromUtf8(server), ippPort(), connectMs);
      if (found.Result != HostLookup::TResult::Status::Found) {
        state_ = found.Result == HostLookup::TResult::Status::NoAnswer ? State::NoAnswer : State::NotRunning;
        AppLog::WriteLog(
            QStringLiteral("Printer.Spool: print system %1 not reachable: %2").arg(QString::fromUtf8(server), found.Error));
        return;
      }
      addresses = CupsAddressList(found.Addresses);
    }
    http_ = httpConnect2(server.constData(), ippPort(), addresses.empty() ? nullptr : addresses.data(), AF_UNSPEC,
                         cupsEncryption(), 1, static_cast<int>(std::max<qint64>(1, connecting.remainingTime())), nullptr);
    if (!http_) {
      // libcups leaves no error code that tells a refused connection from one
      // nobody answered; only the latter uses up the time-out.
      state_ = connecting.hasExpired() ? State::NoAnswer : State::NotRunning;
      AppLog::WriteLog(QStringLiteral("Printer.Spool: print system %1 not reachable%2: %3")
                           .arg(QString::fromUtf8(server),
                                state_ == State::NoAnswer ? QStringLiteral(" within %1 ms").arg(connectMs) : QString(),
                                LastError()));
      return;
    }
    deadline_ = QDeadlineTimer(std::max(0, deadlineMs));
    const int stepMs = std::clamp(deadlineMs, 10, kWaitStepMs);
    httpSetTimeout(http_, stepMs / 1000.0, &CupsConnection::KeepWaiting, this);
  }
  ~CupsConnection() { Close(); }
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;

  http_t* Http() const { return http_; }
  State Status() const { return state_; }
  bool IsOpen() const { return http_ != nullptr; }
  // The deadline ended a wait: the print system stopped answering.
  bool GaveUp() const { return gaveUp_; }
  // Drops the connection, and with it any request still under way.
  void Close() {
    if (http_) httpClose(http_);
    http_ = nullptr;
  }

  // Sends `request` (freed here) to `resource` and returns the answer, or null
  // when none came: refused, broken, or not within the deadline.
  ipp_t* Ask(ipp_t* request, const char* resource) {
    if (!http_) {
      ippDelete(request);
      return nullptr;
    }
    return cupsDoRequest(http_, request, resource);
  }

  static QString LastError() { return QString::fromUtf8(cupsLastErrorString()); }

 private:
  static int KeepWaiting(http_t*, void* self) {
    auto* connection = static_cast<CupsConnection*>(self);
    if (!connection->deadline_.hasExpired()) return 1;
    connection->gaveUp_ = true;
    return 0;
  }

  http_t* http_ = nullptr;
  State state_ = State::Open;
  QDeadlineTimer deadline_;
  bool gaveUp_ = false;
};

bool IsSuccess(ipp_status_t status) { return static_cast<int>(status) < 0x0100; }  // every 0x00xx status

bool Succeeded(ipp_t* response) { return response && IsSuccess(ippGetStatusCode(response)); }

QString StatusText(ipp_t* response, const CupsConnection& connection) {
  if (connection.GaveUp()) return QStringLiteral("the print system did not answer in time");
  if (!response) return CupsConnection::LastError();
  return QString::fromUtf8(ippErrorString(ippGetStatusCode(response)));
}

// A request about one queue, the way libcups words it.
ipp_t* QueueRequest(ipp_op_t operation, const QByteArray& queue) {
  ipp_t* request = ippNewRequest(operation);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

class CupsRawSpooler : public IRawSpooler {
 public:
  explicit CupsRawSpooler(const TSpoolTimeouts& timeouts) : timeouts_(timeouts) {}

  bool OpenPrinter(const QString& printerName) override {
    name_ = printerName.toUtf8();
    resource_ = "/printers/" + name_;
    connection_ = std::make_unique<CupsConnection>(timeouts_.ConnectMs, timeouts_.JobMs);
    if (!connection_->IsOpen()) return false;
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = connection_->Ask(request, "/");
    const bool found = Succeeded(response);
    if (!found)
      AppLog::WriteLog(QStringLiteral("Printer.Spool: looking up queue %1 failed: %2")
                           .arg(printerName, StatusText(response, *connection_)));
    ippDelete(response);
    return found;
  }

  bool StartDoc(const QString& documentName, const QString& dataType) override {
    const QByteArray title = documentName.toUtf8();
    ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, name_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    ipp_t* response = connection_->Ask(request, resource_.constData());
    ipp_attribute_t* id = Succeeded(response) ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    job_ = id ? ippGetInteger(id, 0) : 0;
    if (job_ <= 0)
      AppLog::WriteLog(QStringLiteral("Printer.Spool: create job failed: %1").arg(StatusText(response, *connection_)));
    ippDelete(response);
    if (job_ <= 0) return false;
    // "RAW": the bytes go to the device untouched, no filter in between.
    const char* format = dataType.compare(QStringLiteral("RAW"), Qt::CaseInsensitive) == 0 ? CUPS_FORMAT_RAW
                                                                                           : CUPS_FORMAT_AUTO;
    if (cupsStartDocument(connection_->Http(), name_.constData(), job_, title.constData(), format, 1) !=
        HTTP_STATUS_CONTINUE) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: start document failed: %1").arg(StatusText(nullptr, *connection_)));
      CancelJob();
      return false;
    }
    return true;
  }

  bool StartPage() override { return true; }

  qint64 Write(const QByteArray& bytes) override {
    if (cupsWriteRequestData(connection_->Http(), bytes.constData(), static_cast<size_t>(bytes.size())) !=
        HTTP_STATUS_CONTINUE) {
      AppLog::WriteLog(QStringLiteral("Printer.Spool: write failed: %1").arg(StatusText(nullptr, *connection_)));
      return -1;
    }
    return bytes.size();
  }

  bool EndPage() override { return true; }

  bool EndDoc() override {
    // cupsFinishDocument reports success when the answer never came; the
    // answer itself is what tells.
    ipp_t* response = cupsGetResponse(connection_->Http(), resource_.constData());
    const bool accepted = Succeeded(response);
    if (!accepted)
      AppLog::WriteLog(
          QStringLiteral("Printer.Spool: job %1 not accepted: %2").arg(job_).arg(StatusText(response, *connection_)));
    ippDelete(response);
    return accepted;
  }

  void AbortDoc() override { CancelJob(); }

  void ClosePrinter() override { connection_.reset(); }

 private:
  // Drops the unfinished request with its connection, then cancels the job on a
  // fresh one, so no part of the document is ever printed.
  void CancelJob() {
    connection_->Close();
    if (job_ > 0) {
      CupsConnection withdraw(std::min(timeouts_.ConnectMs, kWithdrawMs), kWithdrawMs);
      if (withdraw.IsOpen() && !IsSuccess(cupsCancelJob2(withdraw.Http(), name_.constData(), job_, 0)))
        AppLog::WriteLog(QStringLiteral("Printer.Spool: job %1 not withdrawn: %2").arg(job_).arg(CupsConnection::LastError()));
    }
    job_ = 0;
  }

  TSpoolTimeouts timeouts_;
  QByteArray name_;
  QByteArray resource_;
  std::unique_ptr<CupsConnection> connection_;
  int job_ = 0;
};

RawSpoolerFactory& Factory() {
  static RawSpoolerFactory factory;
  return factory;
}

}  // namespace

namespace RawSpooler {

void SetFactory(RawSpoolerFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IRawSpooler> Create(const TSpoolTimeouts& timeouts) {
  if (Factory()) return Factory()(timeouts);
  return std::make_unique<CupsRawSpooler>(timeouts);
}

TQueueList InstalledPrinterNames(const TSpoolTimeouts& timeouts) {
  TQueueList list;
  CupsConnection connection(timeouts.ConnectMs, timeouts.JobMs);
  if (!connection.IsOpen()) {
    list.Result = connection.Status() == CupsConnection::State::NoAnswer ? TQueueList::Status::NoAnswer
                                                                         : TQueueList::Status::NotRunning;
    return list;
  }
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = connection.Ask(request, "/");
  if (response && ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
    list.Result = TQueueList::Status::Listed;  // a scheduler without queues says so
  } else if (!Succeeded(response)) {
    list.Result = connection.GaveUp() ? TQueueList::Status::NoAnswer : TQueueList::Status::NotRunning;
    AppLog::WriteLog(QStringLiteral("Printer.Spool: queue list unavailable: %1").arg(StatusText(response, connection)));
  } else {
    list.Result = TQueueList::Status::Listed;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      if (name && qstrcmp(name, "printer-name") == 0 && ippGetValueTag(a) == IPP_TAG_NAME)
        list.Names << QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
  }
  ippDelete(response);
  return list;
}

}  // namespace RawSpooler
