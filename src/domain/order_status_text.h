#pragma once

#include <QString>

#include <cstdint>

// The words, colours and next-step captions for an order's stored status, order
// type and sales channel codes, in the current language. Plain functions without
// state. Colours are 0xRRGGBB (QColor takes them as they are).
namespace OrderStatusText {

using TStatusColor = std::uint32_t;

// Trimmed and upper-cased (ASCII letters); "PLACED" becomes "PENDING".
QString NormalizeStatus(const QString& status);
// The trimmed status is "CANCELLED", ASCII case ignored.
bool IsCancelledStatus(const QString& status);

// The short label of the orders list, with its text colour.
QString StatusLabel(const QString& status, const QString& orderType, TStatusColor& color);
// The badge of the detail panel: its text, text colour and background.
void StatusBadge(const QString& status, const QString& orderType, QString& text, TStatusColor& textColor,
                 TStatusColor& background);

// "Table", "Kiosk", "QR Order", "Online", or "POS" for counter sales.
QString ChannelLabel(const QString& salesChannel, TStatusColor& color);

// The localised word for "Takeout" or "Table"; any other text unchanged.
QString LocalizePlaceLabel(const QString& text);

// Whether the order has a next step, and the caption of its button (empty when none).
bool NextActionCaption(const QString& status, const QString& orderType, QString& caption);

}  // namespace OrderStatusText
