/*
 * Reads and writes printer_profiles rows through the shared database connection. Reads are per
 * role, ordered by sort_order and then created_at. Each write runs in its own DbTransaction,
 * committed at the end. The catalog count tells whether categories or menus still name a profile
 * code.
 */
#include "printing/printer_profile_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

namespace {

// created_at breaks sort_order ties, so two profiles with sort 0 come oldest first.
const QString kSelect = QStringLiteral(
    "SELECT printer_id, printer_role, profile_code, display_name, connection_type, connection_value1, "
    "connection_value2, paper_width_mm, is_enabled, sort_order, station_code, fallback_printer_id, created_at, "
    "updated_at FROM printer_profiles WHERE printer_role = :role ORDER BY sort_order ASC, created_at ASC");

// Maps one row by column name; is_enabled counts as true for any positive value, so 2 is enabled
// and 0 or a negative value is not.
TPrinterProfile ReadProfile(const Statement& q) {
  TPrinterProfile p;
  p.PrinterId = q.Text("printer_id");
  p.PrinterRole = q.Text("printer_role");
  p.ProfileCode = q.Text("profile_code");
  p.DisplayName = q.Text("display_name");
  p.ConnectionType = q.Text("connection_type");
  p.ConnectionValue1 = q.Text("connection_value1");
  p.ConnectionValue2 = q.Text("connection_value2");
  p.PaperWidthMm = q.Int("paper_width_mm");
  p.IsEnabled = q.Int64("is_enabled") > 0;
  p.SortOrder = q.Int("sort_order");
  p.StationCode = q.Text("station_code");
  p.FallbackPrinterId = q.Text("fallback_printer_id");
  p.CreatedAt = q.Text("created_at");
  p.UpdatedAt = q.Text("updated_at");
  return p;
}

QList<TPrinterProfile> LoadRole(const QString& role, bool firstOnly) {
  QList<TPrinterProfile> out;
  // firstOnly appends LIMIT 1 after the ORDER BY, so the first row by sort order is the one
  // returned.
  Statement q = Db().NewQuery(firstOnly ? kSelect + QStringLiteral(" LIMIT 1") : kSelect);
  q.Bind("role", role);
  while (q.Step()) out.append(ReadProfile(q));
  return out;
}

}  // namespace

void TPrinterProfileRepository::LoadReceiptProfile(TPrinterProfile& profile) {
  const QList<TPrinterProfile> found = LoadRole(QStringLiteral("receipt"), true);
  // With no receipt row, every field of profile is reset to its default rather than left as the
  // caller had it.
  profile = found.isEmpty() ? TPrinterProfile{} : found.first();
}

QList<TPrinterProfile> TPrinterProfileRepository::LoadKitchenProfiles() {
  return LoadRole(QStringLiteral("kitchen"), false);
}

void TPrinterProfileRepository::Save(const TPrinterProfile& profile) {
  TdmDatabase& db = Db();
  DbTransaction tx(db);
  const QString now = TAppClock::NowIsoText();
  // The existence check runs inside the same transaction as the write, so the choice between
  // insert and update and the write itself commit together.
  bool exists = false;
  {
    Statement q = db.NewQuery(QStringLiteral("SELECT 1 FROM printer_profiles WHERE printer_id = :id"));
    q.Bind("id", profile.PrinterId);
    exists = q.Step();
  }
  Statement q = db.NewQuery(
      exists ? QStringLiteral(
                   "UPDATE printer_profiles SET printer_role = :role, profile_code = :code, display_name = :name, "
                   "connection_type = :type, connection_value1 = :value1, connection_value2 = :value2, "
                   "paper_width_mm = :paper, is_enabled = :enabled, sort_order = :sort, station_code = :station, "
                   "fallback_printer_id = :fallback, updated_at = :now WHERE printer_id = :id")
             : QStringLiteral(
                   "INSERT INTO printer_profiles (printer_id, printer_role, profile_code, display_name, "
                   "connection_type, connection_value1, connection_value2, paper_width_mm, is_enabled, sort_order, "
                   "station_code, fallback_printer_id, created_at, updated_at) VALUES (:id, :role, :code, :name, "
                   ":type, :value1, :value2, :paper, :enabled, :sort, :station, :fallback, :now, :now)"));
  q.Bind("id", profile.PrinterId);
  q.Bind("role", profile.PrinterRole);
  q.Bind("code", profile.ProfileCode);
  q.Bind("name", profile.DisplayName);
  q.Bind("type", profile.ConnectionType);
  q.Bind("value1", profile.ConnectionValue1);
  q.Bind("value2", profile.ConnectionValue2);
  q.Bind("paper", profile.PaperWidthMm);
  q.Bind("enabled", profile.IsEnabled);
  q.Bind("sort", profile.SortOrder);
  q.Bind("station", profile.StationCode);
  q.Bind("fallback", profile.FallbackPrinterId);
  q.Bind("now", now);
  // If Exec throws, tx never commits; what the DbTransaction then does is not visible here.
  q.Exec();
  tx.Commit();
}

void TPrinterProfileRepository::Delete(const QString& printerId) {
  TdmDatabase& db = Db();
  DbTransaction tx(db);
  db.NewQuery(QStringLiteral("DELETE FROM printer_profiles WHERE printer_id = :id")).Bind("id", printerId).Exec();
  tx.Commit();
}

int TPrinterProfileRepository::CountCatalogReferences(const QString& profileCode) {
  // A blank code matches nothing, so it returns 0 without querying.
  const QString code = AppText::Trim(profileCode);
  if (code.isEmpty()) return 0;
  // Trims and lowercases both sides, so " Kitchen1 " in a row matches "kitchen1". A category with
  // a null is_deleted counts as live; menus are counted whatever their state.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT (SELECT COUNT(*) FROM menu_categories WHERE COALESCE(is_deleted, 0) = 0 "
      "AND lower(trim(kitchen_printer_profile_code)) = lower(:code)) + "
      "(SELECT COUNT(*) FROM menus WHERE lower(trim(kitchen_printer_profile_code)) = lower(:code)) AS n"));
  q.Bind("code", code);
  // No row yields 0; the sum of the two counts is narrowed from 64 bits to int.
  return q.Step() ? static_cast<int>(q.Int64("n")) : 0;
}
