/*
 * Gathers small helpers for the screens: integer scaling, rounded rectangles, path joining, file
 * checks and reads, the screen's DPI and two message-dialog entry points. DrawRoundRect gets its
 * corner size from RoundRectCornerSize, then draws either filled only or with a one-pixel outline.
 * MessageDlg and ShowMessage both fill a TMessageRequest, owned by the active window, and pass it
 * to MessageBoxes::Current(). ReadAllText reports an unreadable file by throwing AppError.
 */
#include "ui/kit/vcl_compat.h"

#include "core/app_error.h"
#include "ui/kit/message_boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace VclCompat {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits: 100000 × 100000 = 10^10 would not fit in an int, but it is
  // exact here before the division.
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  // The division works on magnitudes, so a remainder of at least half rounds away from zero for
  // both signs. For MulDiv(-5, 1, 2): 5 / 2 = 2 remainder 1, and 1 × 2 ≥ 2 gives 3, which is
  // negated to −3.
  std::uint64_t num = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  const std::uint64_t den = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
  std::uint64_t q = num / den;
  if ((num % den) * 2 >= den) ++q;
  // The limit is checked on the magnitude, before the sign is applied.
  if (q > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

int RoundRectCornerSize(const QRect& r, int radius) {
  // Example: a 40 × 10 rectangle with radius 18 gives d = 5. A radius of 0 is raised to d = 1.
  int d = std::min(r.width(), r.height()) / 2;
  if (radius < d) d = radius;
  if (d < 1) d = 1;
  return d;
}

void DrawRoundRect(QPainter& p, const QRect& r, int radius, const QColor& fill, const Outline& border) {
  if (r.width() <= 0 || r.height() <= 0) return;
  const int d = RoundRectCornerSize(r, radius);
  p.save();
  // Restored by p.restore() below, so the caller's pen, brush and hints survive.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(fill);
  // Corner ellipses of one or two pixels round nothing off: a plain rectangle.
  const double rr = d <= 2 ? 0.0 : d / 2.0;
  if (border.IsNone()) {
    p.setPen(Qt::NoPen);
    // Without a pen the fill covers the whole rectangle, as the outline would.
    p.drawRoundedRect(QRectF(r), rr, rr);
  } else {
    p.setPen(QPen(border.Color(), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A one-pixel pen centred on the edge of a rectangle one pixel smaller covers
    // exactly the rectangle's pixels.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), rr, rr);
  }
  p.restore();
}

QString PathCombine(const QString& folder, const QString& relative) {
  QString rel = relative;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Example: "\\data\\x.json" becomes "/data/x.json" and then "data/x.json" before the join.
  if (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
  // A relative folder is resolved against the current directory.
  QString base = QDir::cleanPath(QDir(folder).absolutePath());
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + rel;
}

bool FileExists(const QString& path) {
  const QFileInfo info(path);
  // A directory with that name counts as absent.
  return info.exists() && info.isFile();
}

QString ReadAllText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw AppError(QStringLiteral("Cannot read file: %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

bool DeleteFile(const QString& path) { return QFile::remove(path); }

QWidget* GetParentForm(QWidget* control) { return control ? control->window() : nullptr; }

int ScreenPpi() {
  if (auto* screen = QGuiApplication::primaryScreen()) {
    // The rounded logical DPI. A value of zero or below falls back to 96, as when there is no
    // primary screen.
    const int dpi = qRound(screen->logicalDotsPerInchX());
    if (dpi > 0) return dpi;
  }
  return 96;
}

// helpContext is accepted and ignored.
int MessageDlg(const QString& text, int dialogType, int buttons, int /*helpContext*/) {
  TMessageRequest request;
  request.MessageKind = TMessageRequest::Kind::Dialog;
  // Owner is nullptr when none of the application's windows is active.
  request.Owner = QApplication::activeWindow();
  request.Text = text;
  request.DialogType = dialogType;
  request.Buttons = buttons;
  return MessageBoxes::Current().Show(request);
}

void ShowMessage(const QString& text) {
  TMessageRequest request;
  request.MessageKind = TMessageRequest::Kind::Plain;
  request.Owner = QApplication::activeWindow();
  request.Text = text;
  MessageBoxes::Current().Show(request);
}

}  // namespace VclCompat
