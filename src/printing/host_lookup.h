#pragma once

#include <QByteArray>
#include <QString>

#include <sys/socket.h>

#include <functional>
#include <vector>

// The address of a printer or print server given by name, looked up within a
// bound of the caller's. The system's resolver has none of ours: a name server
// that does not answer holds a lookup for as long as the machine's resolver
// settings allow (10 s with the defaults, more with search domains), and the
// till would wait that long before any of printing's own bounds started.
namespace HostLookup {

struct TAddress {
  int Family = AF_UNSPEC;
  sockaddr_storage Address{};
  socklen_t Length = 0;
};

struct TResult {
  enum class Status {
    Found,
    NotFound,  // the resolver answered: no such name, or no address for it
    NoAnswer,  // the resolver did not answer within the bound
  };
  Status Result = Status::NotFound;
  std::vector<TAddress> Addresses;  // TCP addresses, in the resolver's order
  QString Error;                    // why none was found; the caller names the host
};

// The TCP addresses of `host` (trimmed; an IPv6 address may stand in brackets)
// at `port`, within `timeoutMs`. A numeric address is taken at once, without
// asking the resolver. A lookup that runs out of time goes on in the
// background until the resolver gives up, and its answer is dropped.
TResult Resolve(const QString& host, int port, int timeoutMs);

// What answers a lookup of a name: the system's resolver unless a test put its
// own in place (an empty function puts the system's back). It returns 0 and
// fills `found`, or a getaddrinfo error code.
using TResolver = std::function<int(const QByteArray& host, const QByteArray& service, std::vector<TAddress>& found)>;
void SetResolverForTests(TResolver resolver);

}  // namespace HostLookup
