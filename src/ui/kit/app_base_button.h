#pragma once

#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class TAppImageList;

// The owner-drawn push button of the whole user interface: an anti-aliased rounded
// body with a one-pixel outline, an optional soft shadow, a fill that follows the
// pointer (idle, hovered, pressed), an optional icon from an image list and a
// one-line caption. Sizes are given at 96 dpi and scaled to the screen.
//
// OnClick is raised after the mouse handling has ended (queued on the button
// itself), so a handler may hide, move or delete controls (deleteLater), or open a
// modal dialog, without disturbing the release that caused it. A button deleted
// before the queued click arrives gets nothing.
class TAppBaseButton : public QWidget {
  Q_OBJECT
 public:
  explicit TAppBaseButton(QWidget* owner = nullptr);
  ~TAppBaseButton() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TAppImageList* Images() const { return images_; }
  void SetImages(TAppImageList* images);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

  // `BaseColor` and `Color` are one value: the fill when idle and when disabled.
  QColor BaseColor() const { return baseColor_; }
  void SetBaseColor(const QColor& colour);
  QColor Color() const { return baseColor_; }
  void SetColor(const QColor& colour) { SetBaseColor(colour); }
  QColor HoverColor() const { return hoverColor_; }
  void SetHoverColor(const QColor& colour);
  QColor PressedColor() const { return pressedColor_; }
  void SetPressedColor(const QColor& colour);
  Outline BorderColor() const { return borderColor_; }
  void SetBorderColor(const Outline& colour);
  void SetBorderColor(const QColor& colour) { SetBorderColor(Outline(colour)); }
  QColor TextColor() const { return textColor_; }
  void SetTextColor(const QColor& colour);
  int CornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(int radius);
  int IconSpacing() const { return iconSpacing_; }
  void SetIconSpacing(int spacing);
  int ImageOffsetX() const { return imageOffsetX_; }
  void SetImageOffsetX(int offset);
  int ImageOffsetY() const { return imageOffsetY_; }
  void SetImageOffsetY(int offset);
  bool Shadow() const { return shadow_; }
  void SetShadow(bool shadow);
  QColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(const QColor& colour);
  int ShadowOffset() const { return shadowOffset_; }
  void SetShadowOffset(int offset);
  int ShadowAlpha() const { return shadowAlpha_; }
  void SetShadowAlpha(int alpha);  // 0..255
  bool FireClickOnPress() const { return fireClickOnPress_; }
  void SetFireClickOnPress(bool value) { fireClickOnPress_ = value; }
  // Index of a repeated control in its row; shared click handlers read it.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  bool Hover() const { return hover_; }
  bool Pressed() const { return pressed_; }

  // v at 96 dpi in this button's dots per inch (rounded).
  int Scale(int value) const;
  int CurrentPPI() const { return ppi_ > 0 ? ppi_ : 96; }
  // Tests draw at other densities; 0 goes back to the screen's.
  void SetPpiForTesting(int ppi);

  // Clears hover and pressed, ends any mouse grab and repaints; the main window
  // calls it on its header tabs after a navigation click.
  void ResetInteractionState();

  // True when the image list holds `ImageIndex`.
  bool HasValidImage() const;

  // The texts the last painting had to cut short, one a line: a button without a
  // tooltip of its own shows them as its tooltip, so a caption too long for its
  // place in some language can still be read in full.
  QString CutTextTip() const { return cutTexts_.join(QLatin1Char('\n')); }

 Q_SIGNALS:
  void OnClick(QWidget* sender);

 protected:
  virtual QColor GetFillColor() const;
  virtual void PaintBackground(QPainter& painter);
  virtual void PaintContent(QPainter& painter);
  virtual void DrawImageAndText(QPainter& painter, const QRect& rect);
  virtual QColor GetTextColor() const;
  // Draws `text` on one line in `rect`, ending in "..." where it does not fit;
  // such a text is kept for the tooltip.
  void DrawFittedText(QPainter& painter, const QString& text, const QRect& rect, unsigned flags);
  // For a button that fits its text its own way: `text` was shown cut short.
  void NoteCutText(const QString& text) { cutTexts_ << text; }
  // The colour the parent paints its background with.
  QColor ParentColor() const;
  int EffectiveRadius() const;

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

  template <typename T>
  void SetAndRepaint(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }

 private Q_SLOTS:
  void HandleDeferredClick();

 private:
  void UpdateCurrentPPI();

  QString caption_;
  QStringList cutTexts_;
  QPointer<TAppImageList> images_;
  int imageIndex_ = -1;
  QColor baseColor_{0xFF, 0xFF, 0xFF};
  QColor hoverColor_{0xFF, 0xFF, 0xFF};
  QColor pressedColor_{0xFF, 0xFF, 0xFF};
  Outline borderColor_{QColor(0xC0, 0xC0, 0xC0)};
  QColor textColor_{0, 0, 0};
  int cornerRadius_ = 12;
  int iconSpacing_ = 10;
  int imageOffsetX_ = 0;
  int imageOffsetY_ = 0;
  bool shadow_ = false;
  QColor shadowColor_{0, 0, 0};
  int shadowOffset_ = 2;
  int shadowAlpha_ = 30;
  bool fireClickOnPress_ = false;
  int tag_ = 0;
  bool hover_ = false;
  bool pressed_ = false;
  int ppi_ = 96;
  int ppiOverride_ = 0;
};
