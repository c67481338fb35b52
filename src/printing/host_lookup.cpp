/*
 * Resolves a printer's host name to TCP addresses, but never makes the caller wait longer than its
 * own bound. A numeric address is parsed on the spot with the system resolver. Any other name is
 * handed to a detached thread running the current resolver. The caller waits on a condition
 * variable in a TPending shared with that thread. A test may swap the resolver; a mutex guards the
 * swap and the copy each lookup takes.
 */
#include "printing/host_lookup.h"

#include "core/app_text.h"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace HostLookup {
namespace {

// Asks getaddrinfo for stream addresses of any family and appends each one to found, which is not
// cleared first. Returns getaddrinfo's own code, or EAI_NONAME when the list held no address that
// fit.
int SystemResolve(const QByteArray& host, const QByteArray& service, int flags, std::vector<TAddress>& found) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
  if (rc != 0) return rc;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    // An entry longer than sockaddr_storage is skipped, so the memcpy below stays inside the
    // field.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TAddress address;
    address.Family = a->ai_family;
    std::memcpy(&address.Address, a->ai_addr, a->ai_addrlen);
    address.Length = a->ai_addrlen;
    found.push_back(address);
  }
  ::freeaddrinfo(list);
  return found.empty() ? EAI_NONAME : 0;
}

std::mutex& ResolverMutex() {
  static std::mutex mutex;
  return mutex;
}

TResolver& TestResolver() {
  static TResolver resolver;
  return resolver;
}

// Copies the resolver under the mutex, so a lookup keeps the function it started with even if a
// test replaces it meanwhile.
TResolver CurrentResolver() {
  std::lock_guard lock(ResolverMutex());
  if (TestResolver()) return TestResolver();
  return [](const QByteArray& host, const QByteArray& service, std::vector<TAddress>& found) {
    return SystemResolve(host, service, 0, found);
  };
}

// One lookup under way. The caller and the lookup's own thread share it, so
// the thread may finish after the caller has stopped waiting for it.
struct TPending {
  std::mutex Mutex;
  std::condition_variable Done;
  bool Finished = false;
  int Code = 0;
  std::vector<TAddress> Found;
};

QString ResolverError(int code) { return QString::fromLocal8Bit(::gai_strerror(code)); }

}  // namespace

TResult Resolve(const QString& host, int port, int timeoutMs) {
  QString name = AppText::Trim(host);
  // "[::1]" becomes "::1"; the size check leaves "[]" untouched.
  if (name.size() > 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
    name = name.mid(1, name.size() - 2);
  const QByteArray node = name.toUtf8();
  const QByteArray service = QByteArray::number(port);
  TResult result;
  if (SystemResolve(node, service, AI_NUMERICHOST, result.Addresses) == 0) {
    result.Result = TResult::Status::Found;
    return result;
  }

  // Shared ownership lets the detached thread write its answer after Resolve has timed out and
  // returned.
  auto pending = std::make_shared<TPending>();
  try {
    std::thread([pending, resolve = CurrentResolver(), node, service] {
      std::vector<TAddress> found;
      const int code = resolve(node, service, found);
      {
        std::lock_guard lock(pending->Mutex);
        pending->Code = code;
        pending->Found = std::move(found);
        pending->Finished = true;
      }
      pending->Done.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    result.Error = QStringLiteral("the name lookup could not start: %1").arg(QString::fromLocal8Bit(e.what()));
    return result;
  }

  std::unique_lock lock(pending->Mutex);
  // A negative bound is clamped to 0, so only a lookup that has already finished counts.
  const auto bound = std::chrono::milliseconds(std::max(0, timeoutMs));
  // The predicate also covers a notify that came before the wait began.
  if (!pending->Done.wait_for(lock, bound, [&] { return pending->Finished; })) {
    result.Result = TResult::Status::NoAnswer;
    result.Error = QStringLiteral("the name lookup did not answer within %1 ms").arg(timeoutMs);
    return result;
  }
  // A resolver that returns 0 but finds nothing is reported as EAI_NONAME, with Result left
  // NotFound.
  if (pending->Code != 0 || pending->Found.empty()) {
    result.Error = ResolverError(pending->Code ? pending->Code : EAI_NONAME);
    return result;
  }
  result.Result = TResult::Status::Found;
  result.Addresses = std::move(pending->Found);
  return result;
}

void SetResolverForTests(TResolver resolver) {
  std::lock_guard lock(ResolverMutex());
  TestResolver() = std::move(resolver);
}

}  // namespace HostLookup
