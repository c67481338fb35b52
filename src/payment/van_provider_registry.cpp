/*
 * Keeps one table from normalised provider id to factory for the whole process. RegisterProvider
 * trims and lower-cases the id before storing, and CreateProvider and IsRegistered normalise the
 * same way before looking up. RegisterProviders fills the table with the manual and Daou IC
 * providers plus nine stub ids. Call it before any lookup, since CreateProvider raises for an id
 * with no entry.
 */
#include "payment/van_provider_registry.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "payment/van_provider_daou_vc.h"
#include "payment/van_provider_manual.h"
#include "payment/van_provider_stub.h"

#include <map>

namespace {

std::map<QString, TVanProviderFactory>& Table() {
  // A function-local static is built on first use, so registration never depends on the order in
  // which globals are constructed.
  static std::map<QString, TVanProviderFactory> table;
  return table;
}

QString NormalizeId(const QString& id) { return AppText::LowerAscii(AppText::Trim(id)); }

void RegisterStubProvider(const QString& id, const QString& displayName, TVanProviderKind kind) {
  TVanProviderRegistry::RegisterProvider(
      id, [id, displayName, kind] { return std::make_shared<TVanProviderStub>(id, displayName, kind); });
}

}  // namespace

void TVanProviderRegistry::RegisterProvider(const QString& id, TVanProviderFactory factory) {
  // A repeated id replaces the earlier factory instead of adding a second entry.
  Table()[NormalizeId(id)] = std::move(factory);
}

IVanProviderPtr TVanProviderRegistry::CreateProvider(const QString& id) {
  const auto it = Table().find(NormalizeId(id));
  // The message shows the id as the caller passed it, before trimming and lower-casing.
  if (it == Table().end() || !it->second) throw AppError(QStringLiteral("Unknown VAN provider: %1").arg(id));
  return it->second();
}

// Looks only at the key, so an id stored with an empty factory counts here even though
// CreateProvider raises for it.
bool TVanProviderRegistry::IsRegistered(const QString& id) { return Table().count(NormalizeId(id)) > 0; }

void TVanBootstrap::RegisterProviders() {
  TVanProviderRegistry::RegisterProvider(QStringLiteral("manual"), [] { return std::make_shared<TVanProviderManual>(); });
  TVanProviderRegistry::RegisterProvider(QStringLiteral("daou_vc"), [] { return std::make_shared<TVanProviderDaouVC>(); });
  RegisterStubProvider(QStringLiteral("daou_cat"), QStringLiteral("DAOU (CAT)"), TVanProviderKind::Cat);
  RegisterStubProvider(QStringLiteral("koces_cat"), QStringLiteral("KOCES (CAT)"), TVanProviderKind::Cat);
  RegisterStubProvider(QStringLiteral("kis_vc"), QStringLiteral("KIS (IC)"), TVanProviderKind::Ic);
  RegisterStubProvider(QStringLiteral("kis_cat"), QStringLiteral("KIS (CAT)"), TVanProviderKind::Cat);
  RegisterStubProvider(QStringLiteral("kcp_cat"), QStringLiteral("KCP (CAT)"), TVanProviderKind::Cat);
  RegisterStubProvider(QStringLiteral("kicc_vc"), QStringLiteral("KICC (IC)"), TVanProviderKind::Ic);
  RegisterStubProvider(QStringLiteral("kovan_vc"), QStringLiteral("KOVAN (IC)"), TVanProviderKind::Ic);
  RegisterStubProvider(QStringLiteral("kg_inicis_cat"), QStringLiteral("KG Inicis (CAT)"), TVanProviderKind::Cat);
  RegisterStubProvider(QStringLiteral("kg_inicis_vc"), QStringLiteral("KG Inicis (IC)"), TVanProviderKind::Ic);
}
