#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for downloaded installers and the catalog's CSV files.
// File system errors raise AppError with the path.
namespace AppFileUtils {

QString FileSha256Hex(const QString& path);  // 64 lower-case hex digits
bool HasUtf8Bom(const QByteArray& bytes);
// The file's bytes; a file larger than maxBytes (when not negative) is refused
// before it is read, with the path in the message.
QByteArray ReadFileBytes(const QString& path, qint64 maxBytes = -1);
// 1-based line of the first byte sequence that is not UTF-8; 0 when all are.
int FirstInvalidUtf8Line(const QByteArray& bytes);
// The file's text, without a leading byte-order mark. Bytes that are not valid
// UTF-8 raise "The file ... is not valid UTF-8 text (line N)." rather than
// turning into replacement characters.
QString ReadUtf8TextFile(const QString& path);
// Writes the byte-order mark and the text, creating the folder; the file is
// replaced only once the new content is complete.
void WriteUtf8TextFile(const QString& path, const QString& text);

}  // namespace AppFileUtils
