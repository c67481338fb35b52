#pragma once

#include <QString>

// Where the chosen user-interface language is kept between runs. The locale
// only knows this face of it: the store itself is the data layer's, handed to
// the locale at start-up (AppLocale::SetLanguageStore).
class IAppLanguageStore {
 public:
  virtual ~IAppLanguageStore() = default;

  // The stored language code exactly as stored (not trimmed); empty when none
  // is stored. Errors of the store reach the caller.
  virtual QString ReadLanguageCode() = 0;
  // Stores the code; on an error nothing is stored and the error is raised.
  virtual void SaveLanguageCode(const QString& code) = 0;
};
