#pragma once

#include "printing/cp949_codec.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Builds one ESC/POS document for a receipt or kitchen printer, and beside it a
// plain-text preview of the same lines. Text goes to paper in code page 949; the
// layout counts every UTF-16 unit above 127 as two columns, which is how a
// 42-column line of Korean and Latin text lines up on these printers.
class TAppEscPosBuilder {
 public:
  static constexpr int kLineWidth = 42;

  TAppEscPosBuilder() = default;

  void Initialize();                                  // ESC @
  void Align(int n);                                  // ESC a n: 1 centre, 2 right, else left
  void Bold(bool on);                                 // ESC E n
  void SetSize(bool doubleWidth, bool doubleHeight);  // GS ! n
  void Cut();                                         // ESC d 4, ESC i
  void Text(const QString& s);
  void NewLine(int n = 1);
  void TextLine(const QString& s);
  void Separator(int width = kLineWidth);
  void Code39(const QString& data);

  QByteArray GetBytes() const { return stream_; }
  QString GetPreviewText();

  static int DisplayWidth(const QString& s);
  static QString PadRightTo(const QString& s, int width, QChar padChar = QLatin1Char(' '));
  static QString PadLeftTo(const QString& s, int width, QChar padChar = QLatin1Char(' '));

 private:
  void EndPendingLine();
  void Write(std::initializer_list<unsigned char> bytes);

  QByteArray stream_;
  QStringList preview_lines_;
  QString pending_line_;
  Cp949Codec encoding_;
};
