#include "printing/app_esc_pos_builder.h"

#include "core/app_text.h"

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char LF = 0x0A;

const QString kCode39Alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -$./%+");
constexpr int kCode39MaxLength = 32;

}  // namespace

void TAppEscPosBuilder::Write(std::initializer_list<unsigned char> bytes) {
  for (unsigned char b : bytes) stream_.append(static_cast<char>(b));
}

void TAppEscPosBuilder::EndPendingLine() {
  if (pending_line_.isEmpty()) return;
  preview_lines_.append(pending_line_);
  pending_line_.clear();
}

void TAppEscPosBuilder::Initialize() { Write({ESC, '@'}); }

void TAppEscPosBuilder::Align(int n) {
  const unsigned char value = (n == 1 || n == 2) ? static_cast<unsigned char>(n) : 0;
  Write({ESC, 'a', value});
}

void TAppEscPosBuilder::Bold(bool on) { Write({ESC, 'E', static_cast<unsigned char>(on ? 1 : 0)}); }

void TAppEscPosBuilder::SetSize(bool doubleWidth, bool doubleHeight) {
  const unsigned char n = static_cast<unsigned char>((doubleWidth ? 0x10 : 0) | (doubleHeight ? 0x01 : 0));
  Write({GS, '!', n});
}

void TAppEscPosBuilder::Cut() {
  EndPendingLine();
  Write({ESC, 'd', 4, ESC, 'i'});
}

void TAppEscPosBuilder::Text(const QString& s) {
  if (s.isEmpty()) return;
  // Names and notes come from the catalog, the server and the keyboard; a
  // control character among them would reach the printer as a command (a cut, a
  // drawer kick, a stray line feed), so each one prints as a blank instead.
  QString printable = s;
  for (QChar& c : printable)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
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

void TAppEscPosBuilder::TextLine(const QString& s) {
  Text(s);
  NewLine(1);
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
