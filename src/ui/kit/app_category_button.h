#pragma once

#include "ui/kit/app_tile_button.h"

#include <functional>

// A selectable chip for categories, table groups and filters. When Active it fills
// with the accent colour and casts a blue shadow; its caption wraps onto two lines
// at the last character that fits (never at words: Korean has no spaces to break
// at) and shrinks its font a point at a time, down to 8 points, to fit.
class TAppCategoryButton : public TAppTileButton {
  Q_OBJECT
 public:
  explicit TAppCategoryButton(QWidget* owner = nullptr);

  bool Active() const { return active_; }
  void SetActive(bool active);
  QColor ActiveColor() const { return activeColor_; }
  void SetActiveColor(const QColor& colour) { SetAndRepaint(activeColor_, colour); }
  QColor ActiveTextColor() const { return activeTextColor_; }
  void SetActiveTextColor(const QColor& colour) { SetAndRepaint(activeTextColor_, colour); }
  QColor NormalTextColor() const { return normalTextColor_; }
  void SetNormalTextColor(const QColor& colour) { SetAndRepaint(normalTextColor_, colour); }

  // Width := the larger of minWidth and the caption's width plus twice the margin.
  void AutoFitWidth(int minWidth, int margin);

  struct TCaptionSplit {
    QString Line1;
    QString Line2;
    bool Truncated = false;
    int LineCount = 0;
  };
  // Splits `text` into at most two lines no wider than maxWidth as measured by
  // `width`; the second line ends in "..." when the text does not fit.
  static TCaptionSplit TruncateCaption(const std::function<int(const QString&)>& width, const QString& text,
                                       int maxWidth);

  // The point size and lines the chip would draw now.
  struct TCaptionFit {
    int PointSize = 0;
    TCaptionSplit Split;
  };
  TCaptionFit FitCaption() const;

 protected:
  QColor GetFillColor() const override;
  QColor GetTextColor() const override;
  void PaintContent(QPainter& painter) override;

 private:
  QRect InnerRect() const;

  bool active_ = false;
  QColor activeColor_{0x3B, 0x82, 0xF6};
  QColor activeTextColor_{0xFF, 0xFF, 0xFF};
  QColor normalTextColor_{0x1F, 0x29, 0x37};
};
