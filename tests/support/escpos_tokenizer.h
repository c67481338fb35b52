#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Turns an ESC/POS byte stream back into the commands the printer sees and the
// text it prints, so document tests compare short token lists, not hex dumps.
//
// Tokens are written as one short text each:
//   "INIT", "ALIGN 1", "BOLD 0", "SIZE 0x11", "FEED 4", "CUT", "LF",
//   "CODE39 ABC123", and "TEXT <decoded CP949 text>".
// Any other control byte, an unknown command or a command cut short is a
// tokenizer error: a stray byte on paper is a fault of the document.
struct EscPosToken {
  enum Kind { Init, Align, Bold, Size, Feed, Cut, Lf, Code39, Text };
  Kind kind;
  int value = 0;
  QString text;
  QString ToString() const;
};

struct EscPosDocument {
  std::vector<EscPosToken> tokens;
  QString error;  // empty when the whole stream was understood

  QStringList Tokens() const;
  // The printed lines: the text between line feeds (one empty line per LF with no
  // text before it), with FEED n counted as n line feeds and a barcode as
  // "[CODE39 data]" on its own.
  QStringList Lines() const;
};

EscPosDocument TokenizeEscPos(const QByteArray& bytes);
