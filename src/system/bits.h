#pragma once
// Strings as sequences of bytes: their bits written out and read back.
#include <string>
#include <string_view>

namespace pyx {

// Eight digits "0"/"1" per byte, most significant bit first.
std::string BITMUSTER(std::string_view bytes);
// Binary digits read as a number; a character other than "1" counts as a 0 bit.
double BYTE(std::string_view digits);
// Bit nBit (1 lowest .. 8 highest) of the first character's code; false for a
// bit number outside 1..8 or an empty text.
bool BIT(int nBit, std::string_view ch);

}  // namespace pyx
