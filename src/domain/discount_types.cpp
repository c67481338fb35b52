#include "domain/discount_types.h"

#include "core/app_text.h"

std::int64_t CalcDiscountAmount(TDiscountKind kind, std::int64_t value, std::int64_t base) {
  if (base <= 0) return 0;
  std::int64_t candidate = 0;
  switch (kind) {
    case TDiscountKind::dkAmount:
      candidate = value;
      break;
    case TDiscountKind::dkPercent:
      // The value may come from an import or the server, so base * value could
      // overflow: split the base into hundreds and a remainder, which gives the same
      // truncated quotient without ever forming the full product.
      if (value >= 100)
        candidate = base;
      else if (value > 0)
        candidate = (base / 100) * value + (base % 100) * value / 100;
      break;
    default:
      candidate = 0;
      break;
  }
  if (candidate < 0) return 0;
  return candidate > base ? base : candidate;
}

std::int64_t MovedAmountShare(std::int64_t amount, std::int64_t moved, std::int64_t quantity) {
  if (quantity <= 0 || moved >= quantity) return amount;
  return moved <= 0 ? 0 : amount * moved / quantity;
}

QString DiscountKindToStr(TDiscountKind kind) {
  switch (kind) {
    case TDiscountKind::dkAmount:
      return QStringLiteral("amount");
    case TDiscountKind::dkPercent:
      return QStringLiteral("percent");
    default:
      return QStringLiteral("none");
  }
}

TDiscountKind StrToDiscountKind(const QString& text) {
  if (AppText::SameText(text, QStringLiteral("amount"))) return TDiscountKind::dkAmount;
  if (AppText::SameText(text, QStringLiteral("percent"))) return TDiscountKind::dkPercent;
  return TDiscountKind::dkNone;
}
