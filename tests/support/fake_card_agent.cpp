/*
 * Serves a scripted card agent on a loopback socket from one background thread, one client at a
 * time. Run waits to listen, either at once or when a file appears, then accepts connections and
 * hands each to Serve. Serve reads one fixed-length request, records it under the mutex, and
 * answers with the next pushed step or the built-in terminal replies. Test threads push steps and
 * read results through the same mutex. The fork hooks stop and restart the thread without closing
 * the socket, while Stop ends it for good.
 */
#include "support/fake_card_agent.h"

#include <QFileInfo>

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes at most `width` bytes of `field` at `offset` over the blanks and never grows `out`; a
// shorter field leaves the rest blank. If the slot runs past the end, it writes nothing and
// returns false.
bool Place(QByteArray& out, int offset, const QByteArray& field, int width) {
  if (offset + width > out.size()) return false;
  out.replace(offset, qMin<qsizetype>(field.size(), width), field.left(width));
  return true;
}

}  // namespace

FakeCardAgent::FakeCardAgent(bool listenNow) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("fake card agent: socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, and getsockname below reads that port back.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("fake card agent: bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Until listen is called, the bound port refuses connections, which is how a still-starting
  // agent looks to the client.
  if (listenNow) {
    ::listen(listen_fd_, 8);
    listening_ = true;
  }
  thread_ = std::thread([this] { Run(); });
}

FakeCardAgent::~FakeCardAgent() { Stop(); }

void FakeCardAgent::Stop() {
  stopped_ = true;
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
}

// Joins the thread so it is not inside a lock or a socket call while the process forks. stop_ is
// then cleared so ResumeAfterFork can start Run again.
void FakeCardAgent::ParkForFork() {
  if (stopped_ || !thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  stop_ = false;
}

void FakeCardAgent::ResumeAfterFork() {
  if (stopped_ || thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

void FakeCardAgent::Push(const Step& step) {
  std::lock_guard lock(mutex_);
  steps_.append(step);
}

void FakeCardAgent::ListenWhenFileAppears(const QString& path) {
  std::lock_guard lock(mutex_);
  listen_file_ = path;
}

QList<QByteArray> FakeCardAgent::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Checks stop_ every 2 ms, so a long scripted delay does not hold up Stop or a fork.
bool FakeCardAgent::SleepMs(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (stop_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return !stop_;
}

void FakeCardAgent::Run() {
  while (!stop_) {
    // Polls for the file every 5 ms; once listen has run, this branch is never taken again.
    if (!listening_) {
      QString file;
      {
        std::lock_guard lock(mutex_);
        file = listen_file_;
      }
      if (!file.isEmpty() && QFileInfo::exists(file)) {
        ::listen(listen_fd_, 8);
        listening_ = true;
      } else {
        SleepMs(5);
      }
      continue;
    }
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms poll keeps stop_ checked between connections instead of blocking in accept.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Serve(client);
    ::close(client);
  }
}

void FakeCardAgent::Serve(int client) {
  // Read the request: its type first, then the rest of its fixed length.
  QByteArray request;
  // Each recv asks for no more than the bytes still wanted, so nothing past the request is read.
  // Once six bytes are in, wanted becomes 176 for the two types below and 144 for every other
  // type.
  qsizetype wanted = 6;
  while (!stop_ && request.size() < wanted) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::recv(client, buffer, static_cast<size_t>(qMin<qsizetype>(sizeof buffer, wanted - request.size())), 0);
    if (n <= 0) break;
    request.append(buffer, n);
    if (request.size() >= 6 && wanted == 6) {
      const QByteArray type = request.left(6);
      wanted = (type == "020040" || type == "042040") ? 176 : 144;
    }
  }
  // A connection that closes before sending a byte counts only as a probe; it is not recorded and
  // gets no answer.
  if (request.isEmpty()) {
    ++probes_;
    return;
  }
  Step step;
  bool haveStep = false;
  {
    std::lock_guard lock(mutex_);
    requests_.append(request);
    // Scripted steps come first. The terminal answers apply only once the script is used up, and
    // only to 010010 and 040010; any other type gets no reply.
    if (!steps_.isEmpty()) {
      step = steps_.takeFirst();
      haveStep = true;
    } else if (answerAsTerminal_) {
      const QByteArray type = request.left(6);
      if (type == "010010") {
        const QByteArray number = QByteArray::number(70000001 + granted_.size());
        granted_ << QString::fromLatin1(number);
        step.reply = MakeReply("011010", "0000", "I", number, "OK", 1305);
        haveStep = true;
      } else if (type == "040010") {
        step.reply = MakeReply("041010", "0000", "VOID", "", "OK", 1305);
        haveStep = true;
      }
    }
  }
  if (!haveStep) return;

  if (!step.reply.isEmpty()) {
    if (!SleepMs(step.firstByteDelayMs)) return;
    // With no per-byte delay the whole reply goes in one send. Otherwise each later byte waits
    // perByteDelayMs, and a failed send or a stop abandons the rest.
    if (step.perByteDelayMs <= 0) {
      ::send(client, step.reply.constData(), static_cast<size_t>(step.reply.size()), MSG_NOSIGNAL);
    } else {
      for (qsizetype i = 0; i < step.reply.size(); ++i) {
        if (i > 0 && !SleepMs(step.perByteDelayMs)) return;
        if (::send(client, step.reply.constData() + i, 1, MSG_NOSIGNAL) != 1) return;
      }
    }
  }
  // With closeAfterReply false, the loop below reads and discards input until the client closes or
  // the agent stops.
  if (step.closeAfterReply) return;
  // Silent until the client goes away.
  while (!stop_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char sink[64];
    if (::recv(client, sink, sizeof sink, 0) <= 0) return;
  }
}

QByteArray FakeCardAgent::MakeReply(const QByteArray& replyType, const QByteArray& replyCode,
                                    const QByteArray& approvalInfo, const QByteArray& approvalNo,
                                    const QByteArray& message, int length) {
  QByteArray out(length, ' ');
  Place(out, 0, "0000", 4);
  Place(out, 4, replyType, 6);
  Place(out, 22, replyCode, 4);
  Place(out, 56, approvalInfo, 12);
  Place(out, 68, approvalNo, 12);
  Place(out, 182, message, 67);
  return out;
}

void FakeCardAgent::AnswerAsTerminal() {
  std::lock_guard lock(mutex_);
  answerAsTerminal_ = true;
}

QStringList FakeCardAgent::Granted() const {
  std::lock_guard lock(mutex_);
  return granted_;
}

// Fields are cut at fixed offsets and trimmed, so a field that holds no number reads as 0.
FakeCardAgent::TCreditRequest FakeCardAgent::Read(const QByteArray& request) {
  TCreditRequest read;
  read.Type = request.left(6);
  read.Amount = request.mid(34, 12).trimmed().toLongLong();
  read.Tax = request.mid(58, 12).trimmed().toLongLong();
  read.OriginalApprovalNo = QString::fromLatin1(request.mid(82, 8)).trimmed();
  read.OriginalApprovalDate = QString::fromLatin1(request.mid(90, 12)).trimmed();
  return read;
}

QMap<QString, int> FakeCardAgent::VoidsPerApproval() const {
  QMap<QString, int> voids;
  for (const QByteArray& request : Requests())
    if (request.startsWith("040010")) ++voids[Read(request).OriginalApprovalNo];
  return voids;
}
