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
// The bodies of the table help window.
extern const TranslationRow kTableHelpBatch[45];
// The settings screen: printers, card terminal, store, taxes, assistant connection.
extern const TranslationRow kSettingsBatch[87];
// The menu management screen and its dialogs.
extern const TranslationRow kMenuManagementBatch[57];
// Refund and payment recovery messages.
extern const TranslationRow kRefundBatch[54];
// The assistant's chat screen.
extern const TranslationRow kAssistantChatBatch[22];
// Dialog buttons and the texts that keep the screens in one language.
constexpr std::size_t kScreenLanguageBatchSize = 87;
extern const TranslationRow kScreenLanguageBatch[kScreenLanguageBatchSize];
// The payment window's question before closing with tenders taken.
extern const TranslationRow kPaymentCloseBatch[4];
// The sales history and the table layout editor.
extern const TranslationRow kHistoryLayoutBatch[50];
// The menu catalog CSV package: import preview, export mode popup and help.
extern const TranslationRow kCatalogCsvBatch[94];
// The store server login dialog.
extern const TranslationRow kServerBatch[5];
// Program updates: the update badge, the manual check and the start-up gate.
extern const TranslationRow kUpdateBatch[26];
// Sales the store server refused: their mark, count and resend.
extern const TranslationRow kSyncBatch[4];

// One batch of rows, as the lookup walks them.
struct TranslationBatch {
  const TranslationRow* Rows;
  std::size_t Size;
  const TranslationRow* begin() const { return Rows; }
  const TranslationRow* end() const { return Rows + Size; }
};

}  // namespace AppTranslations::Data
