#pragma once

#include <QColor>

// The colours the back-office screens share: page, text, secondary text, lines
// and the accent blue.
namespace BackOfficePalette {

inline const QColor kFrame{0xF8, 0xFA, 0xFC};
inline const QColor kInk{0x1F, 0x29, 0x37};
inline const QColor kGrey{0x6B, 0x72, 0x80};
inline const QColor kLine{0xE5, 0xE7, 0xEB};
inline const QColor kAccent{0x3B, 0x82, 0xF6};

}  // namespace BackOfficePalette
