/*
 * Shows one printer connection as a clickable card whose height follows its text. UpdateCard fills
 * the chip, button and detail lines from a config, records whether the second line shows, then
 * resizes and lays out; HeightForWidth and LayoutCard both depend on that record. A press anywhere
 * on the card or its button is reported through OnConfigureClick.
 */
#include "ui/settings/printer_connection_card.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/settings/settings_common.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

using AppText::SameText;
using AppText::Trim;

TfraPrinterConnectionCard::TfraPrinterConnectionCard(QWidget* owner) : QWidget(owner) {
  resize(420, 97);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  pnlCard_ = new TAppRoundPanel(this);
  pnlCard_->SetColor(QColor(0xF8FAFC));
  pnlCard_->SetBorderColor(QColor(0xE5E7EB));
  pnlCard_->SetBorderWidth(1);
  pnlCard_->SetCornerRadius(14);
  pnlHeader_ = new QWidget(pnlCard_);
  pnlChip_ = new TAppRoundPanel(pnlHeader_);
  pnlChip_->SetCornerRadius(12);
  lblChip_ = SettingsStyle::MakeLabel(pnlChip_, 9, true, QColor(0x3B82F6));
  lblChip_->setAlignment(Qt::AlignCenter);
  btnAction_ = new TAppBaseButton(pnlHeader_);
  btnAction_->SetCornerRadius(12);
  btnAction_->setFont(AppFonts::UiFont(9, true));
  lblDetailLine1_ = SettingsStyle::MakeLabel(pnlCard_, 10, true, SettingsStyle::kTextColor);
  lblDetailLine2_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kSecondaryText);
  lblDetailLine2_->setWordWrap(true);
  lblDetailLine2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A click on any part of the card configures it: the labels and the header let
  // the press through to the card.
  for (QWidget* w : {static_cast<QWidget*>(pnlHeader_), static_cast<QWidget*>(pnlChip_),
                     static_cast<QWidget*>(lblChip_), static_cast<QWidget*>(lblDetailLine1_),
                     static_cast<QWidget*>(lblDetailLine2_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Only the children that exist at this point get the hand cursor; all of them are created above.
  for (QWidget* w : findChildren<QWidget*>()) w->setCursor(Qt::PointingHandCursor);
  setCursor(Qt::PointingHandCursor);
  // The panel and the button send the same signal, carrying the card itself so a receiver can tell
  // cards apart.
  connect(pnlCard_, &TAppRoundPanel::OnClick, this, [this](QWidget*) { Q_EMIT OnConfigureClick(this); });
  connect(btnAction_, &TAppBaseButton::OnClick, this, [this](QWidget*) { Q_EMIT OnConfigureClick(this); });
  // Filled once from an empty config so the texts, height and layout are set before any caller
  // supplies a real one.
  UpdateCard(TPrinterConnectionConfig{});
}

QString TfraPrinterConnectionCard::ChipText() const { return lblChip_->text(); }
QString TfraPrinterConnectionCard::Line1Text() const { return lblDetailLine1_->text(); }
QString TfraPrinterConnectionCard::Line2Text() const { return lblDetailLine2_->text(); }
// Reports the stored flag, not isVisible(), so the answer holds even while the card or a parent is
// hidden.
bool TfraPrinterConnectionCard::Line2Visible() const { return line2Visible_; }

void TfraPrinterConnectionCard::UpdateCard(const TPrinterConnectionConfig& config) {
  const bool configured = PrinterTypes::IsConnectionConfigured(config);
  btnAction_->SetCaption(configured ? LocalText(QStringLiteral("설정 변경"), QStringLiteral("Edit Settings"))
                                    : LocalText(QStringLiteral("설정하기"), QStringLiteral("Configure")));
  SettingsStyle::ApplyRole(btnAction_, configured ? TSettingsRole::Neutral : TSettingsRole::SoftBlue);
  QString line2;
  if (configured) {
    // Only tcp and com yield a second line, so win and any other configured type show one line and
    // the shorter card.
    const QString type = Trim(config.ConnectionType);
    lblChip_->setText(PrinterTypes::ConnectionTypeDisplayName(config));
    pnlChip_->SetColor(QColor(0xEFF6FF));
    pnlChip_->SetBorderColor(QColor(0xEFF6FF));
    SettingsStyle::SetTextColor(lblChip_, QColor(0x3B82F6));
    QString label1;
    if (SameText(type, QStringLiteral("tcp")))
      label1 = LocalText(QStringLiteral("주소   "), QStringLiteral("Address   "));
    else if (SameText(type, QStringLiteral("win")))
      label1 = LocalText(QStringLiteral("프린터   "), QStringLiteral("Printer   "));
    else
      label1 = LocalText(QStringLiteral("포트   "), QStringLiteral("Port   "));
    lblDetailLine1_->setText(label1 + Trim(config.ConnectionValue1));
    SettingsStyle::SetTextColor(lblDetailLine1_, SettingsStyle::kTextColor);
    if (SameText(type, QStringLiteral("tcp")))
      line2 = LocalText(QStringLiteral("포트   "), QStringLiteral("Port   ")) + Trim(config.ConnectionValue2);
    else if (SameText(type, QStringLiteral("com")))
      line2 = LocalText(QStringLiteral("속도   "), QStringLiteral("Speed   ")) + Trim(config.ConnectionValue2) +
              QStringLiteral(" bps");
  } else {
    lblChip_->setText(LocalText(QStringLiteral("미설정"), QStringLiteral("Not Set")));
    pnlChip_->SetColor(QColor(0xF3F4F6));
    pnlChip_->SetBorderColor(QColor(0xF3F4F6));
    SettingsStyle::SetTextColor(lblChip_, SettingsStyle::kSecondaryText);
    lblDetailLine1_->setText(
        LocalText(QStringLiteral("연결이 아직 설정되지 않았습니다"), QStringLiteral("Connection has not been configured yet")));
    SettingsStyle::SetTextColor(lblDetailLine1_, SettingsStyle::kSecondaryText);
    line2 = LocalText(QStringLiteral("카드 우측 '설정하기' 버튼에서 연결 정보를 등록해 주세요"),
                      QStringLiteral("Use the Configure button on the right side of the card to register connection details"));
  }
  lblDetailLine2_->setText(line2);
  // Set before the resize below because HeightForWidth and LayoutCard both read it.
  line2Visible_ = !AppText::IsBlank(line2);
  lblDetailLine2_->setVisible(line2Visible_);
  // LayoutCard is also called directly: resize sends no event when the size stays the same, yet a
  // new chip text still needs a new chip width.
  resize(width(), HeightForWidth(width()));
  LayoutCard();
}

int TfraPrinterConnectionCard::HeightForWidth(int width) const {
  if (!line2Visible_) return 88;
  // A hint longer than the card is wrapped rather than cut off.
  const QFontMetrics fm(lblDetailLine2_->font());
  const int spacing = std::max(1, fm.lineSpacing());
  // Width minus 40 matches the 20-pixel side insets that LayoutCard gives the line.
  const int wrapped = SettingsStyle::WrappedHeight(lblDetailLine2_, std::max(1, width - 40));
  // Rounds to the nearest whole line: with a spacing of 16 and a wrapped height of 34, (34 + 8) /
  // 16 gives 2 lines, so the card is 96 + 16 = 112 high.
  const int lines = std::max(1, (wrapped + spacing / 2) / spacing);
  return 96 + (lines - 1) * spacing;
}

void TfraPrinterConnectionCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutCard();
}

void TfraPrinterConnectionCard::LayoutCard() {
  // The resize below can deliver a resizeEvent that calls back in here; the flag turns that nested
  // call into a no-op.
  if (layingOut_) return;
  layingOut_ = true;
  const int h = HeightForWidth(width());
  if (height() != h) resize(width(), h);
  pnlCard_->setGeometry(0, 0, width(), h);
  const int headerWidth = std::max(0, width() - 40);
  pnlHeader_->setGeometry(20, 12, headerWidth, 28);
  btnAction_->setGeometry(headerWidth - 108, 0, 108, 28);
  const int textWidth = QFontMetrics(lblChip_->font()).horizontalAdvance(lblChip_->text()) + 24;
  // Floored at 88 so std::clamp below always gets a lower bound no greater than its upper; on a
  // 420-wide card the chip may grow to 380 - 120 = 260.
  const int maxChip = std::max(88, headerWidth - 108 - 12);
  pnlChip_->setGeometry(0, 2, std::clamp(textWidth, 88, maxChip), 24);
  lblChip_->setGeometry(0, 0, pnlChip_->width(), 24);
  lblDetailLine1_->setGeometry(20, 12 + 28 + 8, headerWidth, 17);
  // The line's own font needs a little more than its 16 pixels; the card's
  // bottom padding takes it.
  lblDetailLine2_->setGeometry(20, 12 + 28 + 8 + 17 + 4, headerWidth, std::max(16, h - 76));
  layingOut_ = false;
}
