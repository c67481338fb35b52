/*
 * Checks the localized status, badge, next-action, channel and place texts and colors that
 * OrderStatusText derives from an order's status and type strings. Each table-driven test runs its
 * cases in Korean and then in English by switching the language through AppLocale between calls.
 * The fixture's TearDown sets Korean back so that a language left over by one test does not reach
 * the next.
 */
#include "core/app_locale.h"
#include "domain/order_status_text.h"

#include <gtest/gtest.h>

namespace {

using OrderStatusText::TStatusColor;

// Korean expectations are UTF-8 literals, so they go through fromUtf8. The ASCII inputs and
// English expectations use QLatin1String instead.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class OrderStatusTextTest : public ::testing::Test {
 protected:
  void TearDown() override { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
};

// Status is trimmed and matched without regard to case, while the order type is compared
// case-insensitively but not trimmed, so " DELIVERY" falls back to the takeout reading of
// PICKED_UP. A blank status reads as unlinked, and an unrecognised one such as VOIDED reads as
// unknown.
TEST_F(OrderStatusTextTest, StatusLabelsAndBadges) {
  // One row per input pair. The Korean short label and badge differ only by spacing for most
  // statuses. The label color and the badge text color must both equal the same text value.
  struct Case {
    const char* status;
    const char* orderType;
    const char* shortKo;
    const char* badgeKo;
    const char* english;
    TStatusColor text;
    TStatusColor background;
  } cases[] = {
      {"", "DINE_IN", "미연결", "미연결", "Unlinked", 0x6B7280, 0xFAFAFA},
      {"   ", "", "미연결", "미연결", "Unlinked", 0x6B7280, 0xFAFAFA},
      {" placed ", "", "접수대기", "접수 대기", "Pending", 0xEF4444, 0xECEDFD},
      {"PENDING", "", "접수대기", "접수 대기", "Pending", 0xEF4444, 0xECEDFD},
      {"confirmed", "", "주문확정", "주문 확정", "Confirmed", 0x0B9EF5, 0xE7F2FA},
      {"COOKING", "", "조리중", "조리 중", "Cooking", 0x3B82F6, 0xEFF6FF},
      {"READY", "", "조리완료", "조리 완료", "Ready", 0x2F6B55, 0xEBF4E8},
      {"SERVED", "", "서빙완료", "서빙 완료", "Served", 0x6B7280, 0xFAFAFA},
      {"PICKED_UP", "TAKEOUT", "픽업완료", "픽업 완료", "Picked Up", 0x6B7280, 0xFAFAFA},
      {"PICKED_UP", "delivery", "배송중", "배송 중", "Delivering", 0x3B82F6, 0xEFF6FF},
      {"PICKED_UP", " DELIVERY", "픽업완료", "픽업 완료", "Picked Up", 0x6B7280, 0xFAFAFA},  // untrimmed
      {"DISPATCHED", "DELIVERY", "배차완료", "배차 완료", "Dispatched", 0x0B9EF5, 0xE7F2FA},
      {"DELIVERED", "DELIVERY", "배달완료", "배달 완료", "Delivered", 0x2F6B55, 0xEBF4E8},
      {"completed", "", "결제완료", "결제완료", "Paid", 0x2F6B55, 0xEBF4E8},
      {"cancelled", "", "취소", "취소", "Cancelled", 0xEF4444, 0xECEDFD},
      {"REFUNDED", "", "환불", "환불", "Refunded", 0xEF4444, 0xECEDFD},
      {"VOIDED", "", "상태미정", "상태미정", "Unknown", 0x6B7280, 0xFAFAFA},
  };
  for (const Case& c : cases) {
    // Names the failing input pair in the gtest output, since every row shares one test body.
    SCOPED_TRACE(std::string("'") + c.status + "' / '" + c.orderType + "'");
    const QString status = QLatin1String(c.status);
    const QString type = QLatin1String(c.orderType);
    // Starts at zero so that a call leaving a color unset fails against the expected value, which
    // is nonzero in every row.
    TStatusColor color = 0;
    TStatusColor text = 0;
    TStatusColor background = 0;
    QString badge;

    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    EXPECT_EQ(OrderStatusText::StatusLabel(status, type, color), U(c.shortKo));
    EXPECT_EQ(color, c.text);
    OrderStatusText::StatusBadge(status, type, badge, text, background);
    EXPECT_EQ(badge, U(c.badgeKo));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(background, c.background);

    // In English only the texts are compared; the colors were already checked in the Korean pass.
    AppLocale::SetCurrentLanguage(TAppLanguage::English);
    EXPECT_EQ(OrderStatusText::StatusLabel(status, type, color), QLatin1String(c.english));
    OrderStatusText::StatusBadge(status, type, badge, text, background);
    EXPECT_EQ(badge, QLatin1String(c.english));
  }
}

// NormalizeStatus trims whitespace including tabs, upper-cases the status and maps placed to
// PENDING, and an empty input stays empty. IsCancelledStatus accepts only the double-l spelling in
// any case, so CANCELED and REFUNDED are not cancelled.
TEST_F(OrderStatusTextTest, NormalisingAndCancelled) {
  EXPECT_EQ(OrderStatusText::NormalizeStatus(QStringLiteral("  placed\t")), QStringLiteral("PENDING"));
  EXPECT_EQ(OrderStatusText::NormalizeStatus(QStringLiteral("picked_up")), QStringLiteral("PICKED_UP"));
  EXPECT_EQ(OrderStatusText::NormalizeStatus(QString()), QString());
  EXPECT_TRUE(OrderStatusText::IsCancelledStatus(QStringLiteral(" cancelled ")));
  EXPECT_TRUE(OrderStatusText::IsCancelledStatus(QStringLiteral("CANCELLED")));
  EXPECT_FALSE(OrderStatusText::IsCancelledStatus(QStringLiteral("CANCELED")));
  EXPECT_FALSE(OrderStatusText::IsCancelledStatus(QStringLiteral("REFUNDED")));
}

// NextActionCaption returns whether a next step exists. READY branches on the order type into
// pickup, dispatch or serve, and PICKED_UP has a step only for delivery. Finished or unknown
// statuses have no step.
TEST_F(OrderStatusTextTest, NextSteps) {
  struct Case {
    const char* status;
    const char* orderType;
    bool has;
    const char* korean;
    const char* english;
  } cases[] = {
      {"placed", "", true, "주문 확정", "Confirm Order"},
      {"CONFIRMED", "DINE_IN", true, "조리 시작", "Start Cooking"},
      {"COOKING", "", true, "조리 완료", "Finish Cooking"},
      {"READY", "takeout", true, "픽업 완료", "Pickup Complete"},
      {"READY", "Delivery", true, "배차 등록", "Dispatch"},
      {"READY", "DINE_IN", true, "서빙 완료", "Serve Complete"},
      {"DISPATCHED", "DELIVERY", true, "픽업 완료", "Pickup Complete"},
      {"PICKED_UP", "delivery", true, "배달 완료", "Delivery Complete"},
      {"PICKED_UP", "TAKEOUT", false, "", ""},
      {"SERVED", "", false, "", ""},
      {"COMPLETED", "", false, "", ""},
      {"REFUNDED", "", false, "", ""},
      {"", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + "/" + c.orderType);
    // Seeded with text so the rows without a next step prove that the caption is cleared to empty,
    // not left as it was.
    QString caption = QStringLiteral("stale");
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    EXPECT_EQ(OrderStatusText::NextActionCaption(QLatin1String(c.status), QLatin1String(c.orderType), caption), c.has);
    EXPECT_EQ(caption, U(c.korean));
    AppLocale::SetCurrentLanguage(TAppLanguage::English);
    // The return value was checked in the Korean pass; this call only supplies the English
    // caption.
    OrderStatusText::NextActionCaption(QLatin1String(c.status), QLatin1String(c.orderType), caption);
    EXPECT_EQ(caption, QLatin1String(c.english));
  }
}

// ChannelLabel matches the channel case-insensitively but without trimming. Anything unrecognised,
// including an empty channel and " kiosk", falls back to POS in both languages.
TEST_F(OrderStatusTextTest, ChannelsAndPlaces) {
  struct Case {
    const char* channel;
    const char* korean;
    const char* english;
    TStatusColor color;
  } cases[] = {
      {"table_order", "테이블", "Table", 0x0B9EF5}, {"KIOSK", "키오스크", "Kiosk", 0x3B82F6},
      {"qr", "QR오더", "QR Order", 0xEF4444},       {"Online", "온라인", "Online", 0x2F6B55},
      {"", "POS", "POS", 0x6B7280},                 {"pos", "POS", "POS", 0x6B7280},
      {" kiosk", "POS", "POS", 0x6B7280},  // untrimmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    TStatusColor color = 0;
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    EXPECT_EQ(OrderStatusText::ChannelLabel(QLatin1String(c.channel), color), U(c.korean));
    EXPECT_EQ(color, c.color);
    AppLocale::SetCurrentLanguage(TAppLanguage::English);
    EXPECT_EQ(OrderStatusText::ChannelLabel(QLatin1String(c.channel), color), QLatin1String(c.english));
  }

  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  // LocalizePlaceLabel trims and ignores case when it recognises a place word, so " takeout " and
  // TABLE both translate in Korean.
  EXPECT_EQ(OrderStatusText::LocalizePlaceLabel(QStringLiteral(" takeout ")), U("포장"));
  EXPECT_EQ(OrderStatusText::LocalizePlaceLabel(QStringLiteral("TABLE")), U("테이블"));
  // An unrecognised label comes back exactly as given, with its surrounding spaces, not in trimmed
  // form.
  EXPECT_EQ(OrderStatusText::LocalizePlaceLabel(QStringLiteral(" 3번 ")), QStringLiteral(" 3번 "));
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // In English a known place word is returned unchanged.
  EXPECT_EQ(OrderStatusText::LocalizePlaceLabel(QStringLiteral("Takeout")), QStringLiteral("Takeout"));
}

// In Japanese the expected texts are the translations of the English ones. The test covers a known
// status, the unknown fallback, a channel, a place word, and the POS label, which stays
// untranslated.
TEST_F(OrderStatusTextTest, OtherLanguagesShowTheTranslationOfTheEnglishExceptPos) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  TStatusColor color = 0;
  EXPECT_EQ(OrderStatusText::StatusLabel(QStringLiteral("REFUNDED"), QString(), color), U("返金済み"));
  EXPECT_EQ(OrderStatusText::StatusLabel(QStringLiteral("X"), QString(), color), U("不明"));
  EXPECT_EQ(OrderStatusText::ChannelLabel(QStringLiteral("table_order"), color), U("テーブル"));
  EXPECT_EQ(OrderStatusText::ChannelLabel(QString(), color), QStringLiteral("POS"));
  EXPECT_EQ(OrderStatusText::LocalizePlaceLabel(QStringLiteral("Table")), U("テーブル"));
  EXPECT_EQ(OrderStatusText::StatusLabel(QStringLiteral("COOKING"), QString(), color), U("調理中"));
}

}  // namespace
