#pragma once

#include "printing/printer_types.h"

#include <QWidget>

class QLabel;
class TAppBaseButton;
class TAppRoundPanel;

// A small card that sums up how one printer is reached (a type chip, one or two
// detail lines, an action button) and reports a click anywhere on it.
class TfraPrinterConnectionCard : public QWidget {
  Q_OBJECT
 public:
  explicit TfraPrinterConnectionCard(QWidget* owner = nullptr);
  void UpdateCard(const TPrinterConnectionConfig& config);
  // The card's height at `width`: 96, or 88 without a second line; more when the
  // second line needs more than one line of text.
  int HeightForWidth(int width) const;

  QString ChipText() const;
  QString Line1Text() const;
  QString Line2Text() const;
  bool Line2Visible() const;
  TAppBaseButton* ActionButton() const { return btnAction_; }

 Q_SIGNALS:
  void OnConfigureClick(QWidget* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutCard();

  TAppRoundPanel* pnlCard_ = nullptr;
  QWidget* pnlHeader_ = nullptr;
  TAppRoundPanel* pnlChip_ = nullptr;
  QLabel* lblChip_ = nullptr;
  TAppBaseButton* btnAction_ = nullptr;
  QLabel* lblDetailLine1_ = nullptr;
  QLabel* lblDetailLine2_ = nullptr;
  bool line2Visible_ = true;
  bool layingOut_ = false;
};
