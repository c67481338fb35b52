/*
 * Shared helpers for kit controls: font substitution, a fixed-size icon list, icon lookup and
 * tinting, Windows-style text drawing, message-box wrappers and small widget utilities. Icons flow
 * through FindIconFile, then CreateTintedIcon, then AddTintedIcon into a TAppImageList. The list's
 * Draw serves both buttons and SetImageFromList. DrawTextFlags converts DT_ flags into Qt
 * alignment and eliding. Both box wrappers build a TMessageRequest and hand it to
 * MessageBoxes::Current().
 */
#include "ui/kit/app_ui_utils.h"

#include "core/app_paths.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace AppFonts {

// The flag is set before the substitutions are inserted, so every later call returns at once.
void EnsureInstalled() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const QStringList substitutes{QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans KR"),
                                QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")};
  // When the requested family is missing, Qt tries the substitutes in list order.
  QFont::insertSubstitutions(QString::fromLatin1(kUiFamily), substitutes);
  // The menu glyph "☰" is not in the CJK font; DejaVu Sans has it.
  QFont::insertSubstitutions(QString::fromLatin1(kSymbolFamily),
                             QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK KR")});
}

QFont UiFont(int pointSize, bool bold) {
  EnsureInstalled();
  QFont font(QString::fromLatin1(kUiFamily));
  // A size of zero or less becomes 1, because Qt does not accept non-positive point sizes.
  font.setPointSize(pointSize > 0 ? pointSize : 1);
  font.setBold(bold);
  return font;
}

}  // namespace AppFonts

TAppImageList::TAppImageList(QObject* owner) : QObject(owner) {}
TAppImageList::~TAppImageList() = default;

// Entries already in the list keep their old size; only later Add calls scale to the new one.
// SetupImageList therefore clears the list right after setting the size.
void TAppImageList::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void TAppImageList::Clear() { images_.clear(); }

void TAppImageList::Add(const QImage& image) {
  // Each entry is stored premultiplied and stretched to the list's size without keeping its aspect
  // ratio, so every index draws the same box.
  QImage entry = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (entry.size() != QSize(width_, height_))
    entry = entry.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  images_.push_back(entry);
}

// Out of range: a null image.
QImage TAppImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return {};
  return images_[static_cast<size_t>(index)];
}

// Out of range: nothing is drawn.
void TAppImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  const QImage& image = images_[static_cast<size_t>(index)];
  if (enabled) {
    painter.drawImage(QPoint(x, y), image);
    return;
  }
  // The disabled look: the same shape, greyed and faded.
  QImage grey = image;
  for (int row = 0; row < grey.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(row));
    for (int col = 0; col < grey.width(); ++col) {
      // Alpha is halved, and grey is scaled by it so the pixel stays valid premultiplied. For
      // example, an opaque pixel becomes a = 127 and v = 77.
      const int a = qAlpha(line[col]) / 2;
      const int v = 0x9C * a / 255;
      line[col] = qRgba(v, v, v, a);
    }
  }
  painter.drawImage(QPoint(x, y), grey);
}

namespace AppUIUtils {

namespace {
QString g_iconStartForTesting;
}

QImage PrepareBitmap(int width, int height) {
  // Each side is at least 1 pixel, so a zero or negative size still yields a usable image.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// An empty folder restores the search from the program's folder.
void SetIconSearchStartForTesting(const QString& folder) { g_iconStartForTesting = folder; }

QString FindIconFile(const QString& name) {
  QString fileName = name;
  const int slash = fileName.lastIndexOf(QLatin1Char('/'));
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  // The extension is dropped only if the last dot falls after the last slash. So "menu.svg"
  // becomes "menu.png", while "dir.v2/menu" becomes "dir.v2/menu.png".
  if (dot > slash && dot >= 0) fileName.truncate(dot);
  fileName += QStringLiteral(".png");

  QString folder = QDir::cleanPath(QDir(g_iconStartForTesting.isEmpty() ? AppPaths::ProgramFolder()
                                                                        : g_iconStartForTesting)
                                       .absolutePath());
  // Walks up one folder at a time until the file is found. It stops when cdUp fails or the parent
  // path equals the current one, which is the root.
  while (!folder.isEmpty()) {
    const QString candidate = VclCompat::PathCombine(folder, QStringLiteral("assets/icons/png/") + fileName);
    if (VclCompat::FileExists(candidate)) return candidate;
    QDir dir(folder);
    if (!dir.cdUp()) break;
    const QString parent = QDir::cleanPath(dir.absolutePath());
    if (parent.compare(folder, Qt::CaseSensitive) == 0) break;
    folder = parent;
  }
  return {};
}

QImage CreateTintedIcon(const QString& name, int width, int height, const QColor& colour) {
  QImage result = PrepareBitmap(width, height);
  const QString path = FindIconFile(name);
  if (path.isEmpty()) return result;
  QImage source;
  if (!source.load(path) || source.isNull()) return result;
  // Converted to 16 bits per channel so that alpha is always read on the 0 to 65535 scale.
  source = source.convertToFormat(QImage::Format_RGBA64);

  QImage target(result.width(), result.height(), QImage::Format_RGBA64_Premultiplied);
  // Nearest-neighbour sampling. With a 64-pixel source and a 16-pixel target the ratio is 4, so
  // target column 3 reads source column 12.
  const double ratioX = static_cast<double>(source.width()) / result.width();
  const double ratioY = static_cast<double>(source.height()) / result.height();
  // Each 8-bit channel is widened by 256, so 255 becomes 65280.
  const quint32 r16 = static_cast<quint32>(colour.red()) * 256;
  const quint32 g16 = static_cast<quint32>(colour.green()) * 256;
  const quint32 b16 = static_cast<quint32>(colour.blue()) * 256;
  for (int y = 0; y < target.height(); ++y) {
    const int sy = std::min(static_cast<int>(std::trunc(y * ratioY)), source.height() - 1);
    const auto* src = reinterpret_cast<const QRgba64*>(source.constScanLine(sy));
    auto* dst = reinterpret_cast<QRgba64*>(target.scanLine(y));
    for (int x = 0; x < target.width(); ++x) {
      const int sx = std::min(static_cast<int>(std::trunc(x * ratioX)), source.width() - 1);
      const quint32 a = src[sx].alpha();
      // Premultiplies as alpha * channel / 65535. The product stays under 2^32 (65535 * 65280). At
      // half alpha (32768), red 255 gives 32640.
      dst[x] = QRgba64::fromRgba64(static_cast<quint16>(a * r16 / 65535), static_cast<quint16>(a * g16 / 65535),
                                   static_cast<quint16>(a * b16 / 65535), static_cast<quint16>(a));
    }
  }
  // The 16-bit target is returned. The transparent result only supplies the size and serves as the
  // fallback for a missing file.
  return target;
}

void SetupImageList(TAppImageList* list, int width, int height) {
  if (!list) return;
  list->SetSize(width, height);
  list->Clear();
}

void AddTintedIcon(TAppImageList* list, const QString& name, const QColor& colour) {
  if (!list) return;
  // The icon is built at the list's size, so Add does not need to rescale it.
  list->Add(CreateTintedIcon(name, list->Width(), list->Height(), colour));
}

void SetImageFromList(QLabel* image, const TAppImageList* list, int index) {
  if (!image || !list || index < 0 || index >= list->Count()) return;
  QImage bitmap = PrepareBitmap(list->Width(), list->Height());
  {
    QPainter painter(&bitmap);
    list->Draw(painter, 0, 0, index, true);
  }
  image->setAutoFillBackground(true);
  image->setAlignment(Qt::AlignCenter);
  image->setScaledContents(false);
  // A label with no size yet shows the bitmap at its own size.
  const QSize box = image->size().isEmpty() ? bitmap.size() : image->size();
  image->setPixmap(QPixmap::fromImage(bitmap).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FitLabelFont(QLabel* label, int pointSize, int minPointSize) {
  if (!label) return;
  QFont font = label->font();
  // A negative indent, which Qt uses for automatic, counts as zero.
  const int room = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(0, label->indent());
  int size = std::max(1, pointSize);
  // Tries sizes from pointSize downward and keeps the first that fits. If none fits above
  // minPointSize, the loop ends at minPointSize without testing it. Example: 20 down to 12 tests
  // 20 through 13. A pointSize at or below minPointSize is used as is, at least 1.
  for (; size > minPointSize; --size) {
    font.setPointSize(size);
    if (QFontMetrics(font).horizontalAdvance(label->text()) <= room) break;
  }
  font.setPointSize(size);
  label->setFont(font);
}

QString ElideEnd(const QFontMetrics& fm, const QString& text, int width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  QString cut = text;
  while (!cut.isEmpty()) {
    // Whole characters only: never split a surrogate pair.
    int drop = 1;
    // A trailing surrogate pair is removed as a whole.
    if (cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() && cut.at(cut.size() - 2).isHighSurrogate())
      drop = 2;
    cut.chop(drop);
    if (fm.horizontalAdvance(cut + dots) <= width) return cut + dots;
  }
  // Even when the dots alone are too wide, the dots are returned.
  return dots;
}

void DrawTextFlags(QPainter& painter, const QString& text, QRect& rect, unsigned flags) {
  const QFontMetrics fm = painter.fontMetrics();
  // Measuring leaves left and top unchanged and sets one line's width and height; nothing is
  // drawn.
  if (flags & DT_CALCRECT) {
    // QRect's right and bottom are inclusive: width() and height() are the measure.
    rect.setRight(rect.left() + fm.horizontalAdvance(text) - 1);
    rect.setBottom(rect.top() + fm.height() - 1);
    return;
  }
  int align = 0;
  // Centre wins over right. The bottom, no-prefix and edit-control flags have no effect here.
  if (flags & DT_CENTER)
    align |= Qt::AlignHCenter;
  else if (flags & DT_RIGHT)
    align |= Qt::AlignRight;
  else
    align |= Qt::AlignLeft;
  align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
  const bool singleLine = flags & DT_SINGLELINE;
  if (singleLine) align |= Qt::TextSingleLine;
  if ((flags & DT_WORDBREAK) && !singleLine) align |= Qt::TextWordWrap;
  QString shown = text;
  // Eliding is skipped when word wrap is on, since wrapped text is not cut at the end.
  if ((flags & DT_END_ELLIPSIS) && !(align & Qt::TextWordWrap)) shown = ElideEnd(fm, text, rect.width());
  painter.drawText(rect, align, shown);
}

// Box kind: the flags supply both the buttons (low nibble) and the icon.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, int flags) {
  TMessageRequest request;
  request.MessageKind = TMessageRequest::Kind::Box;
  request.Owner = owner;
  request.Text = text;
  request.Caption = caption;
  request.Buttons = flags;
  return MessageBoxes::Current().Show(request);
}

int ShowChoiceBox(QWidget* owner, const QString& text, const QString& caption, int iconFlags,
                  const QStringList& choices) {
  TMessageRequest request;
  request.MessageKind = TMessageRequest::Kind::Box;
  request.Owner = owner;
  request.Text = text;
  request.Caption = caption;
  // Only the icon bits are kept, because the choices replace the flags' buttons.
  request.Buttons = iconFlags & 0xF0;
  request.Choices = choices;
  // A result that is not a choice maps to the last choice; for example Cancel (2) gives index -98.
  // With no choices the result is -1.
  const int index = MessageBoxes::Current().Show(request) - MsgResult::FirstChoice;
  return index >= 0 && index < choices.size() ? index : static_cast<int>(choices.size()) - 1;
}

void ReleaseMouseCapture() {
  // Releases at most eight successive grabbers, then pops every override cursor.
  for (int attempt = 0; attempt < 8; ++attempt) {
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber) break;
    grabber->releaseMouse();
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// The control's own background is skipped. The first ancestor that fills its background, or is a
// window, supplies the colour.
QColor ParentBackgroundColor(const QWidget* control, const QColor& fallback) {
  if (!control) return fallback;
  for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
  return fallback;
}

}  // namespace AppUIUtils
