#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/dutch_pay_service.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class TAppBaseButton;
class TAppTileButton;
class TTaxService;

// What the sales screen tells the panel about the table that is paying in parts.
struct TDutchPaySessionInfo {
  QString TableId;
  QString TableName;
  QString TableOrderId;
  std::int32_t GuestCount = 0;
  std::int64_t Balance = 0;
  std::int32_t PaidShareCount = 0;
  std::int32_t LastGuestCount = 0;
};

// The split-payment panel laid over the product grid while a table pays in
// parts: an amount typed on a keypad, equal shares of the balance, or chosen
// items. It quotes the next part through the dutch pay service and hands the
// request with its quote to the screen; it writes nothing itself. Its texts are
// fixed Korean whatever the interface language, but for the progress line of
// the equal shares.
class TfraDutchPaySection : public QWidget {
  Q_OBJECT
 public:
  // The panel's own numbering of the tabs; the request numbers them the other
  // way round (DutchPayMode).
  enum SplitMode : std::uint8_t { kAmountMode = 0, kEqualMode = 1, kItemMode = 2 };

  explicit TfraDutchPaySection(QWidget* owner = nullptr);
  ~TfraDutchPaySection() override;

  // The table's cart lines, kept by reference (the caller owns them and keeps
  // them alive); the rows are rebuilt from them.
  void SetItemSource(const TCartLineList* lines, const TOrderDiscountState& orderDiscount, std::int32_t cartTotal,
                     std::int32_t balance);
  void Open(const TDutchPaySessionInfo& session);
  void OpenEqualSplit(const TDutchPaySessionInfo& session);
  void OpenItemSplit(const TDutchPaySessionInfo& session);
  void RefreshSession(const TDutchPaySessionInfo& session);
  void ClosePanel();

  std::function<void(QObject* sender)> OnCloseRequest;
  std::function<void(QObject* sender, const TDutchPayRequest& request, const TDutchPayQuote& quote)> OnPayRequest;

  // For the tests and the screen.
  std::uint8_t SplitModeValue() const { return splitMode_; }
  const QString& AmountText() const { return amountText_; }
  int GuestCountValue() const { return guestCount_; }
  int ShareCountValue() const { return shareCount_; }
  const TDutchPaySessionInfo& Session() const { return session_; }
  QLabel* Subtitle() const { return lblSubtitle_; }
  TAppTileButton* AmountTab() const { return btnTabAmount_; }
  TAppTileButton* EqualTab() const { return btnTabEqual_; }
  TAppTileButton* ItemsTab() const { return btnTabItems_; }
  TAppBaseButton* CancelButton() const { return btnCancel_; }
  TAppBaseButton* ProceedButton() const { return btnProceed_; }
  TAppTileButton* FullBalanceButton() const { return btnFullBalance_; }
  TAppTileButton* KeypadButton(int tag) const { return keypad_[static_cast<std::size_t>(tag)]; }
  QWidget* AmountPanel() const { return pnlAmount_; }
  QWidget* EqualPanel() const { return pnlEqual_; }
  QWidget* ItemsPanel() const { return pnlItems_; }
  QLabel* AmountBalanceValue() const { return lblAmountValues_[0]; }
  QLabel* AmountPayValue() const { return lblAmountValues_[1]; }
  QLabel* AmountRestValue() const { return lblAmountValues_[2]; }
  QLabel* EqualBalanceValue() const { return lblEqualBalance_; }
  QLabel* ProgressLabel() const { return lblProgress_; }
  QLabel* GuestCountLabel() const { return lblGuestCount_; }
  QLabel* ShareCaption() const { return lblShareCaption_; }
  QLabel* ShareLabel() const { return lblShareCount_; }
  QLabel* PerShareValue() const { return lblPerShare_; }
  QLabel* EqualPayValue() const { return lblEqualPay_; }
  QLabel* EqualRestValue() const { return lblEqualRest_; }
  TAppTileButton* GuestMinus() const { return btnGuestMinus_; }
  TAppTileButton* GuestPlus() const { return btnGuestPlus_; }
  TAppTileButton* ShareMinus() const { return btnShareMinus_; }
  TAppTileButton* SharePlus() const { return btnSharePlus_; }
  int ItemRowCount() const { return static_cast<int>(itemRows_.size()); }
  QCheckBox* ItemCheck(int row) const { return itemRows_[static_cast<std::size_t>(row)].Check; }
  TAppTileButton* ItemMinus(int row) const { return itemRows_[static_cast<std::size_t>(row)].Minus; }
  TAppTileButton* ItemPlus(int row) const { return itemRows_[static_cast<std::size_t>(row)].Plus; }
  QLabel* ItemName(int row) const { return itemRows_[static_cast<std::size_t>(row)].Name; }
  QLabel* ItemQuantity(int row) const { return itemRows_[static_cast<std::size_t>(row)].QuantityLabel; }
  QLabel* ItemAmount(int row) const { return itemRows_[static_cast<std::size_t>(row)].Amount; }
  int ItemMaxQuantity(int row) const { return itemRows_[static_cast<std::size_t>(row)].MaxQuantity; }
  QLabel* SelectedSubtotalValue() const { return lblItemSubtotal_; }
  QLabel* DiscountShareValue() const { return lblItemDiscount_; }
  QLabel* ItemPayValue() const { return lblItemPay_; }
  QLabel* ItemRestValue() const { return lblItemRest_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ItemRow {
    QString LineId;
    std::int32_t MaxQuantity = 0;
    std::int32_t Quantity = 0;
    QCheckBox* Check = nullptr;
    QLabel* Name = nullptr;
    TAppTileButton* Minus = nullptr;
    QLabel* QuantityLabel = nullptr;
    TAppTileButton* Plus = nullptr;
    QLabel* Amount = nullptr;
  };

  void BuildLayout();
  void ArrangeLayout();
  void SelectMode(std::uint8_t mode);
  TAppTileButton* ActiveTab() const;
  void PlaceTabUnderline();
  void HandleItemTab();
  void HandleKeypad(QWidget* sender);
  void HandleFullBalance();
  std::int32_t TypedAmount() const;
  void RefreshAmountView();
  void InitEqualSplit();
  void RefreshEqualView();
  void ApplyProgressSubtitle();
  void StepGuests(int delta);
  void StepShares(int delta);
  void BuildItemRows();
  void LayoutItemRows();
  void HandleItemCheck(QWidget* sender);
  void HandleItemMinus(QWidget* sender);
  void HandleItemPlus(QWidget* sender);
  ItemRow* RowOf(QWidget* sender);
  std::vector<TDutchPayLineSelection> CollectSelections() const;
  void QuoteItems(const std::vector<TDutchPayLineSelection>& selections, TDutchPayQuote& quote);
  void RefreshItemView();
  void HandleProceed();
  void SetSubtitle(const QString& text, bool emphasised);
  void SetProceed(const QString& caption, bool enabled);

  std::unique_ptr<TTaxService> taxService_;  // prices the chosen items in the table
  TDutchPaySessionInfo session_;
  std::uint8_t splitMode_ = kAmountMode;
  QString amountText_;
  int guestCount_ = 2;
  int shareCount_ = 1;
  const TCartLineList* itemLines_ = nullptr;
  TOrderDiscountState orderDiscount_;
  std::int32_t cartTotal_ = 0;
  std::int32_t itemBalance_ = 0;
  std::vector<ItemRow> itemRows_;

  QWidget* pnlHeader_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblSubtitle_ = nullptr;
  QWidget* pnlHeaderLine_ = nullptr;
  QWidget* pnlTabs_ = nullptr;
  QWidget* pnlTabUnderline_ = nullptr;
  TAppTileButton* btnTabAmount_ = nullptr;
  TAppTileButton* btnTabEqual_ = nullptr;
  TAppTileButton* btnTabItems_ = nullptr;
  QWidget* pnlFooter_ = nullptr;
  TAppBaseButton* btnCancel_ = nullptr;
  TAppBaseButton* btnProceed_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  QWidget* pnlAmount_ = nullptr;
  QWidget* pnlEqual_ = nullptr;
  QWidget* pnlItems_ = nullptr;
  QScrollArea* sbxItems_ = nullptr;
  QWidget* sbxItemsContent_ = nullptr;
  QWidget* pnlItemSummary_ = nullptr;

  std::array<QLabel*, 3> lblAmountCaptions_{};
  std::array<QLabel*, 3> lblAmountValues_{};
  TAppTileButton* btnFullBalance_ = nullptr;
  std::array<TAppTileButton*, 12> keypad_{};

  QLabel* lblEqualBalance_ = nullptr;
  QLabel* lblProgress_ = nullptr;
  QLabel* lblGuestCount_ = nullptr;
  TAppTileButton* btnGuestMinus_ = nullptr;
  TAppTileButton* btnGuestPlus_ = nullptr;
  QLabel* lblShareCaption_ = nullptr;
  QLabel* lblShareCount_ = nullptr;
  TAppTileButton* btnShareMinus_ = nullptr;
  TAppTileButton* btnSharePlus_ = nullptr;
  QLabel* lblPerShare_ = nullptr;
  QLabel* lblEqualPay_ = nullptr;
  QLabel* lblEqualRest_ = nullptr;
  std::vector<QWidget*> equalFixed_;  // the fixed-position labels of the equal panel

  QLabel* lblItemSubtotal_ = nullptr;
  QLabel* lblItemDiscount_ = nullptr;
  QLabel* lblItemPay_ = nullptr;
  QLabel* lblItemRest_ = nullptr;
  std::array<QLabel*, 8> itemSummary_{};  // caption and value of each summary row, top to bottom
};
