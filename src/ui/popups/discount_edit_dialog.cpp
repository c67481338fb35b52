/*
 * Lays out a modal discount editor with four preset tiles, three kind tiles (none, fixed amount,
 * percent) and value and reason boxes, and writes the chosen kind, value and reason back into the
 * caller's references. The selected kind lives in kind_ as a tile index 0..2 and is set only by
 * SelectKind, which also restyles the kind tiles and locks the value box for none. Execute refills
 * the widgets with Prepare, runs the loop through ModalRunner, and reparses the value text after
 * HandleOk has checked it for the selected kind.
 */
#include "ui/popups/discount_edit_dialog.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A quick-pick discount: Kind picks the kind tile to select, Value fills the value box, and the
// reason text in the current language fills the reason box.
struct Preset {
  TDiscountKind Kind;
  std::int32_t Value;
  const char* ReasonKo;
  const char* ReasonEn;
};

// The index order matches presets_ and the presetAt positions in the constructor: both percents
// and the first amount on the top row, the 5,000 amount alone below.
const Preset kPresets[4] = {{TDiscountKind::dkPercent, 10, "10% 할인", "10% off"},
                            {TDiscountKind::dkPercent, 20, "20% 할인", "20% off"},
                            {TDiscountKind::dkAmount, 1000, "1,000원 할인", "1,000 off"},
                            {TDiscountKind::dkAmount, 5000, "5,000원 할인", "5,000 off"}};

const QColor kDark(0x1F, 0x29, 0x37);

// Sets colours only; the constructor sets corner radius, font and cursor for each tile on its own.
void Look(TAppTileButton* b, const QColor& base, const QColor& hover, const QColor& pressed, const QColor& border,
          const QColor& text) {
  b->SetBaseColor(base);
  b->SetHoverColor(hover);
  b->SetPressedColor(pressed);
  b->SetBorderColor(border);
  b->SetTextColor(text);
}

// The unselected look, shared by the preset tiles and by the kind tiles that are not chosen.
void Idle(TAppTileButton* b) {
  Look(b, QColor(0xFA, 0xFA, 0xFA), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), QColor(0xE5, 0xE7, 0xEB), kDark);
}

// Headings are created with no text; Prepare fills them, so the texts follow the current language
// on each run.
QLabel* Heading(QWidget* parent, int x, int y, bool bold) {
  auto* l = new QLabel(parent);
  l->setGeometry(x, y, 424, 22);
  l->setFont(AppFonts::UiFont(10, bold));
  l->setStyleSheet(QStringLiteral("color:#1F2937;"));
  return l;
}

// Whole decimal digits with an optional sign, as the percent box takes them.
bool ParseWhole(const QString& text, std::int32_t& value) {
  bool ok = false;
  value = text.toInt(&ok, 10);
  return ok;
}

}  // namespace

TfrmDiscountEditDialog::TfrmDiscountEditDialog(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(472, 455);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xF8));
  setWindowTitle(QStringLiteral("할인 설정"));

  baseInfo_ = Heading(this, 24, 24, false);
  presetTitle_ = Heading(this, 24, 53, true);
  // Offsets from the preset area's corner: three tiles 144 px apart on the first row, the fourth
  // 52 px below the first.
  const QPoint presetAt[4] = {{0, 0}, {144, 0}, {288, 0}, {0, 52}};
  for (int i = 0; i < 4; ++i) {
    auto* b = new TAppTileButton(this);
    b->setGeometry(24 + presetAt[i].x(), 78 + presetAt[i].y(), 136, 44);
    b->SetTag(i);
    b->SetCenterText(false);
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(10, true));
    b->setCursor(Qt::PointingHandCursor);
    Idle(b);
    // Each lambda captures its own index, so the preset handler needs no tag lookup.
    connect(b, &TAppBaseButton::OnClick, this, [this, i] { HandlePreset(i); });
    presets_[i] = b;
  }
  kindTitle_ = Heading(this, 24, 186, true);
  // The kind tile index is the value kept in kind_: 0 none, 1 fixed amount, 2 percent. Prepare
  // maps TDiscountKind to these indexes, and SelectedKind casts the index straight back to
  // TDiscountKind.
  for (int i = 0; i < 3; ++i) {
    auto* b = new TAppTileButton(this);
    b->setGeometry(24 + i * 144, 211, 136, 44);
    b->SetTag(i);
    b->SetCenterText(false);
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(10, true));
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &TAppBaseButton::OnClick, this, [this, i] { SelectKind(i); });
    kinds_[i] = b;
  }
  valueTitle_ = Heading(this, 24, 267, true);
  // Starts at "0", so a box left untouched parses as zero.
  value_ = new QLineEdit(QStringLiteral("0"), this);
  value_->setGeometry(24, 292, 424, 30);
  reasonTitle_ = Heading(this, 24, 329, true);
  reason_ = new QLineEdit(this);
  reason_->setGeometry(24, 354, 424, 30);

  cancel_ = new TAppTileButton(this);
  cancel_->setGeometry(24, 391, 208, 40);
  Look(cancel_, QColor(0xFF, 0xFF, 0xFF), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), QColor(0xDB, 0xDB, 0xDB),
       kDark);
  ok_ = new TAppTileButton(this);
  ok_->setGeometry(240, 391, 208, 40);
  Look(ok_, QColor(0x1E, 0xAA, 0xE7), QColor(0x4D, 0x7A, 0xCB), QColor(0x84, 0x62, 0xAB), QColor(0x1E, 0xAA, 0xE7),
       QColor(0xFF, 0xFF, 0xFF));
  // Overrides the border colour that Look gave the blue Apply tile, so that tile draws with no
  // outline.
  ok_->SetBorderColor(Outline::None());
  for (TAppTileButton* b : {cancel_, ok_}) {
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(10, true));
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(cancel_, &TAppBaseButton::OnClick, this, [this] { reject(); });
  connect(ok_, &TAppBaseButton::OnClick, this, [this] { HandleOk(); });
}

// Resets every text and starting value on each call, so a dialog that is run again shows the new
// title, base amount and values, not those of the last run.
void TfrmDiscountEditDialog::Prepare(const QString& title, std::int32_t baseAmount, const QString& reason,
                                     std::int32_t value, TDiscountKind kind) {
  baseAmount_ = baseAmount;
  setWindowTitle(title);
  presetTitle_->setText(LocalText(QStringLiteral("빠른 선택"), QStringLiteral("Quick Presets")));
  kindTitle_->setText(LocalText(QStringLiteral("할인 방식"), QStringLiteral("Discount Type")));
  valueTitle_->setText(LocalText(QStringLiteral("할인 값"), QStringLiteral("Discount Value")));
  reasonTitle_->setText(LocalText(QStringLiteral("할인 사유"), QStringLiteral("Discount Reason")));
  cancel_->SetCaption(AppLocale::TextCancel());
  ok_->SetCaption(AppLocale::TextApply());
  baseInfo_->setText(LocalText(QStringLiteral("할인 적용 대상 금액: %1"), QStringLiteral("Discount base amount: %1"))
                         .arg(AppMoney::FormatMoneyAmountInt(baseAmount)));
  kinds_[0]->SetCaption(LocalText(QStringLiteral("없음"), QStringLiteral("None")));
  kinds_[1]->SetCaption(LocalText(QStringLiteral("정액 할인"), QStringLiteral("Fixed Amount")));
  kinds_[2]->SetCaption(LocalText(QStringLiteral("정률 할인"), QStringLiteral("Percentage")));
  for (int i = 0; i < 4; ++i) {
    const Preset& p = kPresets[i];
    presets_[i]->SetCaption(p.Kind == TDiscountKind::dkAmount
                                ? LocalText(QStringLiteral("%1 할인"), QStringLiteral("%1 off"))
                                      .arg(AppMoney::FormatMoneyAmountInt(p.Value))
                                : LocalText(QStringLiteral("%1% 할인"), QStringLiteral("%1% off")).arg(p.Value));
  }
  // Any kind other than amount or percent lands on the none tile.
  const int selected = kind == TDiscountKind::dkAmount ? 1 : kind == TDiscountKind::dkPercent ? 2 : 0;
  // A zero or negative starting value shows as 0. An amount goes through FormatMoneyAmountInt, so
  // TryParseMoneyInt in HandleOk can read it back; a percent is plain digits for ParseWhole.
  if (value < 1)
    value_->setText(QStringLiteral("0"));
  else if (kind == TDiscountKind::dkAmount)
    value_->setText(AppMoney::FormatMoneyAmountInt(value));
  else
    value_->setText(QString::number(value));
  reason_->setText(reason);
  // SelectKind runs last: for the none kind it overwrites the value box with 0 and disables it,
  // whatever was set above.
  SelectKind(selected);
}

void TfrmDiscountEditDialog::SelectKind(int kind) {
  // Indexes outside the three tiles are ignored and leave kind_ as it was.
  if (kind < 0 || kind > 2) return;
  kind_ = kind;
  for (int i = 0; i < 3; ++i) {
    if (i == kind)
      Look(kinds_[i], QColor(0x3B, 0x82, 0xF6), QColor(0x25, 0x78, 0xE9), QColor(0x12, 0x61, 0xD2),
           QColor(0x3B, 0x82, 0xF6), QColor(0xFF, 0xFF, 0xFF));
    else
      Idle(kinds_[i]);
  }
  // Choosing none writes 0 into the value box, so switching to none and back to a kind does not
  // bring the earlier value back.
  value_->setEnabled(kind != 0);
  if (kind == 0) value_->setText(QStringLiteral("0"));
}

// A preset sets kind, value and reason together. For example, index 3 selects the fixed-amount
// tile, writes 5000 in money format and replaces any typed reason with the 5,000-off text.
void TfrmDiscountEditDialog::HandlePreset(int index) {
  if (index < 0 || index > 3) return;
  const Preset& p = kPresets[index];
  if (p.Kind == TDiscountKind::dkAmount) {
    SelectKind(1);
    value_->setText(AppMoney::FormatMoneyAmountInt(p.Value));
  } else {
    SelectKind(2);
    value_->setText(QString::number(p.Value));
  }
  reason_->setText(LocalText(QString::fromUtf8(p.ReasonKo), QString::fromUtf8(p.ReasonEn)));
}

void TfrmDiscountEditDialog::HandleOk() {
  // Shows the warning and puts focus back on the value box; the dialog stays open because accept
  // is never reached.
  const auto refuse = [this](const QString& text) {
    AppUIUtils::ShowMessageBox(this, text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
    value_->setFocus();
  };
  const QString text = AppText::Trim(value_->text());
  std::int32_t value = 0;
  if (kind_ == 1) {
    // Fixed amount: the text must parse as money and must not be negative; no upper bound against
    // the base amount is checked here.
    if (!AppMoney::TryParseMoneyInt(text, value) || value < 0) return refuse(AppLocale::TextInvalidDiscountValue());
  } else if (kind_ == 2) {
    if (!ParseWhole(text, value) || value < 0) return refuse(AppLocale::TextInvalidDiscountValue());
    // Percent: whole numbers 0..100. "100" passes, "101" gets the percent message, and "-5" or
    // "abc" get the general one.
    if (value > 100) return refuse(AppLocale::TextInvalidPercentDiscount());
  }
  // Kind none needs no check, since SelectKind forced its value box to 0.
  accept();
}

bool TfrmDiscountEditDialog::Execute(const QString& title, std::int32_t baseAmount, QString& reason,
                                     std::int32_t& value, TDiscountKind& kind) {
  Prepare(title, baseAmount, reason, value, kind);
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  const QString text = AppText::Trim(value_->text());
  // For none, value and reason are both cleared, so the caller gets an empty discount even if a
  // reason was typed.
  kind = SelectedKind();
  if (kind_ == 0) {
    value = 0;
    reason.clear();
    return true;
  }
  std::int32_t parsed = 0;
  // The parse results are not checked because HandleOk already accepted this same trimmed text for
  // this same kind before the loop closed.
  if (kind_ == 1)
    AppMoney::TryParseMoneyInt(text, parsed);
  else
    ParseWhole(text, parsed);
  value = parsed;
  // The reason comes back trimmed; an empty reason is allowed for any kind.
  reason = AppText::Trim(reason_->text());
  return true;
}
