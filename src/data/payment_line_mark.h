#pragma once

// The menu id of the one line with which a part of a table that paid an amount,
// a share, in advance or the balance records its payment: it names no menu.
inline constexpr const char* kPaymentLineMenuId = "dutch_pay";
