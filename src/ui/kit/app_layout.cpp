/*
 * Gives widgets the docking and anchoring that plain Qt lacks. Each managed control gets a
 * GeometryState child holding its dock side, spacing, anchors, and the bounds and parent size
 * recorded by Rebase. Its parent gets one Watcher that re-runs Realign when the parent resizes;
 * when other code moves a child, the watcher either records the new place (undocked) or lays the
 * parent out again (docked). Realign docks children pass by pass into a shrinking free area, then
 * shifts undocked anchored children by the parent's change in size. ApplyGuard raises g_applying
 * around the module's own setGeometry calls so the watcher ignores them.
 */
#include "ui/kit/app_layout.h"

#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QUrl>
#include <QWidget>

namespace AppGeometry {
namespace {

// What a control remembers of its placement: its dock, spacing, anchors and the
// bounds (with its parent's size at that time) that the anchors keep.
class GeometryState : public QObject {
  Q_OBJECT
 public:
  // Parented to the control, so FindState finds it as a direct child and it is deleted with the
  // control.
  explicit GeometryState(QWidget* control) : QObject(control) {}
  Align align = Align::None;
  Spacing spacing;
  Anchors anchors = akLeft | akTop;
  // base and baseParent are the bounds and parent size the anchors measure from; hasBase stays
  // false until Rebase runs.
  QRect base;
  QSize baseParent;
  bool hasBase = false;
};

// A counter rather than a flag, so nested guards (a Realign that resizes a child which is itself a
// watched parent) restore correctly.
int g_applying = 0;

struct ApplyGuard {
  ApplyGuard() { ++g_applying; }
  ~ApplyGuard() { --g_applying; }
};

GeometryState* FindState(const QWidget* control) {
  // Direct children only, so a grandchild's state is never taken for this control's.
  return control ? control->findChild<GeometryState*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void Rebase(QWidget* control, GeometryState* state) {
  state->base = control->geometry();
  // A control with no parent records an empty size, which makes ApplyAnchors do nothing for it.
  state->baseParent = control->parentWidget() ? control->parentWidget()->size() : QSize();
  state->hasBase = true;
}

// Watches a parent (re-layout on resize) and its managed children (their own moves
// and size changes made by other code become the new anchored place).
class Watcher : public QObject {
  Q_OBJECT
 public:
  // Owned by the parent, so it lives as long as the parent does, and FindState-style lookups find
  // at most one per parent.
  explicit Watcher(QWidget* parent) : QObject(parent), parent_(parent) { parent->installEventFilter(this); }

  void Watch(QWidget* child) {
    if (!watched_.contains(child)) {
      watched_.append(child);
      child->installEventFilter(this);
      // Drops the pointer when the child dies, so a later widget at the same address is not
      // wrongly treated as already watched.
      QObject::connect(child, &QObject::destroyed, this, [this, child] { watched_.removeAll(child); });
    }
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == parent_) {
      // Returns false so the parent still receives its own resize.
      if (event->type() == QEvent::Resize) Realign(parent_);
      return false;
    }
    auto* child = qobject_cast<QWidget*>(object);
    // Skips moves the module makes itself, and children that were moved to another parent while
    // this filter was still installed on them.
    if (!child || g_applying > 0 || child->parentWidget() != parent_) return false;
    GeometryState* state = FindState(child);
    if (!state) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        // An undocked child's new geometry becomes its anchored base; a docked child's change,
        // such as a new height for a Top control, reshapes the whole docked layout.
        if (state->align == Align::None)
          Rebase(child, state);
        else
          Realign(parent_);
        break;
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // Showing or hiding a docked child gives or takes back its room.
        if (state->align != Align::None) Realign(parent_);
        break;
      default: break;
    }
    return false;
  }

 private:
  QWidget* parent_;
  QList<QWidget*> watched_;
};

GeometryState* EnsureState(QWidget* control) {
  GeometryState* state = FindState(control);
  // State is created on first use. Watch ignores a child already watched, so calling this again is
  // harmless, and a re-parented control is picked up by the new parent's watcher.
  if (!state) state = new GeometryState(control);
  if (QWidget* parent = control->parentWidget()) {
    auto* watcher = parent->findChild<Watcher*>(QString(), Qt::FindDirectChildrenOnly);
    if (!watcher) watcher = new Watcher(parent);
    watcher->Watch(control);
  }
  return state;
}

void ApplyAnchors(QWidget* control, GeometryState* state) {
  QWidget* parent = control->parentWidget();
  // Without a recorded base or a known parent size there is no change to follow.
  if (!parent || !state->hasBase || state->baseParent.isEmpty()) return;
  const int dx = parent->width() - state->baseParent.width();
  const int dy = parent->height() - state->baseParent.height();
  QRect r = state->base;
  const bool left = state->anchors & akLeft, right = state->anchors & akRight;
  const bool top = state->anchors & akTop, bottom = state->anchors & akBottom;
  // Example: base (24,10) 200×30 in a 400×300 parent resized to 500×300 gives dx = 100; left+right
  // widens it to 300, right alone moves its left edge to 124, and left alone leaves it where it
  // is.
  if (left && right)
    r.setWidth(std::max(0, r.width() + dx));
  else if (right)
    r.moveLeft(r.left() + dx);
  if (top && bottom)
    r.setHeight(std::max(0, r.height() + dy));
  else if (bottom)
    r.moveTop(r.top() + dy);
  // Skips setGeometry when nothing changed, to avoid needless move and resize events.
  if (control->geometry() != r) control->setGeometry(r);
}

}  // namespace

void SetParent(QWidget* control, QWidget* parent) {
  if (!control || control->parentWidget() == parent) return;
  // Qt hides a widget when it is re-parented, so its shown state is remembered and restored.
  const bool hidden = control->isHidden();
  control->setParent(parent);
  if (!hidden) control->show();
  // Only controls already managed are re-attached; EnsureState hooks them to the new parent's
  // watcher.
  if (FindState(control)) {
    EnsureState(control);
    if (parent) Realign(parent);
  }
}

void SetAlign(QWidget* control, Align align) {
  if (!control) return;
  GeometryState* state = EnsureState(control);
  state->align = align;
  // Undocking turns the current geometry into the anchored base.
  if (align == Align::None) Rebase(control, state);
  if (control->parentWidget()) Realign(control->parentWidget());
}

Align GetAlign(const QWidget* control) {
  const GeometryState* state = FindState(control);
  return state ? state->align : Align::None;
}

void SetSpacing(QWidget* control, const Spacing& spacing) {
  if (!control) return;
  GeometryState* state = EnsureState(control);
  state->spacing = spacing;
  // Spacing affects only docked controls, so no layout is needed otherwise.
  if (control->parentWidget() && state->align != Align::None) Realign(control->parentWidget());
}

Spacing GetSpacing(const QWidget* control) {
  const GeometryState* state = FindState(control);
  return state ? state->spacing : Spacing();
}

void SetAnchors(QWidget* control, Anchors anchors) {
  if (!control) return;
  GeometryState* state = EnsureState(control);
  state->anchors = anchors;
  // Rebases so the anchors measure parent changes from this moment.
  Rebase(control, state);
}

Anchors GetAnchors(const QWidget* control) {
  const GeometryState* state = FindState(control);
  // The default matches GeometryState's own default anchors.
  return state ? state->anchors : (akLeft | akTop);
}

void SetBounds(QWidget* control, int left, int top, int width, int height) {
  if (!control) return;
  {
    // The guard keeps the watcher from reacting in the middle of the call; rebasing and re-docking
    // are done explicitly below.
    ApplyGuard guard;
    control->setGeometry(left, top, std::max(0, width), std::max(0, height));
  }
  // Unmanaged controls only get the geometry.
  if (GeometryState* state = FindState(control)) {
    Rebase(control, state);
    if (state->align != Align::None && control->parentWidget()) Realign(control->parentWidget());
  }
}

void Realign(QWidget* parent) {
  if (!parent) return;
  // The guard stops child move and resize events from re-entering Realign through the watcher.
  ApplyGuard guard;
  QRect area = parent->rect();
  QList<QWidget*> children;
  for (QObject* object : parent->children())
    if (auto* w = qobject_cast<QWidget*>(object); w && !w->isWindow()) children.append(w);

  // Top and Bottom take the full width first, Left and Right share the remaining height, and
  // Client fills what is left. Within a pass, controls go in the order of the parent's child list.
  const Align order[] = {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
  for (Align pass : order) {
    for (QWidget* child : children) {
      GeometryState* state = FindState(child);
      // Only a control hidden on purpose gives up its room; a new child of a shown
      // parent is hidden by Qt until shown, and still takes its place.
      const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
      if (!state || state->align != pass || hidden) continue;
      const Spacing& s = state->spacing;
      QRect r;
      switch (pass) {
        case Align::Top:
          // Example: area 400×300, spacing 8/4/8/4, child height 40 gives r = (8,4) 384×40, and
          // the area's top becomes 48.
          r = QRect(area.left() + s.Left, area.top() + s.Top, area.width() - s.Left - s.Right, child->height());
          area.setTop(area.top() + s.Top + r.height() + s.Bottom);
          break;
        case Align::Bottom:
          // QRect's bottom() is inclusive, hence the +1 and -1 here and on the right side.
          r = QRect(area.left() + s.Left, area.bottom() + 1 - s.Bottom - child->height(),
                    area.width() - s.Left - s.Right, child->height());
          area.setBottom(r.top() - s.Top - 1);
          break;
        case Align::Left:
          r = QRect(area.left() + s.Left, area.top() + s.Top, child->width(), area.height() - s.Top - s.Bottom);
          area.setLeft(area.left() + s.Left + r.width() + s.Right);
          break;
        case Align::Right:
          r = QRect(area.right() + 1 - s.Right - child->width(), area.top() + s.Top, child->width(),
                    area.height() - s.Top - s.Bottom);
          area.setRight(r.left() - s.Left - 1);
          break;
        case Align::Client:
          r = QRect(area.left() + s.Left, area.top() + s.Top, area.width() - s.Left - s.Right,
                    area.height() - s.Top - s.Bottom);
          break;
        case Align::None: break;
      }
      // Spacing larger than the remaining area would make negative sizes; they are clamped to
      // zero.
      r.setWidth(std::max(0, r.width()));
      r.setHeight(std::max(0, r.height()));
      if (child->geometry() != r) child->setGeometry(r);
    }
  }
  for (QWidget* child : children) {
    GeometryState* state = FindState(child);
    // Plain left|top anchoring would only put the control back at its base, which the watcher
    // keeps current, so it is skipped.
    if (state && state->align == Align::None && state->anchors != (akLeft | akTop)) ApplyAnchors(child, state);
  }
}

}  // namespace AppGeometry

using namespace AppGeometry;

namespace {

// Order matters: undocking first stops Realign from moving the control, and anchors come last so
// SetAnchors' Rebase records the new bounds.
void PlaceNoAlign(QWidget* control, Anchors anchors, int left, int top, int width, int height) {
  SetAlign(control, Align::None);
  SetSpacing(control, Spacing());
  SetBounds(control, left, top, width, height);
  SetAnchors(control, anchors);
}

}  // namespace

int TAppPanelContentLayout::ContentWidth(const QWidget* parent) {
  if (!parent) return 0;
  // 24-pixel margins on both sides; never negative.
  return std::max(0, parent->width() - 48);
}

void TAppPanelContentLayout::PlaceControl(QWidget* control, QWidget* parent, int top, int height, Anchors anchors) {
  if (!control || !parent) return;
  AppGeometry::SetParent(control, parent);
  const bool stretch = (anchors & akLeft) && (anchors & akRight);
  // Stretches to the content width only when anchored both left and right; otherwise the control
  // keeps its current width.
  PlaceNoAlign(control, anchors, 24, top, stretch ? ContentWidth(parent) : control->width(), height);
}

void TAppPanelContentLayout::PlaceBottomBar(QWidget* control, QWidget* parent, int height) {
  if (!control || !parent) return;
  // Sits 21 px above the parent's bottom. Unlike the other helpers, it does not re-parent the
  // control.
  PlaceNoAlign(control, akLeft | akRight | akBottom, 24, parent->height() - 21 - height, ContentWidth(parent), height);
}

void TAppPanelContentLayout::PlacePair(QWidget* first, QWidget* second, QWidget* parent, int height) {
  if (!parent) return;
  // Example: parent width 400 gives content width 352 and w = (352 - 12) / 2 = 170, so the second
  // control starts at 24 + 170 + 12 = 206.
  const int w = (ContentWidth(parent) - 12) / 2;
  const int top = parent->height() - 24 - height;
  if (first) PlaceNoAlign(first, akLeft | akBottom, 24, top, w, height);
  if (second) PlaceNoAlign(second, akLeft | akBottom, 24 + w + 12, top, w, height);
}

void TAppPanelContentLayout::PlaceLabelAndValue(QWidget* label, QWidget* value, QWidget* parent, int top) {
  if (!parent) return;
  const int cw = ContentWidth(parent);
  // Example: parent width 400 gives cw 352: the label spans 24 to 204, and the value spans 216 to
  // 376, leaving the 24-pixel right margin.
  if (label) PlaceNoAlign(label, akTop | akLeft, 24, top, cw - 172, 17);
  if (value) PlaceNoAlign(value, akTop | akRight, cw - 136, top, 160, 20);
}

void TAppPanelContentLayout::PlaceWithAnchors(QWidget* control, QWidget* parent, int left, int top, int width,
                                              int height, Anchors anchors) {
  if (!control || !parent) return;
  AppGeometry::SetParent(control, parent);
  PlaceNoAlign(control, anchors, left, top, width, height);
}

void TAppPanelContentLayout::PlaceFullWidth(QWidget* control, QWidget* parent, int top, int height) {
  if (!control || !parent) return;
  AppGeometry::SetParent(control, parent);
  PlaceNoAlign(control, akTop | akLeft | akRight, 24, top, ContentWidth(parent), height);
}

void TAppPanelContentLayout::PlaceFill(QWidget* control, QWidget* parent, int height) {
  if (!control || !parent) return;
  AppGeometry::SetParent(control, parent);
  // The top is clamped to 0 when the parent is shorter than the height plus margin.
  PlaceNoAlign(control, akLeft | akRight | akBottom, 24, std::max(0, parent->height() - 24 - height),
               ContentWidth(parent), height);
}

QWidget* TAppPanelContentLayout::EnsureFillPanel(QObject* owner, QWidget*& panel, QWidget* parent,
                                                  const QColor& colour) {
  if (!panel) {
    // A non-widget owner casts to null, leaving the panel parentless until a parent is given.
    panel = new QWidget(qobject_cast<QWidget*>(owner));
    SetPanelColor(panel, colour);
    SetAlign(panel, Align::None);
    // Anchored on all sides, so the panel grows and shrinks with its parent.
    SetAnchors(panel, kAllAnchors);
  }
  if (parent) AppGeometry::SetParent(panel, parent);
  return panel;
}

QWidget* TAppPanelContentLayout::EnsureTopPanel(QObject* owner, QWidget*& panel, QWidget* parent, int height,
                                                 const QColor& colour) {
  if (!panel) {
    panel = new QWidget(qobject_cast<QWidget*>(owner));
    SetPanelColor(panel, colour);
  }
  // Top docking keeps the child's own height, so it is set before docking.
  panel->resize(panel->width(), height);
  if (parent) AppGeometry::SetParent(panel, parent);
  SetAlign(panel, Align::Top);
  return panel;
}

void TAppAlignSpacing::SetSpacing(QWidget* control, int left, int top, int right, int bottom) {
  if (!control) return;
  AppGeometry::SetSpacing(control, Spacing{left, top, right, bottom});
}

void TAppAlignSpacing::DockTop(QWidget* control, int height, int left, int top, int right, int bottom) {
  if (!control) return;
  control->resize(control->width(), height);
  AppGeometry::SetSpacing(control, Spacing{left, top, right, bottom});
  SetAlign(control, Align::Top);
}

void TAppAlignSpacing::DockTopRect(QWidget* control, int height, const QRect& spacing) {
  // The spacing values are the rectangle's left(), top(), right() and bottom() coordinates, as
  // QRect computes them.
  DockTop(control, height, spacing.left(), spacing.top(), spacing.right(), spacing.bottom());
}

void TAppAlignSpacing::ResetAlign(QWidget* control) {
  if (!control) return;
  SetAlign(control, Align::None);
  AppGeometry::SetSpacing(control, Spacing());
}

int TAppFlexLayout::RowWidth(const std::vector<QWidget*>& controls, int padding, int gap, int extraGapIndex,
                             int extraGap) {
  // Padding is counted at both ends and null entries are skipped. Example: two 80-px controls with
  // padding 12 and gap 8 give 12 + 80 + 8 + 80 + 12 = 192.
  int width = padding;
  const int last = static_cast<int>(controls.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    QWidget* control = controls[static_cast<size_t>(i)];
    if (!control) continue;
    if (extraGapIndex >= 0 && extraGapIndex == i) width += extraGap;
    width += control->width();
    if (i < last) width += gap;
  }
  return width + padding;
}

void TAppFlexLayout::PlaceRightToLeft(QWidget* parent, const std::vector<QWidget*>& controls, int height,
                                      int rightPadding, int gap, int top, int extraGapIndex, int extraGap) {
  if (!parent) return;
  int x = parent->width() - rightPadding;
  int y = top;
  // Centres the row when a height is given. Example: parent height 48 and height 32 give y =
  // max(top, 8).
  if (height > 0 && parent->height() > 0) y = std::max(top, (parent->height() - height) / 2);
  for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
    QWidget* control = controls[static_cast<size_t>(i)];
    if (!control) continue;
    if (extraGapIndex >= 0 && i == extraGapIndex) x -= extraGap;
    // The first control in the list ends up rightmost; x is decreased by the width first so that
    // it becomes the control's left edge.
    x -= control->width();
    // Cleared docking, so Realign will not move the control away from the given place.
    TAppAlignSpacing::ResetAlign(control);
    AppGeometry::SetParent(control, parent);
    SetBounds(control, x, y, control->width(), height);
    x -= gap;
  }
}

void TAppFlexLayout::LayoutRowWithFiller(QWidget* parent, QWidget* filler, const std::vector<QWidget*>& controls,
                                         int leftPadding, int fillerGap, int height, int rightPadding, int gap,
                                         int top, int extraGapIndex, int extraGap) {
  if (!parent) return;
  PlaceRightToLeft(parent, controls, height, rightPadding, gap, top, extraGapIndex, extraGap);
  // RowWidth adds rightPadding at both ends, so the free width excludes a padding on each side.
  const int freeWidth = parent->width() - RowWidth(controls, rightPadding, gap, extraGapIndex, extraGap);
  if (!filler) return;
  // The filler is at least 20 px high and is centred vertically when a row height is given.
  int h = std::max(20, parent->height() - 2 * top);
  int t = top;
  if (height > 0 && parent->height() > 0) {
    t = std::max(top, (parent->height() - h) / 2);
    h = std::min(h, parent->height() - t - top);
  }
  // The filler is at least 40 px wide, even when the controls leave less room.
  const int w = std::max(40, freeWidth - leftPadding - fillerGap);
  TAppAlignSpacing::ResetAlign(filler);
  AppGeometry::SetParent(filler, parent);
  SetBounds(filler, leftPadding, t, w, h);
}

void TAppFlexLayout::PlaceAt(QWidget* control, QWidget* parent, int left, int top, int width, int height) {
  if (!control || !parent) return;
  TAppAlignSpacing::ResetAlign(control);
  AppGeometry::SetParent(control, parent);
  SetBounds(control, left, top, std::max(0, width), std::max(0, height));
  // Anchors are set after the bounds so the base is the new place; left|right then stretches the
  // control with its parent.
  SetAnchors(control, akTop | akLeft | akRight);
}

void SetPanelColor(QWidget* panel, const QColor& colour) {
  if (!panel) return;
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
  // Without auto-fill, the Window colour in the palette is not painted.
  panel->setAutoFillBackground(true);
}

QWidget* AppWidgets::MakePanel(QWidget* parent, const QColor& colour) {
  auto* panel = new QWidget(parent);
  SetPanelColor(panel, colour);
  return panel;
}

QLabel* AppWidgets::MakeLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setFont(AppFonts::UiFont(pointSize, bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAlignment(align);
  // Plain text, so captions containing tags are shown literally.
  label->setTextFormat(Qt::PlainText);
  return label;
}

bool AppFolderUtils::SelectFolder(QWidget* owner, const QString& caption, const QString& startFolder,
                                  QString& folder) {
  folder.clear();
  // Creates a missing start folder so the dialog can open there.
  if (!startFolder.isEmpty() && !QDir(startFolder).exists()) QDir().mkpath(startFolder);
  const QString chosen = QFileDialog::getExistingDirectory(owner, caption, startFolder);
  if (chosen.isEmpty()) return false;
  folder = QDir::cleanPath(QDir(chosen).absolutePath());
  // On success the folder is absolute, cleaned and ends in '/'; on cancel it is empty and the
  // result is false.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return true;
}

void AppFolderUtils::OpenFolderOf(const QString& folder) {
  QString path = folder;
  // Drops a trailing slash except for a lone "/".
  if (path.endsWith(QLatin1Char('/')) && path.size() > 1) path.chop(1);
  if (path.isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

#include "app_layout.moc"
