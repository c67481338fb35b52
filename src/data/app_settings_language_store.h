#pragma once

#include "core/app_language_store.h"

// The language kept as the "app_language" row of app_settings, read and
// written through the shared connection.
class TAppSettingsLanguageStore final : public IAppLanguageStore {
 public:
  QString ReadLanguageCode() override;
  void SaveLanguageCode(const QString& code) override;

  // Hands the locale this store: start-up does it once the database is open,
  // and so does every test or tool that reads or saves the language.
  static void Install();
};
