#pragma once

#include <vector>

#include "ui/kit/app_base_button.h"

// The general-purpose button of every dialog, popup and keypad: image and caption
// centred as a group, the caption cut with "..." when it does not fit beside the
// image. With CenterText off it lays out like the base button.
class TAppTileButton : public TAppBaseButton {
  Q_OBJECT
 public:
  explicit TAppTileButton(QWidget* owner = nullptr);

  bool CenterText() const { return centerText_; }
  void SetCenterText(bool centre) { SetAndRepaint(centerText_, centre); }

 protected:
  void PaintContent(QPainter& painter) override;
  QColor GetTextColor() const override;

 private:
  bool centerText_ = true;
};

namespace AppTileButton {
// Width the button needs for its caption in its font: the text, plus the scaled
// image and icon spacing when it shows an image, plus twice the margin; at least
// `minWidth`.
int MeasureCaptionWidth(const TAppBaseButton* button, int minWidth, int margin);
// The five colours of a button's look in one call.
void SetLook(TAppBaseButton* button, const QColor& base, const QColor& hover, const QColor& pressed,
             const Outline& border, const QColor& text);

// Widths for a row of buttons sharing `available` pixels (the gaps already taken
// off), so that a caption long in one language takes room from short ones: each
// button gets the width its caption asks (MeasureCaptionWidth with `margin`) plus
// a share of what is left in proportion to it; when the captions ask for more than
// there is, the room is shared in proportion, none narrower than `minWidth` while
// that fits, else equally. The widths add up to `available`.
std::vector<int> ShareRowWidths(const std::vector<TAppBaseButton*>& buttons, int available, int minWidth, int margin);

// The large blue tile a popup offers one choice with (320x52 is its usual size):
// 12-point bold white caption, radius 14, hand cursor.
void ApplyChoiceLook(TAppTileButton* tile);
}  // namespace AppTileButton
