#pragma once

#include "domain/tax_types.h"

#include <QString>

// The tax columns of a store profile. Writes join the caller's transaction.
class TStoreTaxSettingsRepository {
 public:
  // The defaults, replaced by the store row's values when it exists. A stored
  // VAT rate below 1 basis point reads as 10 %.
  void Load(const QString& storeProfileId, TStoreTaxSettings& settings) const;
  TStoreTaxSettings Load(const QString& storeProfileId) const {
    TStoreTaxSettings s;
    Load(storeProfileId, s);
    return s;
  }
  // Nothing for an empty id or a missing row. A VAT rate below 1 is written as 1000.
  void Save(const QString& storeProfileId, const TStoreTaxSettings& settings) const;
};
