#pragma once

#include "domain/cart_line_list.h"
#include "domain/order_types.h"
#include "printing/kitchen_ticket_service.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

// Prints a stored sale: the receipt on the receipt printer, then a kitchen
// ticket on each kitchen printer its lines are routed to. A printing problem
// never undoes the sale; it comes back as the text the cashier is shown.
class TSalePrintJob {
 public:
  struct TOutcome {
    bool Failed = false;
    QString Error;  // one paragraph per thing that did not print
  };
  using TDone = std::function<void(TOutcome outcome)>;

  // `screen` takes no input while a ticket waits for the receipt's device.
  explicit TSalePrintJob(QWidget& screen);

  // `done` runs once everything was sent: at once, or after the pause a device
  // that prints both the receipt and a ticket needs between them.
  void Start(const TOrderDraft& draft, const TCartLineList& lines, const QByteArray& receipt, TDone done);

 private:
  void PrintKitchenTickets(const std::vector<TKitchenTicket>& tickets);
  void PrintKitchenTicket(const TKitchenTicket& ticket);
  void Finish();

  QWidget& screen_;
  QTimer gapTimer_;
  std::vector<TKitchenTicket> pendingKitchen_;
  TOutcome outcome_;
  TDone done_;
};
