#pragma once

#include <QByteArray>
#include <QString>

// Korean code page 949 (the encoding of receipt printers and of the card agent's
// wire) through glibc iconv, which does not depend on how Qt was built.
//
// Each instance owns its iconv descriptors, which are not thread-safe: one codec
// per document or per exchange.
class Cp949Codec {
 public:
  // Raises AppError when the C library has no CP949 converter: printing Korean in
  // any other encoding would put garbage on paper without a word.
  Cp949Codec();
  ~Cp949Codec();
  Cp949Codec(const Cp949Codec&) = delete;
  Cp949Codec& operator=(const Cp949Codec&) = delete;

  // A character the code page cannot hold becomes one '?' for every column the
  // layout counted for it (two for each UTF-16 unit above 127), so a stray
  // emoji never shifts the amounts of its line.
  QByteArray Encode(const QString& text);
  // Whether the code page holds the character (one code point) as it is.
  bool Holds(const QString& character);

  // Bytes that are not valid CP949 become U+FFFD; a trailing half character is
  // dropped.
  QString Decode(const QByteArray& bytes);

 private:
  bool EncodeOne(const QString& character, QByteArray& out);

  void* to_cp949_;
  void* from_cp949_;
};
