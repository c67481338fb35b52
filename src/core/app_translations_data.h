#pragma once

#include <cstddef>

// The pairs behind AppTranslations, kept apart from the lookup code.
namespace AppTranslations::Data {

struct TranslationRow {
  const char* English;
  const char* Japanese;
  const char* Chinese;
  const char* Vietnamese;
  const char* Spanish;
};

// Common words, main window, settings, menu management, history, payment, receipts, orders.
extern const TranslationRow kMainBatch[227];
// The table board: move, merge and split messages and the help texts.
extern const TranslationRow kTableBoardBatch[59];
// Refund messages.
extern const TranslationRow kRefundBatch[2];
// The assistant's chat screen.
extern const TranslationRow kAssistantChatBatch[21];
// The store server login.
extern const TranslationRow kServerBatch[9];

}  // namespace AppTranslations::Data
