/*
 * Converts between bytes and their binary digits, and tests single bits.
 */
#include "system/bits.h"

namespace pyx {

std::string BITMUSTER(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 8);
    for (unsigned char c : bytes)
        for (int b = 7; b >= 0; --b) out += (c >> b & 1) ? '1' : '0';
    return out;
}

double BYTE(std::string_view digits) {
    double v = 0;
    // Each digit doubles the value so far: "101" runs through 1, 2 and 5, and an empty text gives
    // 0.
    for (char c : digits) v = v * 2 + (c == '1' ? 1 : 0);
    return v;
}

bool BIT(int nBit, std::string_view ch) {
    if (nBit < 1 || nBit > 8 || ch.empty()) return false;
    return ((unsigned char)ch[0] >> (nBit - 1) & 1) != 0;
}

}  // namespace pyx
