/*
 * Reads and writes tax definitions and their assignments to stores. ListActiveForStore joins a
 * store's active assignments to active definitions in display order. UpsertByCode finds a
 * definition by its code and updates it or inserts it, and AssignToStore does the same for a
 * store's assignment row. The replace methods first switch off every assignment of the store and
 * then assign again, so the new set is the only active one. A blank store id makes every store
 * method return without a query.
 */
#include "domain/tax_definition_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

std::vector<TTaxDefinition> TTaxDefinitionRepository::ListActiveForStore(const QString& storeProfileId) const {
  std::vector<TTaxDefinition> result;
  const QString id = AppText::Trim(storeProfileId);
  // A blank or whitespace-only store id gives an empty list without touching the database.
  if (id.isEmpty()) return result;
  // The assignment's own sort order wins when it is set, else the definition's applies; ties go by
  // definition order, then code. An assignment at 0 comes before one with no order whose
  // definition is at 5.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT d.tax_definition_id, d.tax_code, d.display_name, d.rate_bp, d.calc_mode, d.jurisdiction_level, "
      "d.jurisdiction_code, d.stack_group, d.sort_order, d.is_compound, d.is_active "
      "FROM store_tax_assignments a JOIN tax_definitions d ON d.tax_definition_id = a.tax_definition_id "
      "WHERE a.store_profile_id = :store_profile_id AND a.is_active = 1 AND d.is_active = 1 "
      "ORDER BY COALESCE(a.sort_order, d.sort_order), d.sort_order, d.tax_code"));
  q.Bind(":store_profile_id", id);
  while (q.Step()) {
    TTaxDefinition d;
    d.TaxDefinitionId = q.Text("tax_definition_id");
    d.TaxCode = q.Text("tax_code");
    d.DisplayName = q.Text("display_name");
    // Rates are basis points narrowed to 32 bits, so 1000 is 10%.
    d.RateBp = static_cast<std::int32_t>(q.Int64("rate_bp"));
    d.CalcMode = TaxTypes::StrToTaxCalcMode(q.Text("calc_mode"));
    d.JurisdictionLevel = q.Text("jurisdiction_level");
    d.JurisdictionCode = q.Text("jurisdiction_code");
    d.StackGroup = q.Int("stack_group");
    d.SortOrder = q.Int("sort_order");
    // Flags are stored as integers, and any nonzero value reads as true.
    d.IsCompound = q.Int64("is_compound") != 0;
    d.IsActive = q.Int64("is_active") != 0;
    result.push_back(std::move(d));
  }
  return result;
}

QString TTaxDefinitionRepository::UpsertByCode(const QString& taxCode, const QString& displayName,
                                               std::int32_t rateBp, TTaxCalcMode calcMode) const {
  const QString now = TAppClock::NowIsoText();
  // The lookup ignores is_active, so a switched-off definition with the same code is reused and
  // switched on rather than duplicated.
  Statement find =
      Db().NewQuery(QStringLiteral("SELECT tax_definition_id FROM tax_definitions WHERE tax_code = :tax_code LIMIT 1"));
  find.Bind(":tax_code", taxCode);
  if (find.Step()) {
    const QString id = find.Text(0);
    Statement update = Db().NewQuery(QStringLiteral(
        "UPDATE tax_definitions SET display_name = :display_name, rate_bp = :rate_bp, calc_mode = :calc_mode, "
        "is_active = 1, updated_at = :updated_at WHERE tax_definition_id = :tax_definition_id"));
    // The update leaves jurisdiction, stack group, sort order and the compound flag as they were.
    update.Bind(":display_name", displayName)
        .Bind(":rate_bp", rateBp)
        .Bind(":calc_mode", TaxTypes::TaxCalcModeToStr(calcMode))
        .Bind(":updated_at", now)
        .Bind(":tax_definition_id", id);
    update.Exec();
    return id;
  }
  const QString id = TAppId::NewId();
  // A new definition gets fixed values: country level, a blank jurisdiction code, stack group 1,
  // sort order 0, not compound, and active.
  Statement insert = Db().NewQuery(QStringLiteral(
      "INSERT INTO tax_definitions (tax_definition_id, tax_code, display_name, rate_bp, calc_mode, "
      "jurisdiction_level, jurisdiction_code, stack_group, sort_order, is_compound, is_active, created_at, "
      "updated_at) VALUES (:tax_definition_id, :tax_code, :display_name, :rate_bp, :calc_mode, 'country', '', 1, "
      "0, 0, 1, :now, :now)"));
  insert.Bind(":tax_definition_id", id)
      .Bind(":tax_code", taxCode)
      .Bind(":display_name", displayName)
      .Bind(":rate_bp", rateBp)
      .Bind(":calc_mode", TaxTypes::TaxCalcModeToStr(calcMode))
      .Bind(":now", now);
  insert.Exec();
  return id;
}

void TTaxDefinitionRepository::AssignToStore(const QString& storeProfileId, const QString& taxDefinitionId,
                                             int sortOrder) const {
  const QString store = AppText::Trim(storeProfileId);
  if (store.isEmpty()) return;
  Statement find = Db().NewQuery(QStringLiteral(
      "SELECT assignment_id FROM store_tax_assignments WHERE store_profile_id = :store_profile_id "
      "AND tax_definition_id = :tax_definition_id LIMIT 1"));
  find.Bind(":store_profile_id", store).Bind(":tax_definition_id", taxDefinitionId);
  // An existing pair is switched back on with the new sort order instead of gaining a second row.
  if (find.Step()) {
    Statement update = Db().NewQuery(QStringLiteral(
        "UPDATE store_tax_assignments SET is_active = 1, sort_order = :sort_order "
        "WHERE store_profile_id = :store_profile_id AND tax_definition_id = :tax_definition_id"));
    // The update matches on the store and definition pair, so every row of that pair changes
    // together.
    update.Bind(":sort_order", sortOrder).Bind(":store_profile_id", store).Bind(":tax_definition_id", taxDefinitionId);
    update.Exec();
    return;
  }
  Statement insert = Db().NewQuery(QStringLiteral(
      "INSERT INTO store_tax_assignments (assignment_id, store_profile_id, tax_definition_id, sort_order, "
      "is_active, created_at) VALUES (:assignment_id, :store_profile_id, :tax_definition_id, :sort_order, 1, "
      ":created_at)"));
  insert.Bind(":assignment_id", TAppId::NewId())
      .Bind(":store_profile_id", store)
      .Bind(":tax_definition_id", taxDefinitionId)
      .Bind(":sort_order", sortOrder)
      .Bind(":created_at", TAppClock::NowIsoText());
  insert.Exec();
}

// Rows are switched off, not deleted, so AssignToStore can switch them back on later.
void TTaxDefinitionRepository::DeactivateStoreAssignments(const QString& storeProfileId) const {
  const QString store = AppText::Trim(storeProfileId);
  if (store.isEmpty()) return;
  Statement q = Db().NewQuery(
      QStringLiteral("UPDATE store_tax_assignments SET is_active = 0 WHERE store_profile_id = :store_profile_id"));
  q.Bind(":store_profile_id", store);
  q.Exec();
}

void TTaxDefinitionRepository::ReplaceStoreAssignment(const QString& storeProfileId, const QString& taxDefinitionId,
                                                      int sortOrder) const {
  // The blank check comes before the deactivation, so a blank id never touches the assignments;
  // afterwards this definition is the store's only active one.
  if (AppText::IsBlank(storeProfileId)) return;
  DeactivateStoreAssignments(storeProfileId);
  AssignToStore(storeProfileId, taxDefinitionId, sortOrder);
}

void TTaxDefinitionRepository::SetKoreaVatForStore(const QString& storeProfileId, std::int32_t rateBp) const {
  // A rate of 0 or below becomes 1000, that is 10%.
  const std::int32_t rate = rateBp < 1 ? 1000 : rateBp;
  const QString id = UpsertByCode(TaxTypes::KoreaVatTaxCode(), QStringLiteral("부가세"), rate, TTaxCalcMode::tcmIncluded);
  ReplaceStoreAssignment(storeProfileId, id, 0);
}

void TTaxDefinitionRepository::ReplaceInternationalTaxes(const QString& storeProfileId,
                                                         const std::vector<TIntlTaxDraft>& drafts) const {
  // An empty draft list returns before the deactivation, so the store keeps the taxes it has.
  if (AppText::IsBlank(storeProfileId) || drafts.empty()) return;
  DeactivateStoreAssignments(storeProfileId);
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    QString code = AppText::Trim(drafts[i].TaxCode);
    // A draft without a code is named by its position: the third becomes "TAX_3". Two drafts with
    // the same code update one definition, and the later one's name and rate win.
    if (code.isEmpty()) code = QStringLiteral("TAX_") + QString::number(i + 1);
    QString name = AppText::Trim(drafts[i].DisplayName);
    if (name.isEmpty()) name = QStringLiteral("Tax");
    const QString id = UpsertByCode(code, name, drafts[i].RateBp, TTaxCalcMode::tcmAdditive);
    // The draft's position becomes its sort order, so the taxes list in the order given.
    AssignToStore(storeProfileId, id, static_cast<int>(i));
  }
}
