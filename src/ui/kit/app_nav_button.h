/*
 * Declares the header tab button on top of TAppBaseButton. Each state setter except SetNormalColor
 * goes through SetAndRepaint. The three protected overrides take over the fill colour, the
 * background and the content painting, and they read the fields below.
 */
#pragma once

#include "ui/kit/app_base_button.h"

// A flat header tab of the main window: no rounded body, an underline bar under
// the active tab, the caption blue and bold while active.
class TAppNavButton : public TAppBaseButton {
  Q_OBJECT
 public:
  explicit TAppNavButton(QWidget* owner = nullptr);

  bool Active() const { return active_; }
  void SetActive(bool active) { SetAndRepaint(active_, active); }
  QColor UnderlineColor() const { return underlineColor_; }
  void SetUnderlineColor(const QColor& colour) { SetAndRepaint(underlineColor_, colour); }
  QColor ActiveColor() const { return activeColor_; }
  void SetActiveColor(const QColor& colour) { SetAndRepaint(activeColor_, colour); }
  QColor NormalColor() const { return normalColor_; }
  // Defined out of line, unlike the other colour setters.
  void SetNormalColor(const QColor& colour);
  QColor HoverFillColor() const { return hoverFillColor_; }
  void SetHoverFillColor(const QColor& colour) { SetAndRepaint(hoverFillColor_, colour); }
  int UnderlineHeight() const { return underlineHeight_; }
  void SetUnderlineHeight(int height) { SetAndRepaint(underlineHeight_, height); }

 protected:
  QColor GetFillColor() const override;
  void PaintBackground(QPainter& painter) override;
  void PaintContent(QPainter& painter) override;

 private:
  bool active_ = false;
  QColor underlineColor_{0x3B, 0x82, 0xF6};
  // activeColor_ and normalColor_ both start white; they differ only once a setter changes one of
  // them.
  QColor activeColor_{0xFF, 0xFF, 0xFF};
  QColor normalColor_{0xFF, 0xFF, 0xFF};
  QColor hoverFillColor_{0xF3, 0xF4, 0xF6};
  int underlineHeight_ = 3;
};
