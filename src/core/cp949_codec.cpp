/*
 * Holds two iconv handles, UTF-8 to CP949 and back, opened in the constructor and closed in the
 * destructor. Encode copies ASCII straight through as single bytes and converts each other
 * character, or surrogate pair, on its own through EncodeOne, writing "?" bytes when no exact
 * CP949 form exists. Decode converts a whole byte array in chunks and puts U+FFFD in place of each
 * invalid byte. Both reset their handle's shift state before converting, so an earlier call's
 * state does not carry over.
 */
#include "core/cp949_codec.h"

#include "core/app_error.h"

#include <iconv.h>

#include <cerrno>

namespace {

iconv_t Handle(void* p) { return static_cast<iconv_t>(p); }

void* OpenOrThrow(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw AppError(QStringLiteral("The CP949 text converter is not available (%1 -> %2).")
                       .arg(QString::fromLatin1(from), QString::fromLatin1(to)));
  return cd;
}

}  // namespace

Cp949Codec::Cp949Codec() : to_cp949_(OpenOrThrow("CP949", "UTF-8")) {
  try {
    from_cp949_ = OpenOrThrow("UTF-8", "CP949");
  } catch (...) {
    iconv_close(Handle(to_cp949_));
    throw;
  }
}

Cp949Codec::~Cp949Codec() {
  iconv_close(Handle(to_cp949_));
  iconv_close(Handle(from_cp949_));
}

bool Cp949Codec::EncodeOne(const QString& character, QByteArray& out) {
  QByteArray in = character.toUtf8();
  char buffer[8];
  char* inPtr = in.data();
  size_t inLeft = static_cast<size_t>(in.size());
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(Handle(to_cp949_), nullptr, nullptr, nullptr, nullptr);
  const size_t rc = iconv(Handle(to_cp949_), &inPtr, &inLeft, &outPtr, &outLeft);
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return false;
  // glibc counts irreversible conversions in rc; a lossy mapping is no encoding.
  if (rc != 0) return false;
  out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
  return true;
}

bool Cp949Codec::Holds(const QString& character) {
  QByteArray scratch;
  return EncodeOne(character, scratch);
}

QByteArray Cp949Codec::Encode(const QString& text) {
  QByteArray out;
  out.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.unicode() < 0x80) {
      out.append(static_cast<char>(c.unicode()));
      continue;
    }
    qsizetype units = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) units = 2;
    // A character that fails becomes two "?" bytes per UTF-16 unit, so four for a surrogate pair.
    if (!EncodeOne(text.mid(i, units), out)) out.append(QByteArray(2 * units, '?'));
    i += units - 1;
  }
  return out;
}

QString Cp949Codec::Decode(const QByteArray& bytes) {
  QByteArray out;
  out.reserve(bytes.size() * 2);
  QByteArray in = bytes;
  char* inPtr = in.data();
  size_t inLeft = static_cast<size_t>(in.size());
  iconv(Handle(from_cp949_), nullptr, nullptr, nullptr, nullptr);
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(Handle(from_cp949_), &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    if (rc != static_cast<size_t>(-1)) continue;
    // E2BIG only means the 256-byte buffer filled; its bytes are already appended, so the loop
    // carries on with the remaining input.
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;  // a half character at the end
    out.append("\xEF\xBF\xBD");  // EILSEQ: skip one byte
    ++inPtr;
    --inLeft;
  }
  return QString::fromUtf8(out);
}
