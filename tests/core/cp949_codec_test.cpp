/*
 * Checks Cp949Codec in both directions. Korean text and the middle dot encode to two bytes per
 * character, and ASCII stays one byte each. Decoding drops an incomplete character at the end and
 * turns a byte that starts no character into U+FFFD.
 */
#include "core/cp949_codec.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(Cp949Codec, EncodesKoreanAndTheMiddleDot) {
  Cp949Codec codec;
  EXPECT_EQ(codec.Encode(QStringLiteral("영수증")), Hex("bfb5bcf6c1f5"));
  EXPECT_EQ(codec.Encode(QStringLiteral("·")), Hex("a1a4"));
  EXPECT_EQ(codec.Encode(QStringLiteral("A1 ")), QByteArray("A1 "));
}

TEST(Cp949Codec, DecodeRoundTripsAndMarksBadBytes) {
  Cp949Codec codec;
  EXPECT_EQ(codec.Decode(Hex("bfb5bcf6c1f5")), QStringLiteral("영수증"));
  EXPECT_EQ(codec.Decode(Hex("41bf")), QStringLiteral("A"));  // trailing half character dropped
  EXPECT_EQ(codec.Decode(Hex("41ff42")), QStringLiteral("A\uFFFDB"));
}

}  // namespace
