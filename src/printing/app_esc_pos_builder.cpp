#include "printing/app_esc_pos_builder.h"

#include "core/app_text.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <mutex>

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char LF = 0x0A;

const QString kCode39Alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -$./%+");
constexpr int kCode39MaxLength = 32;

// Whether code page 949 prints the letter as it is. The encoder answers once
// per letter; the answer is kept.
bool CodePageHolds(QChar c) {
  static std::mutex mutex;
  static QHash<char16_t, bool> known;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.constFind(c.unicode());
  if (found != known.constEnd()) return *found;
  static Cp949Codec codec;
  const bool holds = codec.Holds(QString(c));
  known.insert(c.unicode(), holds);
  return holds;
}

// Code page 949 holds hardly any accented Latin letter: "Café" would print
// "Caf??". A Latin letter with accents that the code page does not hold prints
// as its base letter, one column wide like any ASCII letter; one it holds (Ø, Ł,
// Ħ, ...) prints as itself. Vietnamese Đ, which has no decomposition and is not
// in the code page, prints as D, and its small đ as d along with it, so a word
// is not printed half in one alphabet and half in another.
QChar BaseLatinLetter(QChar c) {
  if (c.unicode() < 0x80 || c.script() != QChar::Script_Latin || !c.isLetter()) return c;
  if (c.unicode() == 0x0110) return QLatin1Char('D');
  if (c.unicode() == 0x0111) return QLatin1Char('d');
  const QString parts = QString(c).normalized(QString::NormalizationForm_D);
  if (parts.size() < 2 || parts.at(0).unicode() >= 0x80 || !parts.at(0).isLetter()) return c;
  for (qsizetype i = 1; i < parts.size(); ++i)
    if (parts.at(i).category() != QChar::Mark_NonSpacing) return c;
  return CodePageHolds(c) ? c : parts.at(0);
}

bool IsBlankAt(const QString& s, qsizetype i) { return i < s.size() && s.at(i) == QLatin1Char(' '); }

// The line pieces of printable text: the first at most firstWidth columns, the
// others at most width with the indent included.
QStringList Wrap(const QString& text, int firstWidth, int width, int indent) {
  if (TAppEscPosBuilder::DisplayWidth(text) <= firstWidth) return {text};
  if (width - indent < 2) indent = 0;  // room for a double-width character after it
  // Grapheme boundaries: a surrogate pair or a letter with its marks is one
  // character on paper and is never cut.
  std::vector<qsizetype> bounds;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary()) bounds.push_back(at);
  bounds.push_back(text.size());

  QStringList pieces;
  const QString indentText(indent, QLatin1Char(' '));
  size_t k = 0;  // index into bounds of the next piece's start
  bool first = true;
  while (k + 1 < bounds.size()) {
    const int room = first ? firstWidth : width - indent;
    int used = 0;
    size_t end = k;        // bounds index where this piece stops
    size_t afterBlank = 0;  // bounds index just after the last blank in the second half
    while (end + 1 < bounds.size()) {
      const QString g = text.mid(bounds[end], bounds[end + 1] - bounds[end]);
      const int w = TAppEscPosBuilder::DisplayWidth(g);
      if (used > 0 && used + w > room) break;
      used += w;
      ++end;
      if (g == QStringLiteral(" ") && used * 2 >= room) afterBlank = end;
    }
    const bool rest = end + 1 < bounds.size();
    if (rest && afterBlank > k) end = afterBlank;
    QString piece = text.mid(bounds[k], bounds[end] - bounds[k]);
    while (rest && piece.endsWith(QLatin1Char(' '))) piece.chop(1);
    if (!piece.isEmpty() || first) pieces << (first ? piece : indentText + piece);
    first = false;
    k = end;
    while (k + 1 < bounds.size() && IsBlankAt(text, bounds[k])) ++k;  // no line starts with a stray blank
  }
  return pieces;
}

}  // namespace

void TAppEscPosBuilder::Write(std::initializer_list<unsigned char> bytes) {
  for (unsigned char b : bytes) stream_.append(static_cast<char>(b));
}

void TAppEscPosBuilder::EndPendingLine() {
  if (pending_line_.isEmpty()) return;
  preview_lines_.append(pending_line_);
  pending_line_.clear();
}

void TAppEscPosBuilder::Initialize() {
  // The printer's reset also resets the size and the alignment.
  double_width_ = false;
  left_aligned_ = true;
  Write({ESC, '@'});
}

void TAppEscPosBuilder::Align(int n) {
  const unsigned char value = (n == 1 || n == 2) ? static_cast<unsigned char>(n) : 0;
  left_aligned_ = value == 0;
  Write({ESC, 'a', value});
}

void TAppEscPosBuilder::Bold(bool on) { Write({ESC, 'E', static_cast<unsigned char>(on ? 1 : 0)}); }

void TAppEscPosBuilder::SetSize(bool doubleWidth, bool doubleHeight) {
  const unsigned char n = static_cast<unsigned char>((doubleWidth ? 0x10 : 0) | (doubleHeight ? 0x01 : 0));
  double_width_ = doubleWidth;
  Write({GS, '!', n});
}

void TAppEscPosBuilder::Cut() {
  EndPendingLine();
  Write({ESC, 'd', 4, ESC, 'i'});
}

void TAppEscPosBuilder::Text(const QString& s) {
  if (s.isEmpty()) return;
  const QString printable = PrintableText(s);
  pending_line_ += printable;
  stream_.append(encoding_.Encode(printable));
}

void TAppEscPosBuilder::NewLine(int n) {
  EndPendingLine();
  for (int i = 0; i < n; ++i) {
    stream_.append(static_cast<char>(LF));
    if (i > 0) preview_lines_.append(QString());
  }
}

void TAppEscPosBuilder::TextLine(const QString& s, int continuationIndent) {
  const QString printable = PrintableText(s);
  const int width = LineWidth();
  int pendingWidth = DisplayWidth(pending_line_);
  if (pendingWidth + DisplayWidth(printable) <= width) {
    Text(printable);
    NewLine(1);
    return;
  }
  if (pendingWidth >= width) {
    NewLine(1);
    pendingWidth = 0;
  }
  // Centred or right-aligned continuations are placed by the printer; an indent
  // would only push them off the middle.
  const int indent = left_aligned_ ? qMax(0, continuationIndent) : 0;
  for (const QString& piece : Wrap(printable, width - pendingWidth, width, indent)) {
    Text(piece);
    NewLine(1);
  }
}

int TAppEscPosBuilder::LineWidth() const { return double_width_ ? kLineWidth / 2 : kLineWidth; }

QString TAppEscPosBuilder::PrintableText(const QString& s) {
  // Names and notes come from the catalog, the server and the keyboard; a
  // control character among them would reach the printer as a command (a cut, a
  // drawer kick, a stray line feed), so each one prints as a blank instead.
  // A name a spreadsheet wrote decomposed would otherwise go out jamo by jamo,
  // which code page 949 cannot hold.
  QString printable = s.normalized(QString::NormalizationForm_C);
  for (QChar& c : printable)
    c = c.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : BaseLatinLetter(c);
  return printable;
}

QStringList TAppEscPosBuilder::WrapText(const QString& s, int width, int indent) {
  const QString printable = PrintableText(s);
  return Wrap(printable, qMax(1, width), qMax(1, width), qMax(0, indent));
}

void TAppEscPosBuilder::Separator(int width) { TextLine(QString(qMax(0, width), QLatin1Char('-'))); }

void TAppEscPosBuilder::Code39(const QString& data) {
  QString kept;
  for (QChar c : AppText::UpperAscii(data))
    if (kCode39Alphabet.contains(c)) kept.append(c);
  if (kept.isEmpty()) return;
  kept.truncate(kCode39MaxLength);
  EndPendingLine();
  preview_lines_.append(QStringLiteral("[BARCODE:") + kept + QLatin1Char(']'));
  Write({GS, 'k', 69, static_cast<unsigned char>(kept.size())});
  stream_.append(kept.toLatin1());
  NewLine(1);
}

QString TAppEscPosBuilder::GetPreviewText() {
  EndPendingLine();
  QString out;
  for (const QString& line : preview_lines_) {
    out += line;
    out += QLatin1Char('\n');
  }
  return out;
}

int TAppEscPosBuilder::DisplayWidth(const QString& s) {
  int width = 0;
  for (QChar c : s) width += c.unicode() > 127 ? 2 : 1;
  return width;
}

QString TAppEscPosBuilder::PadRightTo(const QString& s, int width, QChar padChar) {
  const int have = DisplayWidth(s);
  return have < width ? s + QString(width - have, padChar) : s;
}

QString TAppEscPosBuilder::PadLeftTo(const QString& s, int width, QChar padChar) {
  const int have = DisplayWidth(s);
  return have < width ? QString(width - have, padChar) + s : s;
}
