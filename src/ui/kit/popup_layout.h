#pragma once

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QObject;
class QWidget;
class TAppTileButton;

// The header bar of the back-office screens and the assistant: a 52-pixel light
// strip with a back tile at the left, the screen's title next to it and optional
// controls right-aligned at the other end. Screens lay it out again on resize.
namespace PopupLayout {

// Builds bar, back tile (its click runs `onBack`) and title in `parentPanel`,
// docked to its top, styled and laid out without right-side controls.
void CreateHeaderBar(QObject* owner, QWidget* parentPanel, const QString& title, std::function<void()> onBack,
                     QLabel*& titleLabel, TAppTileButton*& backTile, QWidget*& bar);
void StyleHeaderBar(QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel);
// Places the back tile, the right-side controls (left to right in list order;
// missing or hidden ones take no room; they are moved into the bar) and the title.
void LayoutHeaderBar(QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel,
                     const std::vector<QWidget*>& rightControls);
// Where the screen's content starts below the bar.
int HeaderBottom(const QWidget* bar);
// A full-window back-office screen: `root` over the whole screen, the bar along
// its top with its controls, and `content` below it, 24 pixels from the other edges.
void LayoutScreenFrame(QWidget* screen, QWidget* root, QWidget* bar, TAppTileButton* backTile, QLabel* titleLabel,
                       const std::vector<QWidget*>& rightControls, QWidget* content);

}  // namespace PopupLayout
