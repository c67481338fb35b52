/*
 * Turns an order's stored status, order type and sales channel codes into localised words, colours
 * and next-step captions. StyleOf normalises the status and picks one row from a fixed table of
 * styles. StatusLabel and StatusBadge read different fields of that same row, so the orders list
 * and the detail panel always agree on colour. Text chooses between the Korean and English strings
 * of a row through LocalText. No state is kept beyond the constant tables.
 */
#include "domain/order_status_text.h"

#include "core/app_locale.h"
#include "core/app_text.h"

namespace OrderStatusText {
namespace {

constexpr TStatusColor kRed = 0xEF4444;
constexpr TStatusColor kRedBack = 0xECEDFD;
constexpr TStatusColor kSky = 0x0B9EF5;
constexpr TStatusColor kSkyBack = 0xE7F2FA;
constexpr TStatusColor kBlue = 0x3B82F6;
constexpr TStatusColor kBlueBack = 0xEFF6FF;
constexpr TStatusColor kGreen = 0x2F6B55;
constexpr TStatusColor kGreenBack = 0xEBF4E8;
constexpr TStatusColor kGrey = 0x6B7280;
constexpr TStatusColor kGreyBack = 0xFAFAFA;

// One row per displayed status: shortKorean is the compact list form, badgeKorean the spaced badge
// form, and english serves both.
struct StatusStyle {
  const char* shortKorean;
  const char* badgeKorean;
  const char* english;
  TStatusColor text;
  TStatusColor background;
};

constexpr StatusStyle kUnlinked{"미연결", "미연결", "Unlinked", kGrey, kGreyBack};
constexpr StatusStyle kPending{"접수대기", "접수 대기", "Pending", kRed, kRedBack};
constexpr StatusStyle kConfirmed{"주문확정", "주문 확정", "Confirmed", kSky, kSkyBack};
constexpr StatusStyle kCooking{"조리중", "조리 중", "Cooking", kBlue, kBlueBack};
constexpr StatusStyle kReady{"조리완료", "조리 완료", "Ready", kGreen, kGreenBack};
constexpr StatusStyle kServed{"서빙완료", "서빙 완료", "Served", kGrey, kGreyBack};
constexpr StatusStyle kPickedUp{"픽업완료", "픽업 완료", "Picked Up", kGrey, kGreyBack};
constexpr StatusStyle kDelivering{"배송중", "배송 중", "Delivering", kBlue, kBlueBack};
constexpr StatusStyle kDispatched{"배차완료", "배차 완료", "Dispatched", kSky, kSkyBack};
constexpr StatusStyle kDelivered{"배달완료", "배달 완료", "Delivered", kGreen, kGreenBack};
constexpr StatusStyle kPaid{"결제완료", "결제완료", "Paid", kGreen, kGreenBack};
constexpr StatusStyle kCancelled{"취소", "취소", "Cancelled", kRed, kRedBack};
// The system itself writes "REFUNDED" when a sale is refunded; it reads as such,
// in the words and colours the sales history uses for a refund.
constexpr StatusStyle kRefunded{"환불", "환불", "Refunded", kRed, kRedBack};
constexpr StatusStyle kUnknown{"상태미정", "상태미정", "Unknown", kGrey, kGreyBack};

bool IsDelivery(const QString& orderType) { return AppText::SameText(orderType, QStringLiteral("DELIVERY")); }

// The checks run in order on the normalised status. A blank or whitespace-only status shows as
// Unlinked, which is kept apart from Unknown for text that matches no row.
const StatusStyle& StyleOf(const QString& status, const QString& orderType) {
  const QString s = NormalizeStatus(status);
  if (s.isEmpty()) return kUnlinked;
  if (s == QLatin1String("PENDING")) return kPending;
  if (s == QLatin1String("CONFIRMED")) return kConfirmed;
  if (s == QLatin1String("COOKING")) return kCooking;
  if (s == QLatin1String("READY")) return kReady;
  if (s == QLatin1String("SERVED")) return kServed;
  // The same stored PICKED_UP reads by order type: on a "DELIVERY" order it shows as Delivering,
  // on any other type as Picked Up.
  if (s == QLatin1String("PICKED_UP")) return IsDelivery(orderType) ? kDelivering : kPickedUp;
  if (s == QLatin1String("DISPATCHED")) return kDispatched;
  if (s == QLatin1String("DELIVERED")) return kDelivered;
  // Table payments write lower-case "completed", which normalises to COMPLETED, so table and
  // counter sales both show as Paid.
  if (s == QLatin1String("COMPLETED")) return kPaid;
  // Tested on the raw status, which IsCancelledStatus trims and compares itself.
  if (IsCancelledStatus(status)) return kCancelled;
  if (s == QLatin1String("REFUNDED")) return kRefunded;
  return kUnknown;
}

// The arguments are UTF-8 literals from the tables; LocalText picks one of them for the current
// language.
QString Text(const char* korean, const char* english) {
  return LocalText(QString::fromUtf8(korean), QString::fromUtf8(english));
}

}  // namespace

QString NormalizeStatus(const QString& status) {
  const QString s = AppText::UpperAscii(AppText::Trim(status));
  // Only an exact "PLACED" after trimming and upper-casing is renamed; for example, " placed "
  // gives "PENDING" and "placed_x" stays "PLACED_X".
  return s == QLatin1String("PLACED") ? QStringLiteral("PENDING") : s;
}

bool IsCancelledStatus(const QString& status) {
  return AppText::SameText(AppText::Trim(status), QStringLiteral("CANCELLED"));
}

QString StatusLabel(const QString& status, const QString& orderType, TStatusColor& color) {
  // Uses the short Korean form.
  const StatusStyle& style = StyleOf(status, orderType);
  color = style.text;
  return Text(style.shortKorean, style.english);
}

void StatusBadge(const QString& status, const QString& orderType, QString& text, TStatusColor& textColor,
                 TStatusColor& background) {
  // Uses the spaced Korean form with the same colours as the list label.
  const StatusStyle& style = StyleOf(status, orderType);
  text = Text(style.badgeKorean, style.english);
  textColor = style.text;
  background = style.background;
}

QString ChannelLabel(const QString& salesChannel, TStatusColor& color) {
  struct Channel {
    const char* code;
    const char* korean;
    const char* english;
    TStatusColor color;
  };
  static constexpr Channel kChannels[] = {
      {"table_order", "테이블", "Table", kSky},
      {"kiosk", "키오스크", "Kiosk", kBlue},
      {"qr", "QR오더", "QR Order", kRed},
      {"online", "온라인", "Online", kGreen},
  };
  // Linear search with SameText. A blank, "pos" or unknown channel gets grey and the fixed text
  // "POS", which is not translated.
  for (const Channel& c : kChannels) {
    if (AppText::SameText(salesChannel, QLatin1String(c.code))) {
      color = c.color;
      return Text(c.korean, c.english);
    }
  }
  color = kGrey;
  return QStringLiteral("POS");
}

QString LocalizePlaceLabel(const QString& text) {
  // The match uses the trimmed text, but unmatched input comes back untrimmed, exactly as given.
  const QString trimmed = AppText::Trim(text);
  if (AppText::SameText(trimmed, QStringLiteral("Takeout"))) return Text("포장", "Takeout");
  if (AppText::SameText(trimmed, QStringLiteral("Table"))) return Text("테이블", "Table");
  return text;
}

bool NextActionCaption(const QString& status, const QString& orderType, QString& caption) {
  const QString s = NormalizeStatus(status);
  // Cleared first, so a false result always leaves the caption empty.
  caption.clear();
  if (s == QLatin1String("PENDING"))
    caption = Text("주문 확정", "Confirm Order");
  else if (s == QLatin1String("CONFIRMED"))
    caption = Text("조리 시작", "Start Cooking");
  else if (s == QLatin1String("COOKING"))
    caption = Text("조리 완료", "Finish Cooking");
  else if (s == QLatin1String("READY") && AppText::SameText(orderType, QStringLiteral("TAKEOUT")))
    caption = Text("픽업 완료", "Pickup Complete");
  else if (s == QLatin1String("READY") && IsDelivery(orderType))
    caption = Text("배차 등록", "Dispatch");
  else if (s == QLatin1String("READY"))
    caption = Text("서빙 완료", "Serve Complete");
  else if (s == QLatin1String("DISPATCHED"))
    caption = Text("픽업 완료", "Pickup Complete");
  else if (s == QLatin1String("PICKED_UP") && IsDelivery(orderType))
    caption = Text("배달 완료", "Delivery Complete");
  // READY splits by type in order: TAKEOUT gives Pickup Complete, DELIVERY gives Dispatch, and any
  // other type (e.g. "store") gives Serve Complete. PICKED_UP has a step only on delivery orders,
  // while SERVED, DELIVERED, COMPLETED and cancelled have none.
  return !caption.isEmpty();
}

}  // namespace OrderStatusText
