#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QFontMetrics;
class QLabel;
class QPainter;
class QWidget;

// The UI font. Screens ask for "Segoe UI", which this platform does not have: a
// substitution maps it (and its symbol variant) to Noto Sans CJK KR, so Korean
// captions render and layouts keep the sizes they were drawn for at 96 dpi.
namespace AppFonts {
inline constexpr const char* kUiFamily = "Segoe UI";
inline constexpr const char* kSymbolFamily = "Segoe UI Symbol";
// Installs the substitutions once; every kit control calls it, so does main().
void EnsureInstalled();
// "Segoe UI" at the given point size.
QFont UiFont(int pointSize, bool bold = false);
}  // namespace AppFonts

// A list of equally sized icons addressed by index, as the kit's buttons take it.
// Entries are premultiplied ARGB images of the list's size; an icon whose file was
// missing is a transparent entry, so indexes never shift.
class TAppImageList : public QObject {
  Q_OBJECT
 public:
  explicit TAppImageList(QObject* owner = nullptr);
  ~TAppImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  void SetSize(int width, int height);
  void Clear();
  void Add(const QImage& image);
  QImage Image(int index) const;
  // Draws entry `index` at (x, y) at the list's own size; greyed when !enabled.
  void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

 private:
  int width_ = 16;
  int height_ = 16;
  std::vector<QImage> images_;
};

namespace AppUIUtils {

// A transparent 32-bit bitmap of at least 1 × 1.
QImage PrepareBitmap(int width, int height);

// The icon file "assets/icons/png/<name>.png" in the program's folder or the nearest
// ancestor that has it; the name's extension (".svg") is replaced by ".png". Empty
// when none exists.
QString FindIconFile(const QString& name);
// For tests: search upward from `folder` in place of the program's folder (empty
// text: the program's folder again).
void SetIconSearchStartForTesting(const QString& folder);

// The icon scaled (nearest neighbour) to width × height with every pixel in
// `colour` and the source's alpha, premultiplied, 16 bits per channel. Missing or
// unreadable file: a transparent image of that size.
QImage CreateTintedIcon(const QString& name, int width, int height, const QColor& colour);

void SetupImageList(TAppImageList* list, int width, int height);
void AddTintedIcon(TAppImageList* list, const QString& name, const QColor& colour);
// Shows entry `index` of the list in the label, centred and scaled to fit.
void SetImageFromList(QLabel* image, const TAppImageList* list, int index);

// DrawText flags (the values screens pass).
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// Draws `text` in `rect` with the painter's font and pen, or with DT_CALCRECT only
// measures it (one line: rect's right and bottom become left + width, top + height).
// An ampersand is always drawn as itself: captions are data (menu and table names).
void DrawTextFlags(QPainter& painter, const QString& text, QRect& rect, unsigned flags);

// `text` cut at the end with "..." so that it fits `width` (unchanged if it fits).
QString ElideEnd(const QFontMetrics& fm, const QString& text, int width);

// Gives the label's font the largest point size from `pointSize` down to
// `minPointSize` at which its one-line text fits the label's width: for a title
// or a figure whose length the language or the data decides. Run it again after
// the text or the width changes.
void FitLabelFont(QLabel* label, int pointSize, int minPointSize);

// The owner's message box (MsgFlags buttons and icon); returns MsgResult.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, int flags);
// The same with buttons of its own (`iconFlags`: a MsgFlags icon); the index of
// the pressed one, the last when the box is closed.
int ShowChoiceBox(QWidget* owner, const QString& text, const QString& caption, int iconFlags,
                  const QStringList& choices);

// Ends any mouse grab and restores the normal pointer.
void ReleaseMouseCapture();

// The colour the nearest painting ancestor fills its background with: what an
// owner-drawn control shows around its rounded corners.
QColor ParentBackgroundColor(const QWidget* control, const QColor& fallback);

}  // namespace AppUIUtils
