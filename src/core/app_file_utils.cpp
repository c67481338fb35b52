/*
 * Reads and writes whole files. ReadUtf8TextFile chains ReadFileBytes, removal of the byte-order
 * mark and FirstInvalidUtf8Line, so bad bytes are refused with a line number instead of being
 * decoded loosely. WriteUtf8TextFile writes the mark back through QSaveFile. Each file system
 * failure becomes an AppError that names the path.
 */
#include "core/app_file_utils.h"

#include "core/app_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace AppFileUtils {

// The limit is checked against the size the file reports before any byte is read. readAll does not
// report failure by itself, so error() is checked afterwards.
QByteArray ReadFileBytes(const QString& path, qint64 maxBytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  if (maxBytes >= 0 && file.size() > maxBytes)
    throw AppError(QStringLiteral("The file %1 is larger than %2 MB.").arg(path).arg(maxBytes / (1024 * 1024)));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  return bytes;
}

int FirstInvalidUtf8Line(const QByteArray& bytes) {
  int line = 1;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  // Handles one sequence per step. An ASCII byte moves on by one. A lead byte sets how many
  // continuation bytes follow (1 to 3) and the smallest code point that length may carry. Example:
  // C0 80 decodes to 0, which is below 0x80, so it is an overlong form and its line is returned.
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    // Lines are counted at LF bytes only. A LF can never sit inside a multi-byte sequence, because
    // 0x0A fails the continuation test.
    if (c == '\n') ++line;
    int extra = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return line;
    }
    if (i + extra >= n) return line;  // cut off at the end of the file
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return line;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Refuses code points past U+10FFFF and the surrogate range D800 to DFFF, which UTF-8 may not
    // encode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return line;
    i += extra + 1;
  }
  return 0;
}

QString FileSha256Hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The file is hashed in 64 KiB blocks, so a large file is never held whole in memory.
  QByteArray block;
  while (!(block = file.read(65536)).isEmpty()) hash.addData(block);
  if (file.error() != QFileDevice::NoError)
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  return QString::fromLatin1(hash.result().toHex());
}

bool HasUtf8Bom(const QByteArray& bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

QString ReadUtf8TextFile(const QString& path) {
  QByteArray bytes = ReadFileBytes(path);
  // The mark is removed before validation so it never reaches the text. It holds no LF, so the
  // reported line numbers stay the same.
  if (HasUtf8Bom(bytes)) bytes.remove(0, 3);
  if (const int line = FirstInvalidUtf8Line(bytes))
    throw AppError(QStringLiteral("The file %1 is not valid UTF-8 text (line %2).").arg(path).arg(line));
  return QString::fromUtf8(bytes);
}

void WriteUtf8TextFile(const QString& path, const QString& text) {
  const QString folder = QFileInfo(path).path();
  if (!folder.isEmpty() && !QDir(folder).exists() && !QDir().mkpath(folder))
    throw AppError(QStringLiteral("Cannot create the folder %1").arg(folder));
  // QSaveFile writes to a separate file and replaces the path only on commit(), so a failed write
  // leaves the old content in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  // Every written file starts with the mark, which ReadUtf8TextFile strips again.
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace AppFileUtils
