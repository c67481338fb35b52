/*
 * Declares the sidebar entry on TAppBaseButton. State setters, except SetNormalColor, go through
 * SetAndRepaint, and the three protected overrides read the fields below when painting.
 */
#pragma once

#include "ui/kit/app_base_button.h"

// An entry of the sidebar menu: icon, bold title, a smaller description line and
// an accent bar on the left while Active.
class TAppSidebarItem : public TAppBaseButton {
  Q_OBJECT
 public:
  explicit TAppSidebarItem(QWidget* owner = nullptr);

  bool Active() const { return active_; }
  void SetActive(bool active) { SetAndRepaint(active_, active); }
  QColor AccentColor() const { return accentColor_; }
  void SetAccentColor(const QColor& colour) { SetAndRepaint(accentColor_, colour); }
  QColor ActiveColor() const { return activeColor_; }
  void SetActiveColor(const QColor& colour) { SetAndRepaint(activeColor_, colour); }
  QColor ActiveTextColor() const { return activeTextColor_; }
  void SetActiveTextColor(const QColor& colour) { SetAndRepaint(activeTextColor_, colour); }
  QString Description() const { return description_; }
  void SetDescription(const QString& text) { SetAndRepaint(description_, text); }
  QColor DescriptionColor() const { return descriptionColor_; }
  void SetDescriptionColor(const QColor& colour) { SetAndRepaint(descriptionColor_, colour); }
  QColor NormalColor() const { return normalColor_; }
  void SetNormalColor(const QColor& colour);
  QColor HoverFillColor() const { return hoverFillColor_; }
  void SetHoverFillColor(const QColor& colour) { SetAndRepaint(hoverFillColor_, colour); }

 protected:
  QColor GetFillColor() const override;
  void PaintBackground(QPainter& painter) override;
  void PaintContent(QPainter& painter) override;

 private:
  // While true, the fill, the title pen and the accent bar all change.
  bool active_ = false;
  QColor accentColor_{0x3B, 0x82, 0xF6};
  // The fill while active; it wins over the hover fill.
  QColor activeColor_{0xEF, 0xF6, 0xFF};
  QColor activeTextColor_{0x3B, 0x82, 0xF6};
  // When empty, only the title is drawn, at its lower position.
  QString description_;
  // The description pen while enabled; a disabled entry uses a fixed grey instead.
  QColor descriptionColor_{0x6B, 0x72, 0x80};
  // The idle fill; SetNormalColor also copies it into the base colour.
  QColor normalColor_{0xFF, 0xFF, 0xFF};
  QColor hoverFillColor_{0xF3, 0xF4, 0xF6};
};
