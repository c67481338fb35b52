#pragma once

#include "domain/discount_types.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class TAppTileButton;

// Sets a discount: the manual discount of one cart line or the discount of the
// whole order (the caller decides which and applies the result). Kind none, a
// fixed amount or a whole percent, four presets, a value and a reason.
class TfrmDiscountEditDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDiscountEditDialog(QWidget* owner);

  // True when the cashier applied a valid discount (kind, value and reason
  // replaced); false when cancelled, with the three as they were.
  bool Execute(const QString& title, std::int32_t baseAmount, QString& reason, std::int32_t& value,
               TDiscountKind& kind);

  TDiscountKind SelectedKind() const { return static_cast<TDiscountKind>(kind_); }
  QLabel* BaseInfo() const { return baseInfo_; }
  QLineEdit* ValueEdit() const { return value_; }
  QLineEdit* ReasonEdit() const { return reason_; }
  TAppTileButton* PresetButton(int i) const { return presets_[i]; }
  TAppTileButton* KindButton(int i) const { return kinds_[i]; }
  TAppTileButton* OkButton() const { return ok_; }
  TAppTileButton* CancelButton() const { return cancel_; }

 private:
  void Prepare(const QString& title, std::int32_t baseAmount, const QString& reason, std::int32_t value,
               TDiscountKind kind);
  void SelectKind(int kind);
  void HandlePreset(int index);
  void HandleOk();

  int kind_ = 0;
  std::int32_t baseAmount_ = 0;
  QLabel* baseInfo_ = nullptr;
  QLabel* presetTitle_ = nullptr;
  QLabel* kindTitle_ = nullptr;
  QLabel* valueTitle_ = nullptr;
  QLabel* reasonTitle_ = nullptr;
  QLineEdit* value_ = nullptr;
  QLineEdit* reason_ = nullptr;
  std::array<TAppTileButton*, 4> presets_{};
  std::array<TAppTileButton*, 3> kinds_{};
  TAppTileButton* ok_ = nullptr;
  TAppTileButton* cancel_ = nullptr;
};
