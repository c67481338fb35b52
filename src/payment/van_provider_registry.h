#pragma once

#include "payment/van_provider.h"

#include <QString>

#include <functional>

using TVanProviderFactory = std::function<IVanProviderPtr()>;

// The process-wide table of providers by id. Ids are trimmed and lower-cased, so
// " DAOU_VC " finds "daou_vc". Filled at start-up on the main thread, read after.
class TVanProviderRegistry {
 public:
  // Adds the id or replaces the factory it had.
  static void RegisterProvider(const QString& id, TVanProviderFactory factory);
  // A new provider object on every call; AppError "Unknown VAN provider: <id as given>".
  static IVanProviderPtr CreateProvider(const QString& id);
  static bool IsRegistered(const QString& id);
};

// Registers every provider the program knows; called once at start-up.
class TVanBootstrap {
 public:
  static void RegisterProviders();
};
