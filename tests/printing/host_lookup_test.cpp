/*
 * Checks how HostLookup::Resolve turns a host text and a port into socket addresses. Numeric forms
 * are parsed without the resolver, a resolver error becomes NotFound with the system's error text,
 * and a resolver that stays silent past the given bound becomes NoAnswer.
 */
#include "printing/host_lookup.h"
#include "support/scoped_silent_resolver.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

namespace {

TEST(HostLookup, ANumericAddressIsTakenAtOnceWithoutAskingTheResolver) {
  // The silent resolver records each name it is asked for and never replies, so an empty record at
  // the end shows that no numeric host reached it, and the zero bound passed below cannot matter.
  ScopedSilentResolver resolver;
  struct Case {
    const char* host;
    int family;
  } cases[] = {{"127.0.0.1", AF_INET}, {" 192.168.0.100 ", AF_INET}, {"::1", AF_INET6}, {"[::1]", AF_INET6}};
  for (const Case& c : cases) {
    const HostLookup::TResult found = HostLookup::Resolve(QString::fromLatin1(c.host), 9100, 0);
    ASSERT_EQ(found.Result, HostLookup::TResult::Status::Found) << c.host;
    ASSERT_EQ(found.Addresses.size(), 1u) << c.host;
    EXPECT_EQ(found.Addresses[0].Family, c.family) << c.host;
    const auto* address = reinterpret_cast<const sockaddr_in*>(&found.Addresses[0].Address);
    EXPECT_EQ(ntohs(address->sin_port), 9100) << c.host;  // where both families keep the port
  }
  EXPECT_TRUE(resolver.Asked().isEmpty());
}

TEST(HostLookup, ANameTheResolverDoesNotKnowIsNotFoundWithItsReason) {
  // The stub is removed right after the call, before any check, so it never stays installed for
  // later tests.
  HostLookup::SetResolverForTests(
      [](const QByteArray&, const QByteArray&, std::vector<HostLookup::TAddress>&) { return EAI_NONAME; });
  const HostLookup::TResult found = HostLookup::Resolve(QStringLiteral("no-such-printer.lan"), 9100, 5000);
  HostLookup::SetResolverForTests(nullptr);
  EXPECT_EQ(found.Result, HostLookup::TResult::Status::NotFound);
  EXPECT_TRUE(found.Addresses.empty());
  EXPECT_EQ(found.Error, QString::fromLocal8Bit(::gai_strerror(EAI_NONAME)));
}

TEST(HostLookup, ANameTheResolverDoesNotAnswerForIsNoAnswer) {
  ScopedSilentResolver resolver;
  // Only 50 ms is waited, and that bound appears word for word in the error text.
  const HostLookup::TResult found = HostLookup::Resolve(QStringLiteral("printer.lan"), 9100, 50);
  EXPECT_EQ(found.Result, HostLookup::TResult::Status::NoAnswer);
  EXPECT_EQ(found.Error, QStringLiteral("the name lookup did not answer within 50 ms"));
  EXPECT_EQ(resolver.Asked(), QByteArrayList{"printer.lan"});
}

}  // namespace
