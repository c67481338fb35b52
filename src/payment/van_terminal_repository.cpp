/*
 * Reads and writes the van_terminals row of a POS terminal. GetByTerminal resets the config and
 * fills it from the first matching row. InsertDefault calls it and writes a manual row only when
 * nothing was found. Save looks up the terminal's existing row inside its transaction to keep that
 * row's created_at and, when the config has no id, its van_terminal_id. It then writes the whole
 * row with INSERT OR REPLACE.
 */
#include "payment/van_terminal_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

bool TVanTerminalRepository::GetByTerminal(const QString& terminalId, TVanTerminalConfig& config) {
  // Reset first, so a false return leaves a default config (connection type Manual, all texts
  // empty).
  config = TVanTerminalConfig{};
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT van_terminal_id, terminal_id, provider_id, display_name, terminal_tid, connection_type, "
      "connection_value1, connection_value2 FROM van_terminals WHERE terminal_id = :terminal_id"));
  q.Bind("terminal_id", terminalId);
  // Only the first matching row is read.
  if (!q.Step()) return false;
  config.VanTerminalId = q.Text(0);
  config.TerminalId = q.Text(1);
  config.ProviderId = q.Text(2);
  config.DisplayName = q.Text(3);
  config.TerminalTid = q.Text(4);
  // Unrecognised text reads back as Manual.
  config.ConnectionType = SalesFlowTypes::StrToVanConnectionType(q.Text(5));
  config.ConnectionValue1 = q.Text(6);
  config.ConnectionValue2 = q.Text(7);
  return true;
}

void TVanTerminalRepository::InsertDefault(const QString& terminalId) {
  TVanTerminalConfig existing;
  // The existence check runs before the transaction opens.
  if (GetByTerminal(terminalId, existing)) return;
  DbTransaction tx(Db());
  const QString now = TAppClock::NowIsoText();
  // The default row points at the manual provider with connection type 'manual', stores NULL for
  // the TID and both connection values, and gets the same time for created_at and updated_at.
  Db().NewQuery(QStringLiteral(
      "INSERT INTO van_terminals (van_terminal_id, terminal_id, provider_id, display_name, terminal_tid, "
      "connection_type, connection_value1, connection_value2, allow_manual_fallback, created_at, updated_at) "
      "VALUES (:van_terminal_id, :terminal_id, 'manual', :display_name, NULL, 'manual', NULL, NULL, 1, "
      ":created_at, :updated_at)"))
      .Bind("van_terminal_id", TAppId::NewId())
      .Bind("terminal_id", terminalId)
      .Bind("display_name", QStringLiteral("수동 승인"))
      .Bind("created_at", now)
      .Bind("updated_at", now)
      .Exec();
  tx.Commit();
}

void TVanTerminalRepository::Save(const TVanTerminalConfig& config) {
  DbTransaction tx(Db());
  const QString now = TAppClock::NowIsoText();
  // A terminal with no row, or with a NULL created_at, gets the current time.
  QString createdAt = now;
  QString rowId = AppText::Trim(config.VanTerminalId);
  {
    Statement existing = Db().NewQuery(
        QStringLiteral("SELECT van_terminal_id, created_at FROM van_terminals WHERE terminal_id = :terminal_id"));
    existing.Bind("terminal_id", config.TerminalId);
    if (existing.Step()) {
      if (!existing.IsNull(1)) createdAt = existing.Text(1);
      // A blank id in the config takes the existing row's id, so the replace below overwrites that
      // row instead of adding a second one for the terminal.
      if (rowId.isEmpty()) rowId = existing.Text(0);
    }
  }
  // Only when neither the config nor an existing row gave an id.
  if (rowId.isEmpty()) rowId = TAppId::NewId();

  // A new row whose unique key collides with an existing one replaces it. allow_manual_fallback is
  // always written as 1.
  Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO van_terminals (van_terminal_id, terminal_id, provider_id, display_name, terminal_tid, "
      "connection_type, connection_value1, connection_value2, allow_manual_fallback, created_at, updated_at) "
      "VALUES (:van_terminal_id, :terminal_id, :provider_id, :display_name, :terminal_tid, :connection_type, "
      ":connection_value1, :connection_value2, 1, :created_at, :updated_at)"))
      .Bind("van_terminal_id", rowId)
      .Bind("terminal_id", config.TerminalId)
      .Bind("provider_id", config.ProviderId)
      .Bind("display_name", config.DisplayName)
      .BindTextOrNull("terminal_tid", config.TerminalTid)
      .Bind("connection_type", SalesFlowTypes::VanConnectionTypeToStr(config.ConnectionType))
      .BindTextOrNull("connection_value1", config.ConnectionValue1)
      .BindTextOrNull("connection_value2", config.ConnectionValue2)
      .Bind("created_at", createdAt)
      .Bind("updated_at", now)
      .Exec();
  tx.Commit();
}
