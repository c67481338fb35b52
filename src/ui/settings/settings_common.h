#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class TAppBaseButton;

// The colour roles every settings section paints its buttons in.
enum class TSettingsRole { Primary, Neutral, Outline, SoftBlue, Danger, Muted };

namespace SettingsStyle {

inline const QColor kPageBackground{0xF8, 0xFA, 0xFC};
inline const QColor kTextColor{0x1F, 0x29, 0x37};
inline const QColor kSecondaryText{0x6B, 0x72, 0x80};
inline const QColor kCardBorder{0xE5, 0xE7, 0xEB};
inline const QColor kCaptionText{0x88, 0x88, 0x88};

void ApplyRole(TAppBaseButton* button, TSettingsRole role);
void SetTextColor(QWidget* widget, const QColor& colour);
// A vertically scrolling white box filling `frame`, holding `root`.
QScrollArea* MakeScrollBox(QWidget* frame, QWidget*& root);
// Keeps the scroll box over the whole frame and the root as wide as its viewport
// and at least as high as it; returns the root's width.
int FitScrollRoot(QWidget* frame, QScrollArea* box, QWidget* root, int contentHeight);
// A label of `pointSize` in the UI font, plain text.
QLabel* MakeLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour);
QLineEdit* MakeEdit(QWidget* parent, int pointSize);
// At least `width`, and wide enough for the button's caption in any language.
int ButtonWidth(const TAppBaseButton* button, int width);
// Height of `text` word-wrapped to `width` in the label's font (at least 1).
int WrappedHeight(const QLabel* label, int width);

// Runs `action`; an exception becomes a plain message: `prefix` and its text.
// Screens call it from every handler, so no exception leaves a Qt slot.
bool RunGuarded(const QString& prefix, const std::function<void()>& action);

}  // namespace SettingsStyle

// What the settings screen asks of each of its sections: texts in the current
// language, stored values into the controls, and placement for the current size.
class TSettingsSection : public QWidget {
  Q_OBJECT
 public:
  explicit TSettingsSection(QWidget* owner = nullptr);
  virtual void ApplyLanguage() {}
  virtual void ReloadData() {}
  virtual void LayoutSection() {}
  // Edits shown but not stored yet: leaving the section asks about them.
  virtual bool HasUnsavedChanges() { return false; }
  // Stores them as the section's own Save does; false when nothing was stored
  // (a refused field or an error, already shown to the owner).
  virtual bool SaveChanges() { return true; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
