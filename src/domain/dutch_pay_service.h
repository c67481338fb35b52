#pragma once

#include "data/payment_line_mark.h"
#include "domain/cart_line_list.h"
#include "domain/discount_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TTaxService;

// Units of one table order item paid by an item split; a cart line of a table
// carries its item id as its line id, so this names a cart line too.
struct TDutchPayLineSelection {
  QString TableOrderItemId;
  std::int32_t Quantity = 0;
};

namespace DutchPayMode {
constexpr std::uint8_t kItems = 0;
constexpr std::uint8_t kEqualShares = 1;
constexpr std::uint8_t kAmount = 2;
}  // namespace DutchPayMode

struct TDutchPayRequest {
  std::uint8_t Mode = DutchPayMode::kItems;
  QString TableId;
  QString TableOrderId;
  std::int32_t GuestCount = 0;
  std::vector<TDutchPayLineSelection> Selections;  // item mode
  std::int32_t ShareCount = 0;                     // equal shares
  std::int64_t RequestedAmount = 0;
};

struct TDutchPayQuote {
  std::uint8_t Mode = DutchPayMode::kItems;
  std::int64_t Amount = 0;  // requested amount, equal-share amount or gross of the chosen items
  std::int64_t LineDiscountAmount = 0;
  std::int64_t OrderDiscountShare = 0;
  std::int64_t TaxAmount = 0;
  std::int64_t ServiceAmount = 0;
  std::int64_t QuotedAmount = 0;  // what is paid now
  std::int64_t RemainingAfter = 0;
  QString Label;
  QString SettlementKind;
  QString MetaJson;
};

// What the sales screen keeps while a quoted part payment is in the payment popup.
struct TDutchPayContext {
  bool Active = false;
  std::uint8_t Mode = DutchPayMode::kItems;
  QString TableId;
  QString Label;
  std::int64_t RemainingAfter = 0;
};

// Splitting what a table still owes between guests: by an amount, by equal
// shares or by chosen items. Quotes and validations write nothing; validation
// answers with a fixed Korean message (empty when valid), never an exception.
class TDutchPayService {
 public:
  static void QuoteAmountSplit(bool fullRemaining, std::int64_t requestedAmount, std::int64_t balance,
                               TDutchPayQuote& quote);
  static void ValidateAmountSplit(std::int64_t requestedAmount, std::int64_t balance, QString& message);

  static int RemainingGuests(int guestCount, int paidShares);
  static std::int64_t EqualShareAmount(int guestCount, int sharesNow, int paidShares, std::int64_t balance);
  static void QuoteEqualSplit(int guestCount, int sharesNow, bool fullRemaining, int paidShares,
                              std::int64_t balance, TDutchPayQuote& quote);
  static void ValidateEqualSplit(int guestCount, int sharesNow, int paidShares, std::int64_t balance,
                                 QString& message);

  // Chosen units pay what they carry in the table (the table priced with them
  // less the table priced without them, as `TablePartTaxes::ItemsCarried`), and
  // an item split never asks more than the table still owes: after an earlier
  // amount or share payment the chosen items may be worth more than the balance.
  static void QuoteItemSplit(TTaxService& tax, const QString& storeProfileId, const TCartLineList& lines,
                             const TOrderDiscountState& orderDiscount, std::int64_t balance,
                             const std::vector<TDutchPayLineSelection>& selections, TDutchPayQuote& quote);
  // Selections naming the same item are checked together, so the units of an
  // item are never paid twice.
  static void ValidateItemSelection(const TCartLineList& lines, const QString& tableOrderId,
                                    const std::vector<TDutchPayLineSelection>& selections, QString& message);
  static int RemainingItemQuantity(const QString& tableOrderId, const TCartLineList& lines, const QString& itemId);

  // Table figures through the table order repository.
  static std::int64_t GetTableBalance(const QString& tableId);
  static int GetPaidShareCount(const QString& tableOrderId);
  static int GetLastEqualSplitGuestCount(const QString& tableOrderId);

  static const TCartLine* FindLine(const TCartLineList& lines, const QString& id);
  // A copy of `quantity` of the line's units whose discounts are what those units
  // carry of the line's: what the line's discounts lose when they leave it.
  static std::unique_ptr<TCartLine> CloneLineWithQuantity(const TCartLine& line, int quantity);
  static TCartLineList BuildItemSplitLines(const TCartLineList& lines,
                                           const std::vector<TDutchPayLineSelection>& selections);
  static TCartLineList BuildAmountLine(const QString& label, std::int64_t amount);
  static QString BuildItemSplitMeta(const std::vector<TDutchPayLineSelection>& selections, bool fullRemaining);
  static bool ParseItemSplitMeta(const QString& meta, std::vector<TDutchPayLineSelection>& selections);
  static void BuildContext(const TDutchPayRequest& request, const TDutchPayQuote& quote, const QString& tableId,
                           TDutchPayContext& context);
};
