#pragma once

#include "printing/printer_types.h"

#include <QList>

// The printer_profiles rows. Holds no state; every call runs on the shared
// connection, and writes commit in their own transaction (or the caller's).
class TPrinterProfileRepository {
 public:
  // The first receipt profile by sort order, then creation time, enabled or
  // not; an all-empty profile when there is none.
  void LoadReceiptProfile(TPrinterProfile& profile);
  QList<TPrinterProfile> LoadKitchenProfiles();
  // Inserts or updates by printer_id; created_at of an existing row is kept and
  // both time stamps come from the clock, not from the record.
  void Save(const TPrinterProfile& profile);
  // Deletes the profile; its kitchen route rules go with it (foreign key cascade).
  void Delete(const QString& printerId);
  // How many categories (not deleted) and menus send their tickets to the printer
  // with this profile code; such a printer is not deleted under them.
  int CountCatalogReferences(const QString& profileCode);
};
