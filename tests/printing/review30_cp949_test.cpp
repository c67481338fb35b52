#include "printing/app_esc_pos_builder.h"
#include "printing/cp949_codec.h"

#include <gtest/gtest.h>

// Letters code page 949 holds print as themselves: only what it cannot hold is
// folded to a base letter.
TEST(Review30, StrokedLettersTheCodePageHoldsAreNotFolded) {
  Cp949Codec codec;
  for (const char* letter : {"Ø", "ø", "Ł", "ł", "Ħ", "ħ", "Ŧ", "ŧ"}) {
    const QString s = QString::fromUtf8(letter);
    SCOPED_TRACE(letter);
    EXPECT_EQ(codec.Encode(s).size(), 2);  // a double-byte letter of the code page
    EXPECT_EQ(TAppEscPosBuilder::PrintableText(s), s);
  }
}
