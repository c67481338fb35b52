#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;
class QWidget;

// The thin layer between the screens and the desktop: rounded rectangles, paths,
// files, the message dialogs and the window a control sits in. On this platform
// each routine is a few lines over Qt; none of them raises.

// An outline colour, or none. Explicit, so a fill and an outline cannot be swapped
// at a call site without the compiler noticing.
class Outline {
 public:
  static Outline None() { return Outline(); }
  explicit Outline(const QColor& color) : color_(color) {}
  bool IsNone() const { return !color_.has_value(); }
  QColor Color() const { return color_.value_or(QColor()); }
  bool operator==(const Outline& o) const { return color_ == o.color_; }
  bool operator!=(const Outline& o) const { return !(*this == o); }

 private:
  Outline() = default;
  std::optional<QColor> color_;
};

namespace VclCompat {

// a × b ÷ c with a 64-bit product, rounded half away from zero; −1 when c is 0 or
// the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// Filled rounded rectangle on the plain canvas (no anti-aliasing). Nothing for an
// empty rectangle. Corner size: the radius, at most half the shorter side, at
// least 1.
void DrawRoundRect(QPainter& p, const QRect& r, int radius, const QColor& fill, const Outline& border);
int RoundRectCornerSize(const QRect& r, int radius);

// Joins a folder and a relative path: "\" becomes "/", one leading delimiter of
// the relative path is dropped, the folder is made absolute and clean.
QString PathCombine(const QString& folder, const QString& relative);
bool FileExists(const QString& path);
// The whole file as UTF-8 text; throws AppError when it cannot be read.
QString ReadAllText(const QString& path);
bool DeleteFile(const QString& path);

// The top-level window that holds the control, or nullptr.
QWidget* GetParentForm(QWidget* control);
// Dots per inch of the screen (96 when there is none).
int ScreenPpi();

// The message dialog with a type and buttons (MsgDlg values); returns MsgResult.
int MessageDlg(const QString& text, int dialogType, int buttons, int helpContext = 0);
// The plain message box with one OK button.
void ShowMessage(const QString& text);

}  // namespace VclCompat
