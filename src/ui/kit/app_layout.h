#pragma once

#include <QColor>
#include <QRect>
#include <Qt>

#include <vector>

class QLabel;
class QObject;
class QWidget;

// Placement of controls built in code. Screens give pixel positions at 96 dpi; a
// control can be docked to a side of its parent (align) with border spacing, or
// anchored to some of its parent's edges so that it follows them when the parent
// is resized. Qt has neither, so the parent gets a small watcher that re-applies
// them on every resize.
namespace AppGeometry {

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using Anchors = unsigned;
inline constexpr Anchors kAllAnchors = akLeft | akTop | akRight | akBottom;

enum class Align { None, Top, Bottom, Left, Right, Client };

struct Spacing {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// Makes `control` a child of `parent` (shown again when it was shown).
void SetParent(QWidget* control, QWidget* parent);
void SetAlign(QWidget* control, Align align);
Align GetAlign(const QWidget* control);
void SetSpacing(QWidget* control, const Spacing& spacing);
Spacing GetSpacing(const QWidget* control);
void SetAnchors(QWidget* control, Anchors anchors);
Anchors GetAnchors(const QWidget* control);
// Sets the bounds and remembers them as the place the anchors keep.
void SetBounds(QWidget* control, int left, int top, int width, int height);
// Lays the docked and anchored children of `parent` out again.
void Realign(QWidget* parent);

}  // namespace AppGeometry

// Settings-like panels: 24-pixel margins left and right.
class TAppPanelContentLayout {
 public:
  static int ContentWidth(const QWidget* parent);
  static void PlaceControl(QWidget* control, QWidget* parent, int top, int height, AppGeometry::Anchors anchors);
  static void PlaceBottomBar(QWidget* control, QWidget* parent, int height);
  static void PlacePair(QWidget* first, QWidget* second, QWidget* parent, int height);
  static void PlaceLabelAndValue(QWidget* label, QWidget* value, QWidget* parent, int top);
  static void PlaceWithAnchors(QWidget* control, QWidget* parent, int left, int top, int width, int height,
                               AppGeometry::Anchors anchors);
  static void PlaceFullWidth(QWidget* control, QWidget* parent, int top, int height);
  static void PlaceFill(QWidget* control, QWidget* parent, int height);
  // A plain panel in `colour` anchored on all four sides; created into `panel`
  // when that is empty, re-parented to `parent` on every call.
  static QWidget* EnsureFillPanel(QObject* owner, QWidget*& panel, QWidget* parent, const QColor& colour);
  // The same, aligned to the top with the given height.
  static QWidget* EnsureTopPanel(QObject* owner, QWidget*& panel, QWidget* parent, int height, const QColor& colour);
};

class TAppAlignSpacing {
 public:
  static void SetSpacing(QWidget* control, int left, int top, int right, int bottom);
  static void DockTop(QWidget* control, int height, int left, int top, int right, int bottom);
  static void DockTopRect(QWidget* control, int height, const QRect& spacing);
  static void ResetAlign(QWidget* control);
};

// One row of controls placed from the right edge, the rest of the row to a filler.
class TAppFlexLayout {
 public:
  static int RowWidth(const std::vector<QWidget*>& controls, int padding, int gap, int extraGapIndex, int extraGap);
  static void PlaceRightToLeft(QWidget* parent, const std::vector<QWidget*>& controls, int height, int rightPadding,
                               int gap, int top, int extraGapIndex, int extraGap);
  static void LayoutRowWithFiller(QWidget* parent, QWidget* filler, const std::vector<QWidget*>& controls,
                                  int leftPadding, int fillerGap, int height, int rightPadding, int gap, int top,
                                  int extraGapIndex, int extraGap);
  static void PlaceAt(QWidget* control, QWidget* parent, int left, int top, int width, int height);
};

// A plain panel in one colour, the way the screens' containers look.
void SetPanelColor(QWidget* panel, const QColor& colour);

// The screens' plain building blocks, made in one call.
namespace AppWidgets {
// A new panel in one colour.
QWidget* MakePanel(QWidget* parent, const QColor& colour);
// A label in the UI font that shows its text as plain text (never as markup) in
// the given colour, without a background of its own.
QLabel* MakeLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
}  // namespace AppWidgets

// Folders: the selection dialog of the catalog import and export, and opening a
// folder in the desktop's file browser.
class AppFolderUtils {
 public:
  static bool SelectFolder(QWidget* owner, const QString& caption, const QString& startFolder, QString& folder);
  static void OpenFolderOf(const QString& folder);
};
