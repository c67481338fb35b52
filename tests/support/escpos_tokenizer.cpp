/*
 * Parses printer bytes into tokens and renders them as short strings or as printed lines for tests
 * to compare. TokenizeEscPos walks the stream once and emits one token per command, per line feed
 * or per run of printable bytes. At the first byte it cannot place it stops and records the offset
 * in the document's error. Tokens renders each token alone, while Lines replays them the way paper
 * would show them.
 */
#include "support/escpos_tokenizer.h"

#include "core/cp949_codec.h"

QString EscPosToken::ToString() const {
  switch (kind) {
    case Init: return QStringLiteral("INIT");
    case Align: return QStringLiteral("ALIGN %1").arg(value);
    case Bold: return QStringLiteral("BOLD %1").arg(value);
    // Size keeps the raw GS ! argument byte and prints it as two hex digits, so a value of 17
    // reads "SIZE 0x11".
    case Size: return QStringLiteral("SIZE 0x%1").arg(value, 2, 16, QLatin1Char('0'));
    case Feed: return QStringLiteral("FEED %1").arg(value);
    case Cut: return QStringLiteral("CUT");
    case Lf: return QStringLiteral("LF");
    case Code39: return QStringLiteral("CODE39 ") + text;
    case Text: return QStringLiteral("TEXT ") + text;
  }
  return QString();
}

QStringList EscPosDocument::Tokens() const {
  QStringList out;
  for (const auto& t : tokens) out << t.ToString();
  return out;
}

// Example: TEXT "A", LF, FEED 2 gives ["A", "", ""], because each feed flushes the line in
// progress, empty or not.
QStringList EscPosDocument::Lines() const {
  QStringList out;
  QString line;
  bool open = false;
  for (const auto& t : tokens) {
    switch (t.kind) {
      case EscPosToken::Text:
        line += t.text;
        open = true;
        break;
      case EscPosToken::Lf:
        out << line;
        line.clear();
        open = false;
        break;
      case EscPosToken::Feed:
        for (int i = 0; i < t.value; ++i) {
          out << line;
          line.clear();
        }
        open = false;
        break;
      case EscPosToken::Code39:
        // A barcode breaks any line in progress, so text before it becomes its own line and the
        // barcode takes a line of its own.
        if (open) out << line;
        line.clear();
        open = false;
        out << QStringLiteral("[CODE39 ") + t.text + QLatin1Char(']');
        break;
      default:
        break;
    }
  }
  if (open) out << line;
  return out;
}

EscPosDocument TokenizeEscPos(const QByteArray& bytes) {
  EscPosDocument doc;
  Cp949Codec codec;
  const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
  qsizetype i = 0;
  const qsizetype n = bytes.size();
  // The lambda captures i by reference, so the reported offset is where the failing command
  // starts.
  const auto fail = [&](const QString& what) {
    doc.error = QStringLiteral("offset %1: %2").arg(i).arg(what);
  };
  // Branches that call fail without break still end here, because the loop checks the error before
  // each byte.
  while (i < n && doc.error.isEmpty()) {
    const unsigned char b = at(i);
    if (b == 0x0A) {
      doc.tokens.push_back({EscPosToken::Lf});
      ++i;
    } else if (b == 0x1B) {
      if (i + 1 >= n) { fail(QStringLiteral("ESC at the end")); break; }
      const unsigned char c = at(i + 1);
      if (c == '@') {
        doc.tokens.push_back({EscPosToken::Init});
        i += 2;
      } else if (c == 'i') {
        doc.tokens.push_back({EscPosToken::Cut});
        i += 2;
      } else if (c == 'a' || c == 'E' || c == 'd') {
        if (i + 2 >= n) { fail(QStringLiteral("ESC %1 without its argument").arg(QChar(c))); break; }
        const int v = at(i + 2);
        const auto kind = c == 'a' ? EscPosToken::Align : c == 'E' ? EscPosToken::Bold : EscPosToken::Feed;
        // Align accepts 0 to 2 and bold accepts 0 or 1. Feed takes any byte as its count.
        if ((c == 'a' && v > 2) || (c == 'E' && v > 1)) { fail(QStringLiteral("bad argument %1").arg(v)); break; }
        doc.tokens.push_back({kind, v});
        i += 3;
      } else {
        fail(QStringLiteral("unknown ESC 0x%1").arg(c, 2, 16, QLatin1Char('0')));
      }
    } else if (b == 0x1D) {
      if (i + 2 >= n) { fail(QStringLiteral("GS command cut short")); break; }
      const unsigned char c = at(i + 1);
      if (c == '!') {
        doc.tokens.push_back({EscPosToken::Size, at(i + 2)});
        i += 3;
      } else if (c == 'k') {
        // Example: 1D 6B 45 06 followed by "ABC123" yields CODE39 ABC123 and advances i by 10.
        if (at(i + 2) != 69 || i + 3 >= n) { fail(QStringLiteral("GS k other than CODE39 with a count")); break; }
        const int count = at(i + 3);
        if (i + 4 + count > n) { fail(QStringLiteral("CODE39 data cut short")); break; }
        doc.tokens.push_back({EscPosToken::Code39, count, QString::fromLatin1(bytes.mid(i + 4, count))});
        i += 4 + count;
      } else {
        fail(QStringLiteral("unknown GS 0x%1").arg(c, 2, 16, QLatin1Char('0')));
      }
    } else if (b < 0x20 || b == 0x7F) {
      // Line feed, ESC and GS are handled above, so any other byte below 0x20, or 0x7F, is an
      // error here.
      fail(QStringLiteral("stray control byte 0x%1").arg(b, 2, 16, QLatin1Char('0')));
    } else {
      // A run of printable bytes is decoded as a whole into one TEXT token, so double-byte letters
      // stay intact.
      qsizetype end = i;
      while (end < n) {
        const unsigned char t = at(end);
        // Only a control byte ends the run. A lead byte that is the stream's last byte advances by
        // one and is left to the codec.
        if (t < 0x20 || t == 0x7F) break;
        // A lead byte of CP949 takes its trail byte with it, whatever its value.
        end += (t >= 0x81 && t <= 0xFE && end + 1 < n) ? 2 : 1;
      }
      doc.tokens.push_back({EscPosToken::Text, 0, codec.Decode(bytes.mid(i, end - i))});
      i = end;
    }
  }
  return doc;
}
