/*
 * Builds, styles and places the header bar of full-window screens, and places their content
 * beneath it. CreateHeaderBar makes the widgets and then runs StyleHeaderBar and LayoutHeaderBar.
 * On each resize a screen calls LayoutScreenFrame, or LayoutHeaderBar directly. Each of these
 * calls sets the bar's height back to 52.
 */
#include "ui/kit/popup_layout.h"

#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/ui_assets.h"

#include <QLabel>

#include <algorithm>

namespace PopupLayout {

void CreateHeaderBar(QObject* owner, QWidget* parentPanel, const QString& title, std::function<void()> onBack,
                     QLabel*& titleLabel, TAppTileButton*& backTile, QWidget*& bar) {
  // With no panel, the bar goes into the owner if the owner is a widget; otherwise it has no
  // parent and becomes its own window.
  bar = new QWidget(parentPanel ? parentPanel : qobject_cast<QWidget*>(owner));
  bar->resize(bar->width(), 52);
  AppGeometry::SetAlign(bar, AppGeometry::Align::Top);
  backTile = new TAppTileButton(bar);
  // The lambda keeps its own copy of onBack and is tied to the tile, so the connection ends when
  // the tile is destroyed. With no onBack the tile does nothing on click.
  if (onBack) QObject::connect(backTile, &TAppBaseButton::OnClick, backTile, [onBack](QWidget*) { onBack(); });
  titleLabel = new QLabel(title, bar);
  StyleHeaderBar(bar, backTile, titleLabel);
  LayoutHeaderBar(bar, backTile, titleLabel, {});
}

void StyleHeaderBar(QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel) {
  // Does nothing unless all three widgets exist; LayoutHeaderBar guards the same way.
  if (!bar || !backTile || !titleLabel) return;
  bar->resize(bar->width(), 52);
  SetPanelColor(bar, QColor(0xF8FAFC));
  backTile->setCursor(Qt::PointingHandCursor);
  backTile->SetBaseColor(QColor(0xF8FAFC));
  backTile->SetHoverColor(QColor(0xF3F4F6));
  backTile->SetPressedColor(QColor(0xE5E7EB));
  backTile->SetBorderColor(QColor(0xF8FAFC));
  backTile->SetTextColor(QColor(0x1F2937));
  backTile->SetCornerRadius(10);
  backTile->SetImages(dmUiAssets::UiAssets()->DarkIcons);
  backTile->SetImageIndex(8);  // back arrow
  backTile->SetCenterText(true);
  backTile->SetIconSpacing(0);
  titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleLabel->setFont(AppFonts::UiFont(14, true));
  QPalette palette = titleLabel->palette();
  palette.setColor(QPalette::WindowText, QColor(0x1F2937));
  titleLabel->setPalette(palette);
  titleLabel->setTextFormat(Qt::PlainText);
}

void LayoutHeaderBar(QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel,
                     const std::vector<QWidget*>& rightControls) {
  if (!bar || !backTile || !titleLabel) return;
  bar->resize(bar->width(), 52);
  AppGeometry::SetBounds(backTile, 24, 6, 40, 40);
  // Controls are placed starting from the last in the list. The last one ends 24 pixels from the
  // right edge, and each earlier one sits 8 pixels to its left.
  int x = bar->width() - 24;
  for (auto it = rightControls.rbegin(); it != rightControls.rend(); ++it) {
    QWidget* control = *it;
    if (!control) continue;
    // Only a control that was explicitly hidden is skipped; one never shown or hidden still takes
    // room.
    const bool hidden = control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden();
    if (hidden) continue;
    AppGeometry::SetParent(control, bar);
    AppGeometry::SetAlign(control, AppGeometry::Align::None);
    const int w = control->width();
    AppGeometry::SetBounds(control, x - w, 8, w, 36);
    AppGeometry::SetAnchors(control, AppGeometry::akTop | AppGeometry::akRight);
    x = x - w - 8;
  }
  // The title starts after the 24-pixel margin, the 40-pixel tile and a 12-pixel gap, and ends 12
  // pixels before the leftmost control. In an 800-pixel bar with one 100-pixel control, x ends at
  // 568 and the title is 480 wide.
  AppGeometry::SetBounds(titleLabel, 76, 0, std::max(0, x - 12 - 76), 52);
}

int HeaderBottom(const QWidget* bar) {
  // A missing or explicitly hidden bar leaves just the 12-pixel gap.
  if (bar && !(bar->testAttribute(Qt::WA_WState_ExplicitShowHide) && bar->isHidden())) return bar->height() + 12;
  return 12;
}

void LayoutScreenFrame(QWidget* screen, QWidget* root, QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel,
                       const std::vector<QWidget*>& rightControls, QWidget* content) {
  // The root is sized first, because the bar and content widths are read from it.
  root->setGeometry(screen->rect());
  bar->setGeometry(0, 0, root->width(), 52);
  LayoutHeaderBar(bar, backTile, titleLabel, rightControls);
  const int top = HeaderBottom(bar);
  content->setGeometry(24, top, std::max(0, root->width() - 48), std::max(0, root->height() - top - 24));
}

}  // namespace PopupLayout
