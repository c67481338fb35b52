#pragma once

#include "domain/tax_types.h"

#include <QString>

#include <vector>

// Tax definitions and their assignment to stores. Definitions are never deleted,
// only updated and re-activated by code; assignments are switched on and off.
// Writes join the caller's transaction.
class TTaxDefinitionRepository {
 public:
  std::vector<TTaxDefinition> ListActiveForStore(const QString& storeProfileId) const;
  // Updates the definition with this code (and re-activates it) or inserts a new
  // one; returns its id.
  QString UpsertByCode(const QString& taxCode, const QString& displayName, std::int32_t rateBp,
                       TTaxCalcMode calcMode) const;
  void AssignToStore(const QString& storeProfileId, const QString& taxDefinitionId, int sortOrder) const;
  void DeactivateStoreAssignments(const QString& storeProfileId) const;
  void ReplaceStoreAssignment(const QString& storeProfileId, const QString& taxDefinitionId, int sortOrder) const;
  // KR_VAT "부가세" at the rate (below 1 becomes 1000), the store's only active tax.
  void SetKoreaVatForStore(const QString& storeProfileId, std::int32_t rateBp) const;
  // Exactly these drafts become the store's active taxes (added on top); an empty
  // list changes nothing.
  void ReplaceInternationalTaxes(const QString& storeProfileId, const std::vector<TIntlTaxDraft>& drafts) const;
};
