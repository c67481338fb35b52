/*
 * Lays out and draws a category chip's caption. Characters splits the text into whole code points,
 * LongestFit grows a prefix of them until a measuring function reports it too wide, and
 * TruncateCaption uses both to cut the caption into at most two lines, the second ending in dots
 * when text is left over. FitCaption tries point sizes from the font's own (or 11) down to 8 until
 * the lines fit the inner rectangle's height. PaintContent draws the chosen lines as a vertically
 * centred block, each clipped to its own row. SetActive switches fill, text colour and a blue
 * shadow.
 */
#include "ui/kit/app_category_button.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Whole characters (code points) of a text, so a prefix never splits a pair.
QStringList Characters(const QString& text) {
  QStringList result;
  for (int i = 0; i < text.size(); ++i) {
    // A high surrogate followed by a low one is kept as one entry; a lone surrogate becomes an
    // entry of its own.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      result.append(text.mid(i, 2));
      ++i;
    } else {
      result.append(QString(text.at(i)));
    }
  }
  return result;
}

// The longest prefix of chars[from..] whose width fits; returns its length.
int LongestFit(const std::function<int(const QString&)>& width, const QStringList& chars, int from, int maxWidth) {
  QString prefix;
  int count = 0;
  for (int i = from; i < chars.size(); ++i) {
    prefix += chars.at(i);
    // The whole prefix is measured each time, not summed per character, so kerning between
    // neighbours counts. Example: 10-pixel characters with maxWidth 30 give "abc" at 30 (fits) and
    // "abcd" at 40 (stop), so the result is 3.
    if (width(prefix) > maxWidth) break;
    ++count;
  }
  return count;
}

}  // namespace

TAppCategoryButton::TAppCategoryButton(QWidget* owner) : TAppTileButton(owner) {
  resize(width(), 44);
  SetCornerRadius(8);
  SetBaseColor(QColor(0xFFFFFF));
  SetHoverColor(QColor(0xF9F9FB));
  SetPressedColor(QColor(0xE5E7EB));
  SetBorderColor(Outline::None());
  SetTextColor(QColor(0x1F2937));
}

void TAppCategoryButton::SetActive(bool active) {
  // Setting the same state again does nothing, so no shadow change and no repaint.
  if (active_ == active) return;
  active_ = active;
  if (active) {
    SetShadow(true);
    SetShadowColor(QColor(0x3B82F6));
    SetShadowOffset(3);
    SetShadowAlpha(76);
  } else {
    SetShadow(false);
  }
  update();
}

QColor TAppCategoryButton::GetFillColor() const {
  return active_ ? activeColor_ : TAppTileButton::GetFillColor();
}

QColor TAppCategoryButton::GetTextColor() const { return active_ ? activeTextColor_ : normalTextColor_; }

void TAppCategoryButton::AutoFitWidth(int minWidth, int margin) {
  const QFontMetrics fm(font());
  // Example: caption 80 px wide, margin 12, minWidth 60 gives max(60, 104) = 104; the height is
  // kept.
  resize(std::max(minWidth, fm.horizontalAdvance(Caption()) + 2 * margin), height());
}

TAppCategoryButton::TCaptionSplit TAppCategoryButton::TruncateCaption(const std::function<int(const QString&)>& width,
                                                                      const QString& text, int maxWidth) {
  TCaptionSplit result;
  // Empty text or no room returns LineCount 0, which makes FitCaption keep shrinking and
  // PaintContent draw nothing.
  if (text.isEmpty() || maxWidth <= 0) return result;
  const QStringList chars = Characters(text);
  int n1 = LongestFit(width, chars, 0, maxWidth);
  if (n1 == chars.size()) {
    result.Line1 = text;
    result.LineCount = 1;
    return result;
  }
  if (n1 == 0) n1 = 1;  // a chip narrower than one character still shows it, clipped
  result.Line1 = chars.mid(0, n1).join(QString());
  const int n2 = LongestFit(width, chars, n1, maxWidth);
  QStringList line2 = chars.mid(n1, n2);
  // Example: 10 characters with 4 fitting per line give n1 = 4 and n2 = 4; 8 < 10, so the second
  // line loses characters from its end until it fits together with the dots.
  if (n1 + n2 < chars.size()) {
    result.Truncated = true;
    const QString dots = QStringLiteral("...");
    while (!line2.isEmpty() && width(line2.join(QString()) + dots) > maxWidth) line2.removeLast();
    if (!line2.isEmpty()) {
      result.Line2 = line2.join(QString()) + dots;
    } else {
      QString shown = dots;
      while (shown.size() > 1 && width(shown) > maxWidth) shown.chop(1);
      result.Line2 = shown;
    }
  } else {
    result.Line2 = line2.join(QString());
  }
  result.LineCount = result.Line2.isEmpty() ? 1 : 2;
  return result;
}

QRect TAppCategoryButton::InnerRect() const {
  // Inner padding is 12 scaled pixels left and right and 6 top and bottom.
  return rect().adjusted(Scale(12), Scale(6), -Scale(12), -Scale(6));
}

TAppCategoryButton::TCaptionFit TAppCategoryButton::FitCaption() const {
  const QRect inner = InnerRect();
  const int available = std::max(0, inner.height());
  // A font set in pixels reports a point size of -1, so the search starts at 11 instead.
  const int start = font().pointSize() > 0 ? font().pointSize() : 11;
  QFont f = font();
  TCaptionFit fit;
  for (int size = start; size >= 8; --size) {
    f.setPointSize(size);
    const QFontMetrics fm(f);
    auto measure = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    fit.PointSize = size;
    fit.Split = TruncateCaption(measure, Caption(), inner.width());
    const int h = fm.height();
    // Example: inner height 32 and a line height of 17 give 34 for two lines, which is more than
    // 32, so the next smaller size is tried.
    const int needed = fit.Split.LineCount <= 1 ? h : 2 * h;
    if (fit.Split.LineCount >= 1 && needed <= available) return fit;
  }
  // When no size fits, the chip draws at 8 points anyway; PaintContent's per-line clipping cuts
  // off whatever overflows.
  f.setPointSize(8);
  const QFontMetrics fm(f);
  fit.PointSize = 8;
  fit.Split = TruncateCaption([&fm](const QString& s) { return fm.horizontalAdvance(s); }, Caption(), inner.width());
  return fit;
}

void TAppCategoryButton::PaintContent(QPainter& painter) {
  const QRect inner = InnerRect();
  const int available = std::max(0, inner.height());
  const TCaptionFit fit = FitCaption();
  if (fit.Split.LineCount < 1) return;
  // Reports the whole caption whenever dots replaced part of it.
  if (fit.Split.Truncated) NoteCutText(Caption());
  QFont f = font();
  f.setPointSize(fit.PointSize);
  painter.setFont(f);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(GetTextColor());
  const int h = QFontMetrics(f).height();
  const int needed = fit.Split.LineCount <= 1 ? h : 2 * h;
  // Centres the one- or two-line block. Example: available 32 and one line of 17 gives an offset
  // of 7; a negative slack is clamped to 0, so overflow runs downward.
  const int top = inner.top() + std::max(0, (available - needed) / 2);
  const int align = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.save();
  QRect line1(inner.left(), top, inner.width(), h);
  // Each line is clipped to its own row, so a forced single character wider than the chip, or tall
  // glyphs, cannot spill into the padding or onto the other line.
  painter.setClipRect(line1);
  painter.drawText(line1, align, fit.Split.Line1);
  if (fit.Split.LineCount == 2) {
    QRect line2(inner.left(), top + h, inner.width(), h);
    painter.setClipRect(line2);
    painter.drawText(line2, align, fit.Split.Line2);
  }
  painter.restore();
}
