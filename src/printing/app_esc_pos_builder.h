#pragma once

#include "core/cp949_codec.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Builds one ESC/POS document for a receipt or kitchen printer, and beside it a
// plain-text preview of the same lines. Text goes to paper in code page 949; the
// layout counts every UTF-16 unit above 127 as two columns, which is how a
// 42-column line of Korean and Latin text lines up on these printers.
//
// A line wider than the paper at the current print size (42 columns, 21 at
// double width) is broken here, between two characters, never inside one: left
// to the printer, its own wrap would fall in the middle of a Korean character.
class TAppEscPosBuilder {
 public:
  static constexpr int kLineWidth = 42;
  static constexpr int kContinuationIndent = 2;

  TAppEscPosBuilder() = default;

  void Initialize();                                  // ESC @
  void Align(int n);                                  // ESC a n: 1 centre, 2 right, else left
  void Bold(bool on);                                 // ESC E n
  void SetSize(bool doubleWidth, bool doubleHeight);  // GS ! n
  void Cut();                                         // ESC d 4, ESC i
  void Text(const QString& s);
  void NewLine(int n = 1);
  // Breaks s over as many lines as the print width needs; a continuation line
  // of left-aligned text starts with continuationIndent blanks.
  void TextLine(const QString& s, int continuationIndent = kContinuationIndent);
  void Separator(int width = kLineWidth);
  void Code39(const QString& data);

  QByteArray GetBytes() const { return stream_; }
  QString GetPreviewText();

  // Columns of one line at the current print size.
  int LineWidth() const;

  // The text as it goes to paper: composed (NFC), so a name stored decomposed
  // prints as Hangul and is measured as such, every control character as a
  // blank, and a Latin letter with accents that code page 949 does not hold
  // as its base letter ("Café" as "Cafe"). Measure this, not the raw text, when
  // laying out columns.
  static QString PrintableText(const QString& s);
  // Printable text cut into lines of at most width columns, at character
  // boundaries, preferring a blank in the second half of a line; continuation
  // lines start with indent blanks. Only a single character wider than a line
  // can exceed it.
  static QStringList WrapText(const QString& s, int width, int indent = kContinuationIndent);

  static int DisplayWidth(const QString& s);
  static QString PadRightTo(const QString& s, int width, QChar padChar = QLatin1Char(' '));
  static QString PadLeftTo(const QString& s, int width, QChar padChar = QLatin1Char(' '));

 private:
  void EndPendingLine();
  void Write(std::initializer_list<unsigned char> bytes);

  QByteArray stream_;
  QStringList preview_lines_;
  QString pending_line_;
  bool double_width_ = false;
  bool left_aligned_ = true;
  Cp949Codec encoding_;
};
