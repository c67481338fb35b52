#pragma once

#include "ui/kit/vcl_compat.h"

#include <QColor>
#include <QWidget>

// A rounded container with a one-pixel outline: cards and groups on many screens.
// Children are placed on it like on any panel. Shadow draws nothing: it only
// lifts the panel's bottom edge and leaves a strip of the parent's colour.
class TAppRoundPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TAppRoundPanel(QWidget* owner = nullptr);

  QColor Color() const { return color_; }
  void SetColor(const QColor& colour);
  Outline BorderColor() const { return borderColor_; }
  void SetBorderColor(const Outline& colour);
  void SetBorderColor(const QColor& colour) { SetBorderColor(Outline(colour)); }
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  int CornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(int radius);
  bool Shadow() const { return shadow_; }
  void SetShadow(bool shadow);
  QColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(const QColor& colour) { shadowColor_ = colour; }
  int ShadowOffset() const { return shadowOffset_; }
  void SetShadowOffset(int offset);
  int ShadowAlpha() const { return shadowAlpha_; }
  void SetShadowAlpha(int alpha) { shadowAlpha_ = std::clamp(alpha, 0, 255); }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  int Scale(int value) const;
  void SetPpiForTesting(int ppi);

 Q_SIGNALS:
  void OnClick(QWidget* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor ParentColor() const;

  QColor color_{0xFF, 0xFF, 0xFF};
  Outline borderColor_{QColor(0xE5, 0xE7, 0xEB)};
  int borderWidth_ = 1;
  int cornerRadius_ = 18;
  bool shadow_ = false;
  QColor shadowColor_{0, 0, 0};
  int shadowOffset_ = 4;
  int shadowAlpha_ = 18;
  int tag_ = 0;
  int ppiOverride_ = 0;
  bool pressed_ = false;
};
