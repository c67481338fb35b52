/*
 * Drives a modal payment window for one amount due. Cash is keyed on a keypad or picked from
 * quick-cash tiles, card goes to a terminal service, and the running tenders live in model_, which
 * the Refresh methods read to redraw the summary, history and work areas. Once the model reports
 * completion, StoreCompletedSale hands the tenders and method to the host's Store hook, and
 * stored_ and storeFailed_ then decide how done() ends the dialog. Card requests, approvals and
 * declines go to the host through the optional hooks as they happen. An unfinished close asks
 * first, then voids approved cards itself or through the host's GiveBack.
 */
#include "ui/popups/payment_popup.h"

#include "core/app_log.h"
#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_payment_service.h"
#include "domain/sales_flow_service.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/modal_runner.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace {

using AppWidgets::MakeLabel;
using AppWidgets::MakePanel;

// Milliseconds after a card attempt ends during which keys, quick cash, method and action are
// ignored. Presses queued while the synchronous card call held the event loop are dropped instead
// of applied. Tests change it through SetInputSettleMsForTesting.
int gSettleMs = 400;

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kDark(0x1F, 0x29, 0x37);
const QColor kBlue(0x3B, 0x82, 0xF6);
const QColor kGrey(0x6B, 0x72, 0x80);

// Brace initialisers follow this field order, with text before border.
struct TileLook {
  QColor base, hover, pressed, text, border;
};

// Besides the colours it sets an 8 px radius, a bold font (12 pt unless given) and a hand cursor;
// every tile in the popup is styled through here.
void Style(TAppTileButton* b, const TileLook& look, int pointSize = 12) {
  b->SetBaseColor(look.base);
  b->SetHoverColor(look.hover);
  b->SetPressedColor(look.pressed);
  b->SetTextColor(look.text);
  b->SetBorderColor(look.border);
  b->SetCornerRadius(8);
  b->setFont(AppFonts::UiFont(pointSize, true));
  b->setCursor(Qt::PointingHandCursor);
}

const TileLook kCashLook{kBlue, QColor(0x25, 0x78, 0xE9), QColor(0x12, 0x61, 0xD2), kWhite, kBlue};
const TileLook kCardLook{kDark, QColor(0x2D, 0x37, 0x45), QColor(0x1B, 0x21, 0x2B), kWhite, kDark};

// Takes 64-bit amounts so the model's sums and the 32-bit tender amounts format alike.
QString Money(std::int64_t amount) { return AppMoney::FormatMoneyAmount(amount); }

QString CardHintIdle() {
  return LocalText(QStringLiteral("결제 금액을 입력한 뒤 확인을 누르면 카드 승인을 진행합니다."),
                   QStringLiteral("Enter the payment amount and press Confirm to proceed with card approval."));
}

// Milliseconds since the first call, from a steady clock started once, so wall-clock changes
// cannot stretch or shorten the settle window.
qint64 MonotonicMs() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

}  // namespace

// model_ is built from the amount, options and dutch settings before any widget. The calls must
// stay in this order: BuildControls creates the widgets, ApplyTexts and RefreshAll then fill and
// place them.
TfrmPaymentPopup::TfrmPaymentPopup(QWidget* host, std::int32_t amountDue, const TPaymentPopupOptions& options,
                                   bool dutchActive, const QString& dutchLabel)
    : QDialog(host ? host->window() : nullptr), model_(amountDue, options, dutchActive, dutchLabel), host_(host) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, kWhite);
  resize(900, 650);
  BuildControls();
  ApplyTexts();
  RefreshAll();
}

TfrmPaymentPopup::~TfrmPaymentPopup() = default;

// Resets the caller's options to the defaults.
void TfrmPaymentPopup::InitPaymentContext(TPaymentPopupOptions& options) { options = TPaymentPopupOptions{}; }

// Outputs are cleared first, so every false return leaves the caller with no tenders and no
// method.
bool TfrmPaymentPopup::Execute(QWidget* host, std::int32_t amountDue, const TPaymentPopupOptions& options,
                               bool dutchActive, const QString& dutchLabel, std::vector<TOrderPaymentEntry>& tenders,
                               QString& method, const TPaymentSaleHooks& hooks) {
  tenders.clear();
  method.clear();
  TfrmPaymentPopup popup(host, amountDue, options, dutchActive, dutchLabel);
  popup.hooks_ = hooks;
  // Nothing left to pay at opening: stored before the panel can say so.
  popup.StoreCompletedSale();
  // When storing that zero-due sale fails, the window is never shown and the sale is reported as
  // not done.
  if (popup.storeFailed_) return false;
  // Accepted alone is not enough: the result counts only when the sale was stored. The complete
  // button accepts only after storing, and done() turns any close into Accepted once stored_ is
  // set.
  if (ModalRunner::Exec(&popup) != QDialog::Accepted || !popup.stored_) return false;
  method = popup.model_.ResultMethod();
  tenders = popup.model_.Tenders();
  return true;
}

// A negative value restores the 400 ms default; 0 turns the settle window off.
void TfrmPaymentPopup::SetInputSettleMsForTesting(int ms) { gSettleMs = ms < 0 ? 400 : ms; }

// Widgets are created here without geometry; Layout places all of them from the current size.
void TfrmPaymentPopup::BuildControls() {
  header_ = MakePanel(this, QColor(0xF3, 0xF4, 0xF6));
  title_ = MakeLabel(header_, 18, true, kDark, Qt::AlignLeft | Qt::AlignVCenter);
  closeButton_ = new TAppTileButton(header_);
  Style(closeButton_, {QColor(0xFA, 0xFA, 0xFA), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), kGrey,
                       QColor(0xFA, 0xFA, 0xFA)});
  closeButton_->SetCaption(QStringLiteral("×"));
  closeButton_->setFont(AppFonts::UiFont(16, false));
  connect(closeButton_, &TAppBaseButton::OnClick, this, [this] { reject(); });

  leftPanel_ = MakePanel(this, kWhite);
  divider_ = MakePanel(this, QColor(0xE5, 0xE7, 0xEB));
  rightPanel_ = MakePanel(this, kWhite);

  summaryPanel_ = MakePanel(leftPanel_, kWhite);
  // Colours follow the summary order set in ApplyTexts: total, received, remaining in red, change.
  const QColor valueColours[4] = {kDark, kBlue, QColor(0xEF, 0x44, 0x44), QColor(0x2F, 0x6B, 0x55)};
  for (int i = 0; i < 4; ++i) {
    summaryTitles_[i] = MakeLabel(summaryPanel_, 9, false, kGrey, Qt::AlignCenter);
    summaryValues_[i] = MakeLabel(summaryPanel_, 14, true, valueColours[i], Qt::AlignCenter);
  }
  historyTitle_ = MakeLabel(leftPanel_, 11, true, kDark, Qt::AlignLeft | Qt::AlignVCenter);
  historyGrid_ = new QTableWidget(leftPanel_);
  historyGrid_->setColumnCount(2);
  historyGrid_->verticalHeader()->hide();
  historyGrid_->horizontalHeader()->setFixedHeight(36);
  historyGrid_->verticalHeader()->setDefaultSectionSize(32);
  historyGrid_->setShowGrid(false);
  historyGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  historyGrid_->setSelectionMode(QAbstractItemView::NoSelection);
  historyGrid_->setFocusPolicy(Qt::NoFocus);
  historyGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  historyGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  historyGrid_->setStyleSheet(QStringLiteral(
      "QTableWidget{border:1px solid #FAFAFA;background:#FFFFFF;}"
      "QTableWidget::item{border-bottom:1px solid #FAFAFA;padding-left:8px;}"
      "QHeaderView::section{background:#FAFAFA;border:none;padding-left:8px;color:#6B7280;}"));
  historyEmpty_ = MakeLabel(leftPanel_, 10, false, kGrey, Qt::AlignCenter);
  bottomPanel_ = MakePanel(leftPanel_, kWhite);
  cashButton_ = new TAppTileButton(bottomPanel_);
  Style(cashButton_, kCashLook);
  cardButton_ = new TAppTileButton(bottomPanel_);
  Style(cardButton_, kCardLook);
  connect(cashButton_, &TAppBaseButton::OnClick, this, [this] { HandleMethod(QStringLiteral("cash")); });
  connect(cardButton_, &TAppBaseButton::OnClick, this, [this] { HandleMethod(QStringLiteral("card")); });

  workHeader_ = MakePanel(rightPanel_, kWhite);
  chip_ = new TAppRoundPanel(workHeader_);
  chip_->SetCornerRadius(14);
  chipLabel_ = MakeLabel(chip_, 9, true, kBlue, Qt::AlignCenter);
  cashWork_ = MakePanel(rightPanel_, kWhite);
  cardWork_ = MakePanel(rightPanel_, kWhite);
  completeWork_ = MakePanel(rightPanel_, kWhite);

  inputPanel_ = new TAppRoundPanel(cashWork_);
  inputPanel_->SetCornerRadius(12);
  inputPanel_->resize(200, 72);
  inputAmount_ = MakeLabel(inputPanel_, 24, true, kDark, Qt::AlignRight | Qt::AlignVCenter);
  inputUnit_ = MakeLabel(inputPanel_, 9, false, kGrey, Qt::AlignCenter);

  const TileLook digitLook{kWhite, QColor(0xFA, 0xFA, 0xFA), QColor(0xF3, 0xF4, 0xF6), kDark, QColor(0xE5, 0xE7, 0xEB)};
  const TileLook clearLook{QColor(0xEC, 0xED, 0xFD), QColor(0xDD, 0xDF, 0xF6), QColor(0xC6, 0xCA, 0xEF),
                           QColor(0xEF, 0x44, 0x44), QColor(0xEC, 0xED, 0xFD)};
  const TileLook backLook{QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), QColor(0xD0, 0xD6, 0xDD), kDark,
                          QColor(0xE5, 0xE7, 0xEB)};
  // Keypad tags are the indexes given to model_.PressKey: 0..8 are digits 1..9, 9 is clear, 10 is
  // zero and 11 is backspace. Laid out three per row, the bottom row reads clear, 0, ←.
  for (int p = 0; p < 12; ++p) {
    auto* key = new TAppTileButton(cashWork_);
    Style(key, p == 9 ? clearLook : p == 11 ? backLook : digitLook, 16);
    key->SetTag(p);
    key->SetFireClickOnPress(true);
    if (p < 9) key->SetCaption(QString::number(p + 1));
    if (p == 10) key->SetCaption(QStringLiteral("0"));
    if (p == 11) key->SetCaption(QStringLiteral("←"));
    // The sender is passed along so the handler can read the pressed key's tag.
    connect(key, &TAppBaseButton::OnClick, this, [this](QWidget* sender) { HandleKey(sender); });
    keypad_[p] = key;
  }
  const TileLook quickLook{QColor(0xEF, 0xF6, 0xFF), QColor(0xDC, 0xEE, 0xFC), QColor(0xC1, 0xE2, 0xF9), kBlue,
                           QColor(0xEF, 0xF6, 0xFF)};
  // Six quick-cash tiles whose tag holds the amount they enter; RefreshQuickCash sets the tags and
  // a tag of 0 means unused.
  for (int i = 0; i < 6; ++i) {
    auto* tile = new TAppTileButton(cashWork_);
    Style(tile, quickLook);
    connect(tile, &TAppBaseButton::OnClick, this, [this](QWidget* sender) { HandleQuickCash(sender); });
    quickCash_[i] = tile;
  }
  cardHint_ = MakeLabel(cardWork_, 10, false, kGrey, Qt::AlignLeft | Qt::AlignTop);
  cardHint_->setWordWrap(true);

  completeTitle_ = MakeLabel(completeWork_, 20, true, kDark, Qt::AlignLeft | Qt::AlignVCenter);
  completeMessage_ = MakeLabel(completeWork_, 11, false, kGrey, Qt::AlignLeft | Qt::AlignVCenter);
  for (int i = 0; i < 4; ++i) {
    completeTitles_[i] = MakeLabel(completeWork_, 11, false, kGrey, Qt::AlignLeft | Qt::AlignVCenter);
    completeValues_[i] = MakeLabel(completeWork_, 12, true, kDark, Qt::AlignRight | Qt::AlignVCenter);
  }
  completeConfirmButton_ = new TAppTileButton(completeWork_);
  Style(completeConfirmButton_, kCashLook);
  // Only a stored sale can be accepted from here; before that the press does nothing.
  connect(completeConfirmButton_, &TAppBaseButton::OnClick, this, [this] {
    if (stored_) accept();
  });

  actionButton_ = new TAppTileButton(rightPanel_);
  Style(actionButton_, kCashLook);
  connect(actionButton_, &TAppBaseButton::OnClick, this, [this] { HandleAction(); });
}

void TfrmPaymentPopup::ApplyTexts() {
  const QString caption = LocalText(QStringLiteral("결제"), QStringLiteral("Payment"));
  setWindowTitle(caption);
  title_->setText(caption);
  historyTitle_->setText(LocalText(QStringLiteral("결제 내역"), QStringLiteral("Payment History")));
  historyEmpty_->setText(LocalText(QStringLiteral("결제 내역이 없습니다."), QStringLiteral("No payment history.")));
  cashButton_->SetCaption(LocalText(QStringLiteral("현금"), QStringLiteral("Cash")));
  cardButton_->SetCaption(LocalText(QStringLiteral("카드"), QStringLiteral("Card")));
  historyGrid_->setHorizontalHeaderLabels(
      {LocalText(QStringLiteral("결제수단"), QStringLiteral("Payment Method")),
       LocalText(QStringLiteral("금액"), QStringLiteral("Amount"))});
  cardHint_->setText(CardHintIdle());
  const QString titles[4] = {LocalText(QStringLiteral("총결제금액"), QStringLiteral("Total Amount")),
                             LocalText(QStringLiteral("받은금액"), QStringLiteral("Received")),
                             LocalText(QStringLiteral("남은금액"), QStringLiteral("Remaining")),
                             LocalText(QStringLiteral("거스름돈"), QStringLiteral("Change"))};
  for (int i = 0; i < 4; ++i) {
    summaryTitles_[i]->setText(titles[i]);
    summaryValues_[i]->setText(QStringLiteral("0"));
  }
  const QString code = AppMoney::StoreCurrencyCode();
  // For KRW the unit shows the local word; any other currency shows the trimmed store currency
  // suffix.
  inputUnit_->setText(AppText::SameText(code, QStringLiteral("KRW"))
                          ? LocalText(QStringLiteral("원"), QStringLiteral("KRW"))
                          : AppText::Trim(AppMoney::CurrencySuffix(QString())));
  // The model supplies the clear key's caption.
  keypad_[9]->SetCaption(model_.ClearKeyCaption());
}

// RefreshMethodView runs last because it reparents the input widgets, runs Layout and calls
// RefreshEnabled again over the final method view.
void TfrmPaymentPopup::RefreshAll() {
  RefreshInput();
  RefreshQuickCash();
  RefreshSummary();
  RefreshHistory();
  RefreshCompletion();
  RefreshEnabled();
  RefreshMethodView();
}

// Presses during a card approval or its settle window are dropped before the model sees them.
void TfrmPaymentPopup::HandleKey(QWidget* sender) {
  if (InputSettling()) return;
  auto* key = qobject_cast<TAppTileButton*>(sender);
  if (!key) return;
  model_.PressKey(key->Tag());
  RefreshInput();
  RefreshEnabled();
}

void TfrmPaymentPopup::HandleQuickCash(QWidget* sender) {
  if (InputSettling()) return;
  auto* tile = qobject_cast<TAppTileButton*>(sender);
  // A tile tagged 0 is unused; otherwise the tag is the amount, and a tile tagged 10000 sets the
  // input to 10000.
  if (!tile || tile->Tag() < 1) return;
  model_.SetInputAmount(tile->Tag());
  RefreshInput();
  RefreshEnabled();
}

void TfrmPaymentPopup::HandleMethod(const QString& method) {
  if (InputSettling()) return;
  // When the model refuses the method, the view is left exactly as it was.
  if (!model_.SelectMethod(method)) return;
  RefreshMethodView();
  RefreshInput();
  RefreshQuickCash();
  RefreshEnabled();
}

// approvalEndMs_ stays negative until a first card attempt ends. For example, an approval ending
// at 5000 ms blocks input until 5400 ms with the default 400.
bool TfrmPaymentPopup::InputSettling() const {
  return approving_ || (approvalEndMs_ >= 0 && MonotonicMs() < approvalEndMs_ + gSettleMs);
}

void TfrmPaymentPopup::HandleAction() {
  // Cash goes through the model first. TakeCash returning false leaves everything as it was; on
  // success the sale is stored if that completed it, then the whole view is redrawn.
  if (InputSettling() || model_.Completed()) return;
  if (AppText::SameText(model_.Method(), QStringLiteral("card"))) {
    TakeCard();
    return;
  }
  if (!model_.TakeCash()) return;
  StoreCompletedSale();
  RefreshAll();
}

void TfrmPaymentPopup::TakeCard() {
  // A disabled action returns before any state or text is touched.
  if (!model_.ActionEnabled()) return;
  cardHint_->setText(LocalText(QStringLiteral("카드 승인을 처리하는 중입니다..."),
                               QStringLiteral("Processing card approval...")));
  // Painted now because the card call below runs on this thread and no paint event is processed
  // until it returns.
  cardHint_->repaint();
  approving_ = true;
  // Cleared so that the decline and lost-answer branches reflect only a request recorded during
  // this attempt.
  requestRecorded_ = false;
  TPaymentPopupModel::CardOutcome outcome;
  try {
    std::unique_ptr<IPaymentCardService> service = PaymentPopupCard::Create();
    TPaymentPopupModel::CardRequestGate gate;
    // Without the host's RecordRequest hook the gate stays empty and the request goes out
    // unrecorded.
    if (hooks_.RecordRequest) gate = [this](const TOrderPaymentEntry& request) { return RecordRequest(request); };
    outcome = model_.TakeCard(*service, gate);
  } catch (...) {
    approving_ = false;
    approvalEndMs_ = MonotonicMs();
    cardHint_->setText(CardHintIdle());
    // The terminal could not be asked (or failed): the request is closed.
    RecordDecline();
    throw;
  }
  approving_ = false;
  approvalEndMs_ = MonotonicMs();
  if (!outcome.Attempted) {
    // The request could not be recorded and was not sent; the host said why.
    cardHint_->setText(CardHintIdle());
    return;
  }
  if (outcome.Approved) {
    cardHint_->setText(CardHintIdle());
    // A failed approval record has already closed the dialog as failed, so nothing is stored.
    if (!RecordApproval()) return;
    StoreCompletedSale();
    RefreshAll();
    return;
  }
  // A lost answer is kept open only when a request was recorded; without that record it falls
  // through to the decline path.
  if (outcome.AnswerLost && requestRecorded_) {
    // The terminal may have charged the card: the request stays on the recovery
    // list, with what this payment approved before it, until the owner records
    // what the terminal's list shows. The popup cannot go on with it.
    requestRecorded_ = false;
    storeFailed_ = true;
    cardHint_->setText(CardHintIdle());
    AppUIUtils::ShowMessageBox(this, PaymentRecoveryTexts::RequestInDoubt() + QStringLiteral("\r\n\r\n") + outcome.Message,
                               LocalText(QStringLiteral("카드 승인"), QStringLiteral("Card Approval")),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    // The qualified call skips this class's done(), so no close question is asked and no approved
    // card is voided.
    QDialog::done(QDialog::Rejected);
    return;
  }
  // Any other outcome closes the recorded request as declined; the failure hint stays until the
  // next attempt.
  RecordDecline();
  cardHint_->setText(LocalText(QStringLiteral("카드 승인에 실패했습니다. 단말/에이전트 상태를 확인해 주세요."),
                               QStringLiteral("Card approval failed. Please check the terminal or agent status.")));
  AppUIUtils::ShowMessageBox(this, outcome.Message,
                             LocalText(QStringLiteral("카드 승인"), QStringLiteral("Card Approval")),
                             MsgFlags::Ok | MsgFlags::IconWarning);
}

// The hook gets the tenders before this request, the method the payment would have with the
// request included (for example a cash tender plus this card), and the request itself. The hook's
// answer becomes requestRecorded_, so a later decline knows whether there is a record to close.
bool TfrmPaymentPopup::RecordRequest(const TOrderPaymentEntry& request) {
  std::vector<TOrderPaymentEntry> withRequest = model_.Tenders();
  withRequest.push_back(request);
  requestRecorded_ =
      hooks_.RecordRequest(model_.Tenders(), TSalesFlowService::PaymentMethodOf(withRequest), request);
  return requestRecorded_;
}

// Acts only when a request was recorded, and clears the flag first so a repeated call does
// nothing.
void TfrmPaymentPopup::RecordDecline() {
  if (!requestRecorded_) return;
  requestRecorded_ = false;
  if (hooks_.RecordDecline) hooks_.RecordDecline();
}

// The request is answered, so the flag is cleared. With no hook the approval counts as recorded. A
// false return or an exception marks storeFailed_ and closes the dialog, so done() then passes
// straight through as Rejected.
bool TfrmPaymentPopup::RecordApproval() {
  requestRecorded_ = false;
  if (!hooks_.RecordApproval) return true;
  bool ok = false;
  try {
    ok = hooks_.RecordApproval(model_.Tenders(), TSalesFlowService::PaymentMethodOf(model_.Tenders()));
  } catch (...) {
    storeFailed_ = true;
    QDialog::done(QDialog::Rejected);
    throw;
  }
  if (ok) return true;
  storeFailed_ = true;
  QDialog::done(QDialog::Rejected);
  return false;
}

void TfrmPaymentPopup::StoreCompletedSale() {
  // Runs only for a completed payment and at most once; a store that failed is never retried.
  if (!model_.Completed() || stored_ || storeFailed_) return;
  // With no Store hook the sale counts as stored at once.
  if (!hooks_.Store) {
    stored_ = true;
    return;
  }
  bool ok = false;
  try {
    ok = hooks_.Store(model_.Tenders(), model_.ResultMethod());
  } catch (...) {
    // The host's own reports did not run: it is not known what was stored, so
    // nothing is taken back here.
    storeFailed_ = true;
    QDialog::done(QDialog::Rejected);
    throw;
  }
  if (ok) {
    stored_ = true;
    AppLog::WriteLog(QStringLiteral("Payment.Complete: sale stored method=%1 tenders=%2")
                         .arg(model_.ResultMethod())
                         .arg(model_.Tenders().size()));
    return;
  }
  // A false return closes the dialog as failed, and Execute then reports the sale as not done.
  storeFailed_ = true;
  QDialog::done(QDialog::Rejected);
}

// Lists each approved card (a blank approval number shows as "-") and the cash tendered, and asks
// before closing; only a Yes lets done() go on.
bool TfrmPaymentPopup::ConfirmCloseWithTenders() {
  QStringList lines;
  for (const TOrderPaymentEntry& card : model_.CardTenders())
    lines << LocalText(QStringLiteral("카드 승인 취소: %1 (승인번호 %2)"),
                       QStringLiteral("Card approval to be voided: %1 (approval no. %2)"))
                 .arg(Money(card.Amount), AppText::IsBlank(card.ApprovalNo) ? QStringLiteral("-") : card.ApprovalNo);
  if (model_.CashTendered() > 0)
    lines << LocalText(QStringLiteral("돌려줄 현금: %1"), QStringLiteral("Cash to hand back: %1"))
                 .arg(Money(model_.CashTendered()));
  const QString text =
      LocalText(QStringLiteral("결제가 완료되지 않았습니다. 닫으면 아래 결제를 되돌립니다."),
                QStringLiteral("The payment is not complete. Closing it takes back the payments below.")) +
      QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
      LocalText(QStringLiteral("결제를 닫을까요?"), QStringLiteral("Close the payment?"));
  // Set around the box so that a second close request arriving while it is open, such as Esc, is
  // ignored by done().
  asking_ = true;
  const int answer = AppUIUtils::ShowMessageBox(this, text, LocalText(QStringLiteral("결제"), QStringLiteral("Payment")),
                                                MsgFlags::YesNo | MsgFlags::IconQuestion);
  asking_ = false;
  return answer == MsgResult::Yes;
}

// Every close passes here: the close box, Esc, reject() and accept(). The checks run in order: a
// failed store rejects, a stored sale accepts, and a close during a question or a card call is
// ignored. Only then does an unfinished payment ask, and it gives back its tenders before
// rejecting.
void TfrmPaymentPopup::done(int /*result*/) {
  if (storeFailed_) {
    // The host has reported the failure and dealt with the approvals.
    QDialog::done(QDialog::Rejected);
    return;
  }
  if (stored_) {
    // The sale is stored: the close box and Esc complete like the confirm.
    QDialog::done(QDialog::Accepted);
    return;
  }
  if (asking_ || approving_) return;
  // With no tenders, or once they have been voided, the window closes without asking.
  if (!model_.Tenders().empty() && !voided_ && !ConfirmCloseWithTenders()) return;
  VoidApprovedCards();
  QDialog::done(QDialog::Rejected);
}

void TfrmPaymentPopup::VoidApprovedCards() {
  // Runs once even if done() comes through again.
  if (voided_) return;
  voided_ = true;
  // The host recorded the approvals: it voids them through that record.
  if (hooks_.RecordApproval) {
    // When the host recorded the approvals, only the host's GiveBack runs here, and it runs only
    // if the host provided it.
    if (hooks_.GiveBack) hooks_.GiveBack();
    return;
  }
  // Without the host's approval record, each card tender is voided directly through the terminal.
  VoidCardTenders(this, model_.CardTenders(), QStringLiteral("Payment.Close"));
}

// Voids one card and logs the attempt, whether it succeeded, was refused or threw. An exception is
// logged first and then rethrown. Only std::exception is caught. The failure text prefers the
// response's display message and falls back to the result message.
TVanApprovalResponse TfrmPaymentPopup::VoidCardTender(const TOrderPaymentEntry& card, const QString& stage) {
  TVanApprovalResponse response;
  QString outcome;
  std::exception_ptr error;
  try {
    std::unique_ptr<IPaymentCardService> service = PaymentPopupCard::Create();
    response = service->VoidCard(TRefundPaymentService::BuildVoidRequest(QString(), card, QString()));
    outcome = SalesFlowTypes::VanResponseSucceeded(response)
                  ? QStringLiteral("voided")
                  : QStringLiteral("void failed: ") +
                        (response.DisplayMessage.isEmpty() ? response.Result.Message : response.DisplayMessage);
  } catch (const std::exception& e) {
    outcome = QStringLiteral("void failed: ") + QString::fromUtf8(e.what());
    error = std::current_exception();
  }
  AppLog::WriteLog(QStringLiteral("%1: card approval taken back amount=%2 vat=%3 approvalNo=%4 result=%5")
                       .arg(stage)
                       .arg(card.Amount)
                       .arg(card.VatAmount)
                       .arg(card.ApprovalNo, outcome));
  if (error) std::rethrow_exception(error);
  return response;
}

// Tenders that are not card are skipped. Each card's std::exception is caught, so one failure does
// not stop the rest, and a single warning lists every failure.
void TfrmPaymentPopup::VoidCardTenders(QWidget* owner, const std::vector<TOrderPaymentEntry>& tenders,
                                       const QString& stage) {
  QStringList failures;
  for (const TOrderPaymentEntry& card : tenders) {
    if (!AppText::SameText(card.PaymentMethod, QStringLiteral("card"))) continue;
    try {
      const TVanApprovalResponse response = VoidCardTender(card, stage);
      if (!SalesFlowTypes::VanResponseSucceeded(response))
        failures << QStringLiteral("void failed: ") +
                        (response.DisplayMessage.isEmpty() ? response.Result.Message : response.DisplayMessage);
    } catch (const std::exception& e) {
      failures << QStringLiteral("void failed: ") + QString::fromUtf8(e.what());
    }
  }
  if (!failures.isEmpty())
    AppUIUtils::ShowMessageBox(
        owner,
        LocalText(QStringLiteral("결제를 닫았지만 카드 승인 취소에 실패했습니다.\r\n단말기에서 승인을 직접 취소해 주세요.\r\n\r\n"),
                  QStringLiteral("The payment was closed but the card approval could not be voided.\r\nPlease void it "
                                 "on the card terminal.\r\n\r\n")) +
            failures.join(QStringLiteral("\r\n")),
        LocalText(QStringLiteral("카드 승인"), QStringLiteral("Card Approval")), MsgFlags::Ok | MsgFlags::IconWarning);
}

void TfrmPaymentPopup::RefreshInput() { inputAmount_->setText(Money(model_.InputAmount())); }

// Values beyond the model's list leave their tiles tagged 0 and hidden. Layout runs afterwards
// because the quick-cash positions pack only the tiles tagged 1 or more.
void TfrmPaymentPopup::RefreshQuickCash() {
  const std::vector<std::int64_t> values = model_.QuickCashValues();
  for (int i = 0; i < 6; ++i) {
    TAppTileButton* tile = quickCash_[i];
    if (i < static_cast<int>(values.size())) {
      tile->SetTag(static_cast<int>(values[i]));
      tile->SetCaption(Money(values[i]));
      tile->setVisible(true);
      tile->setEnabled(values[i] > 0);
    } else {
      tile->SetTag(0);
      tile->SetCaption(QString());
      tile->setVisible(false);
      tile->setEnabled(false);
    }
  }
  Layout();
}

// The four cells have four modes, chosen in order: dutch, prepayment, prior payments, plain. An
// empty title keeps the cell's current title, so in dutch mode cells 1 and 2 keep their earlier
// titles.
void TfrmPaymentPopup::RefreshSummary() {
  const auto set = [this](int i, const QString& title, const QString& value) {
    if (!title.isEmpty()) summaryTitles_[i]->setText(title);
    summaryValues_[i]->setText(value);
    // The dutch-pay part is a label with the amount and its currency.
    AppUIUtils::FitLabelFont(summaryValues_[i], 14, 9);
  };
  if (model_.DutchActive()) {
    set(0, LocalText(QStringLiteral("이번 결제"), QStringLiteral("This Payment")), Money(model_.AmountDue()));
    set(1, QString(), Money(model_.Paid()));
    set(2, QString(), Money(model_.Remaining()));
    set(3, LocalText(QStringLiteral("더치"), QStringLiteral("Dutch")), model_.DutchLabel());
  } else if (model_.Options().PrePayment) {
    set(0, LocalText(QStringLiteral("선결제 금액"), QStringLiteral("Prepayment Amount")), Money(model_.AmountDue()));
    set(1, QString(), Money(model_.Paid()));
    set(2, QString(), Money(model_.Remaining()));
    set(3, LocalText(QStringLiteral("거스름돈"), QStringLiteral("Change")), Money(model_.Change()));
  } else if (!model_.Options().PriorPayments.empty()) {
    set(0, LocalText(QStringLiteral("주문 금액"), QStringLiteral("Order Total")), Money(model_.OrderTotalShown()));
    set(1, LocalText(QStringLiteral("기선결제"), QStringLiteral("Previously Paid")), Money(model_.PriorSum()));
    set(2, LocalText(QStringLiteral("이번 결제"), QStringLiteral("This Payment")), Money(model_.Paid()));
    set(3, LocalText(QStringLiteral("남은 금액"), QStringLiteral("Remaining")), Money(model_.Remaining()));
  } else {
    set(0, LocalText(QStringLiteral("총 결제금액"), QStringLiteral("Total Amount")), Money(model_.AmountDue()));
    set(1, LocalText(QStringLiteral("받은 금액"), QStringLiteral("Received")), Money(model_.Paid()));
    set(2, LocalText(QStringLiteral("남은 금액"), QStringLiteral("Remaining")), Money(model_.Remaining()));
    set(3, LocalText(QStringLiteral("거스름돈"), QStringLiteral("Change")), Money(model_.Change()));
  }
}

void TfrmPaymentPopup::RefreshHistory() {
  const auto& prior = model_.Options().PriorPayments;
  const auto& tenders = model_.Tenders();
  // At least one row is kept even when empty; the empty-history label is placed below that blank
  // row.
  const int rows = std::max<int>(1, static_cast<int>(prior.size() + tenders.size()));
  historyGrid_->clearContents();
  historyGrid_->setRowCount(rows);
  int row = 0;
  const auto put = [this, &row](const QString& method, std::int64_t amount) {
    historyGrid_->setItem(row, 0, new QTableWidgetItem(method));
    auto* value = new QTableWidgetItem(Money(amount));
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    historyGrid_->setItem(row, 1, value);
    ++row;
  };
  // Prior payments come first, then this popup's tenders. A labelled prior payment reads as its
  // label, a middle dot and the method text.
  for (const TTablePriorPaymentEntry& p : prior) {
    const QString methodText = PaymentMethodText(p.PaymentMethod);
    put(AppText::IsBlank(p.Label) ? methodText : p.Label + QStringLiteral(" · ") + methodText,
        static_cast<std::int32_t>(p.Amount));
  }
  for (const TOrderPaymentEntry& t : tenders) put(PaymentMethodText(t.PaymentMethod), t.Amount);
  historyEmpty_->setVisible(prior.empty() && tenders.empty());
}

void TfrmPaymentPopup::RefreshEnabled() {
  const bool open = model_.Open();
  // Keys and both method tiles follow the model's open state.
  for (TAppTileButton* key : keypad_) key->setEnabled(open);
  cashButton_->setEnabled(open);
  cardButton_->setEnabled(open);
  const bool cash = AppText::SameText(model_.Method(), QStringLiteral("cash"));
  // Quick cash is usable only while open, in cash mode, and on tiles holding an amount.
  for (TAppTileButton* tile : quickCash_) tile->setEnabled(open && cash && tile->Tag() >= 1);
  completeConfirmButton_->setEnabled(model_.Completed());
  // A completed payment hides the action bar, and the complete area's own confirm button takes
  // over.
  if (model_.Completed()) {
    actionButton_->SetCaption(QString());
    actionButton_->setVisible(false);
    actionButton_->setEnabled(false);
    return;
  }
  actionButton_->SetCaption(LocalText(QStringLiteral("확인"), QStringLiteral("Confirm")));
  // The action tile takes the colours of the current method.
  Style(actionButton_, cash ? kCashLook : kCardLook);
  actionButton_->setVisible(true);
  actionButton_->setEnabled(model_.ActionEnabled());
}

// The same input panel and keypad serve both methods: they are reparented into the active work
// area, which is raised while the other area and the completion area are hidden.
void TfrmPaymentPopup::RefreshMethodView() {
  const bool completed = model_.Completed();
  const bool cash = AppText::SameText(model_.Method(), QStringLiteral("cash"));
  chip_->setVisible(!completed);
  if (cash) {
    chip_->SetColor(QColor(0xEF, 0xF6, 0xFF));
    chip_->SetBorderColor(QColor(0xEF, 0xF6, 0xFF));
  } else {
    chip_->SetColor(QColor(0xF3, 0xF4, 0xF6));
    chip_->SetBorderColor(QColor(0xF3, 0xF4, 0xF6));
  }
  QPalette p = chipLabel_->palette();
  p.setColor(QPalette::WindowText, cash ? kBlue : kDark);
  chipLabel_->setPalette(p);
  chipLabel_->setText(cash ? LocalText(QStringLiteral("현금"), QStringLiteral("Cash"))
                           : LocalText(QStringLiteral("카드"), QStringLiteral("Card")));
  inputPanel_->setVisible(!completed);
  if (completed) {
    cashWork_->hide();
    cardWork_->hide();
    completeWork_->show();
    completeWork_->raise();
  } else {
    QWidget* area = cash ? cashWork_ : cardWork_;
    // setParent hides a widget, so the panel is shown again here and the keys are made visible
    // below.
    inputPanel_->setParent(area);
    inputPanel_->show();
    for (TAppTileButton* key : keypad_) key->setParent(area);
    area->show();
    area->raise();
    (cash ? cardWork_ : cashWork_)->hide();
    completeWork_->hide();
  }
  for (TAppTileButton* key : keypad_) key->setVisible(!completed);
  for (TAppTileButton* tile : quickCash_) tile->setVisible(cash && !completed && tile->Tag() >= 1);
  cardHint_->setVisible(!completed && !cash);
  if (cash) {
    Style(cashButton_, kCashLook);
    // The method not in use is drawn white with coloured text.
    Style(cardButton_, {kWhite, QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), kDark, kDark});
  } else {
    Style(cashButton_, {kWhite, QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), kBlue, kBlue});
    Style(cardButton_, kCardLook);
  }
  if (!completed) actionButton_->raise();
  Layout();
  RefreshEnabled();
}

// Does nothing until completion. With prior payments it shows order total, previously paid and
// this payment. Otherwise the total shows what was paid for a prepayment and the amount due for
// the rest.
void TfrmPaymentPopup::RefreshCompletion() {
  if (!model_.Completed()) return;
  completeTitle_->setText(LocalText(QStringLiteral("결제 완료"), QStringLiteral("Payment Complete")));
  completeMessage_->setText(LocalText(QStringLiteral("결제 처리가 정상적으로 완료되었습니다"),
                                      QStringLiteral("Payment was completed successfully.")));
  completeTitles_[0]->setText(LocalText(QStringLiteral("결제 수단"), QStringLiteral("Payment Method")));
  completeValues_[0]->setText(PaymentMethodText(model_.ResultMethod()));
  if (!model_.Options().PriorPayments.empty()) {
    completeTitles_[1]->setText(LocalText(QStringLiteral("주문 금액"), QStringLiteral("Order Total")));
    completeValues_[1]->setText(Money(model_.OrderTotalShown()));
    completeTitles_[2]->setText(LocalText(QStringLiteral("기선결제"), QStringLiteral("Previously Paid")));
    completeValues_[2]->setText(Money(model_.PriorSum()));
    completeTitles_[3]->setText(LocalText(QStringLiteral("이번 결제"), QStringLiteral("This Payment")));
    completeValues_[3]->setText(Money(model_.Paid()));
  } else {
    completeTitles_[1]->setText(LocalText(QStringLiteral("총 결제 금액"), QStringLiteral("Total Amount")));
    completeValues_[1]->setText(Money(model_.Options().PrePayment ? model_.Paid() : model_.AmountDue()));
    completeTitles_[2]->setText(LocalText(QStringLiteral("받은 금액"), QStringLiteral("Received")));
    completeValues_[2]->setText(Money(model_.ReceivedTotal()));
    completeTitles_[3]->setText(LocalText(QStringLiteral("거스름돈"), QStringLiteral("Change")));
    completeValues_[3]->setText(Money(model_.Change()));
  }
  completeConfirmButton_->SetCaption(LocalText(QStringLiteral("확인"), QStringLiteral("Confirm")));
  Layout();
}

void TfrmPaymentPopup::showEvent(QShowEvent* event) {
  // Sized and centred before the base class shows the window.
  ApplyPopupSize();
  QDialog::showEvent(event);
}

void TfrmPaymentPopup::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

// Fits inside the host window with 80 px to spare, up to 900 x 650. A 1024 x 768 host keeps 900 x
// 650, an 800 x 600 host gives 720 x 520, and a host side of 80 px or less keeps that side's
// default. The popup is then centred on the host.
void TfrmPaymentPopup::ApplyPopupSize() {
  QWidget* hostForm = host_ ? host_->window() : nullptr;
  int width = 900;
  int height = 650;
  if (hostForm) {
    if (hostForm->width() > 80) width = std::min(900, hostForm->width() - 80);
    if (hostForm->height() > 80) height = std::min(650, hostForm->height() - 80);
  }
  // The screen PPI appears only in the log line, defaulting to 96 when unknown.
  const int ppi = VclCompat::ScreenPpi() > 0 ? VclCompat::ScreenPpi() : 96;
  // The size limits are cleared so that the resize below is not clamped.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(width, height);
  if (hostForm) {
    const QPoint centre = hostForm->mapToGlobal(hostForm->rect().center());
    move(centre.x() - width / 2, centre.y() - height / 2);
  }
  Layout();
  const QRect outer = frameGeometry();
  if (hostForm)
    AppLog::WriteLog(QStringLiteral("Payment.ApplyPopupSize: host=%1 screenPPI=%2 scaled=%3 targetClient=%4x%5 "
                                    "lclClient=%6x%7 lclOuter=%8x%9 winOuter=%10x%11")
                         .arg(hostForm->objectName())
                         .arg(ppi)
                         .arg(QStringLiteral("False"))
                         .arg(width)
                         .arg(height)
                         .arg(this->width())
                         .arg(this->height())
                         .arg(outer.width())
                         .arg(outer.height())
                         .arg(windowHandle() ? outer.width() : 0)
                         .arg(windowHandle() ? outer.height() : 0));
  else
    AppLog::WriteLog(QStringLiteral("Payment.ApplyPopupSize: screenPPI=%1 targetClient=%2x%3 lclClient=%4x%5 "
                                    "lclOuter=%6x%7 winOuter=%8x%9")
                         .arg(ppi)
                         .arg(width)
                         .arg(height)
                         .arg(this->width())
                         .arg(this->height())
                         .arg(outer.width())
                         .arg(outer.height())
                         .arg(windowHandle() ? outer.width() : 0)
                         .arg(windowHandle() ? outer.height() : 0));
}

void TfrmPaymentPopup::Layout() {
  // Returns early while the widgets do not exist yet.
  if (!header_) return;
  const int w = width();
  const int h = height();
  header_->setGeometry(0, 0, w, 73);
  // Centres 40 px controls in the 73 px header: (73 - 40) / 2 = 16.
  const int v = std::max(8, (73 - 40) / 2);
  title_->setGeometry(24, v, std::max(0, w - 112), 40);
  closeButton_->setGeometry(w - 64, v, 40, 40);

  const int bodyTop = 73;
  const int bodyH = std::max(0, h - bodyTop);
  // The left panel takes half the width, capped at 450: 450 at 900 wide, 360 at 720.
  const int leftW = std::min(450, w / 2);
  leftPanel_->setGeometry(0, bodyTop, leftW, bodyH);
  divider_->setGeometry(leftW, bodyTop, 1, bodyH);
  rightPanel_->setGeometry(leftW + 1, bodyTop, std::max(0, w - leftW - 1), bodyH);

  // Left: summary, payment list, method tiles.
  const int lw = leftPanel_->width();
  const int content = std::max(0, lw - 48);
  summaryPanel_->setGeometry(0, 0, lw, 100);
  // Four equal cells; at 450 wide each is 112 px, and the values are inset to 100 px.
  const int cell = lw / 4;
  for (int i = 0; i < 4; ++i) {
    summaryTitles_[i]->setGeometry(i * cell, 24, cell, 16);
    // A little in from the cell's sides, so a long figure never meets its neighbour or the edge.
    summaryValues_[i]->setGeometry(i * cell + 6, 46, cell - 12, 24);
    AppUIUtils::FitLabelFont(summaryValues_[i], 14, 9);
  }
  historyTitle_->setGeometry(24, 104, content, 24);
  bottomPanel_->setGeometry(0, bodyH - 112, lw, 112);
  const int gridTop = 134;
  // The grid fills the space between 134 px and the 112 px method bar, with an 8 px gap. At a body
  // height of 577 this gives 577 - 112 - 134 - 8 = 323.
  const int gridH = std::max(0, bodyH - 112 - gridTop - 8);
  historyGrid_->setGeometry(24, gridTop, content, gridH);
  historyGrid_->setColumnWidth(0, 190);
  historyGrid_->setColumnWidth(1, std::max(40, content - 190 - 24));
  historyEmpty_->setGeometry(24, gridTop + 36 + 32 + 8, content, 24);
  // Two method tiles with a 12 px gap: 402 px of content gives two tiles of 195.
  const int pairW = (content - 12) / 2;
  cashButton_->setGeometry(24, 24, pairW, 64);
  cardButton_->setGeometry(24 + pairW + 12, 24, pairW, 64);

  // Right: work header, work area, action bar.
  const int rw = rightPanel_->width();
  const int rh = rightPanel_->height();
  workHeader_->setGeometry(24, 0, std::max(0, rw - 48), 37);
  chip_->setGeometry(0, 3, 88, 31);
  chipLabel_->setGeometry(0, 0, 88, 31);
  actionButton_->setGeometry(0, rh - 64, rw, 64);

  const int areaTop = 37;
  // The work areas leave 64 px for the action bar. The completion area takes the full height
  // because the action bar is hidden once complete.
  const int areaH = std::max(0, rh - areaTop - 64);
  for (QWidget* area : {cashWork_, cardWork_}) area->setGeometry(0, areaTop, rw, areaH);
  completeWork_->setGeometry(0, areaTop, rw, std::max(0, rh - areaTop));

  const int c = std::max(0, rw - 48);
  QWidget* area = inputPanel_->parentWidget();
  int t = 11;
  // In card mode the hint sits above the input panel, which moves down to make room.
  if (area == cardWork_) {
    cardHint_->setGeometry(24, 3, c, 40);
    inputPanel_->setGeometry(24, 47, c, 72);
  } else {
    inputPanel_->setGeometry(24, 3, c, 72);
  }
  // The keypad starts 11 px under the input panel. A cash panel at 3 with height 72 ends at 74, so
  // the keys start at 86.
  if (!model_.Completed()) t = inputPanel_->geometry().bottom() + 1 + 11;
  const int boxW = inputPanel_->width();
  const int boxH = inputPanel_->height();
  const int ih = boxH < 28 ? 12 : boxH - 16;
  inputUnit_->setGeometry(boxW - 56, 8, 44, ih);
  inputAmount_->setGeometry(12, 8, boxW < 114 ? 40 : boxW - 74, ih);

  // Three columns with two 12 px gaps: a 449 px right panel gives c = 401 and k = 125. When too
  // narrow, the keys and tiles keep their last geometry.
  const int k = (c - 24) / 3;
  if (c >= 120 && k >= 40) {
    for (int p = 0; p < 12; ++p) {
      const int col = p % 3;
      const int row = p / 3;
      keypad_[p]->setGeometry(24 + col * (k + 12), t + row * 66, k, 56);
    }
    int visibleIndex = 0;
    for (TAppTileButton* tile : quickCash_) {
      if (tile->Tag() < 1) continue;
      const int col = visibleIndex % 3;
      const int row = visibleIndex / 3;
      // The visible quick-cash tiles pack three per row, 12 px below the four 66 px keypad rows.
      tile->setGeometry(24 + col * (k + 12), t + 4 * 66 + 12 + row * 46, k, 38);
      ++visibleIndex;
    }
  }

  // Completion area.
  completeTitle_->setGeometry(24, 32, c, 28);
  completeMessage_->setGeometry(24, 68, c, 26);
  const int tops[4] = {136, 176, 216, 256};
  for (int i = 0; i < 4; ++i) {
    completeTitles_[i]->setGeometry(24, tops[i], std::max(0, c - 160), 24);
    completeValues_[i]->setGeometry(24 + c - 160, tops[i], 160, 24);
  }
  // The confirm button sits at the bottom of the completion area, where the hidden action bar
  // would be.
  completeConfirmButton_->setGeometry(0, completeWork_->height() - 64, rw, 64);
}
