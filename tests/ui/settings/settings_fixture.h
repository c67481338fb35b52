#pragma once

#include "core/app_locale.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "support/message_box_script.h"
#include "payment/van_provider_registry.h"
#include "payment/van_terminal_repository.h"
#include "support/temp_env.h"
#include "ui/settings/printer_connection_dialog.h"

#include <QString>

#include <gtest/gtest.h>

// This terminal's card terminal stored as a DAOU IC reader behind the agent on
// 127.0.0.1:`port`, terminal id "TID0001".
inline void StoreDaou(int port) {
  TVanTerminalConfig config;
  config.TerminalId = TStoreContextService::CurrentTerminalId();
  config.ProviderId = QStringLiteral("daou_vc");
  config.DisplayName = QStringLiteral("DAOU (IC)");
  config.TerminalTid = QStringLiteral("TID0001");
  config.ConnectionType = TVanConnectionType::TcpAgent;
  config.ConnectionValue1 = QStringLiteral("127.0.0.1");
  config.ConnectionValue2 = QString::number(port);
  TVanTerminalRepository().Save(config);
}

// A store set up as at start-up, Korean, with every message box answered by a
// script and the printer dialog driven by the test.
class SettingsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TVanBootstrap::RegisterProviders();
    TStoreContextService::EnsureLocalDefaults();
    TServerSessionService::EnsureDefaults();
    MessageBoxes::Install(&boxes_);
  }
  void TearDown() override {
    TfrmPrinterConnectionDialog::SetExecuteHookForTesting(nullptr);
    MessageBoxes::Install(nullptr);
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }
  // Every change made on the connection since it was opened.
  static std::int64_t Changes() { return Db().ExecScalarInt64(QStringLiteral("SELECT total_changes()")); }
  QString LastText() const { return boxes_.Requests().empty() ? QString() : boxes_.Requests().back().Text; }

  ScriptedMessageBoxes boxes_;
};
