#pragma once

#include <QString>

#include <cstdint>

// One table group ("layout"): a hall, a terrace, a second floor.
struct TTableLayoutInfo {
  QString LayoutId;
  QString Name;
  int SortOrder = 0;
};

// One table with the summary of its active session, as the table board shows it.
struct TTableInfo {
  QString TableId;
  QString LayoutId;
  QString Name;
  int SortOrder = 0;
  double PosX = 0;
  double PosY = 0;
  double Width = 0;
  double Height = 0;
  bool HasActiveOrder = false;
  int GuestCount = 0;
  std::int64_t TotalAmount = 0;  // minor units
  QString SessionStatus;         // "active" / "empty" from the listing, empty otherwise
  QString OrderStartedAt;        // created_at of the active session
  QString ItemSummary;           // first items of the active session
  bool HasPrePayment = false;
  bool HasSplitPayment = false;
};

// One line chosen for a table split: units of a session item to move.
struct TSplitItemInput {
  QString TableOrderItemId;
  int Quantity = 0;
};
