/*
 * Turns bytes into 6-bit characters and back through a small bit buffer: input is shifted in from
 * the right, whole groups are taken from the top, and leftover bits wait for the next input.
 */
#include "system/base64.h"

namespace pyx {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int indexOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Bit for bit what writing the bits out, padding them with "0" to a multiple
// of 6 and reading groups of 6 gives.
std::string B64COD(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 8 + 5) / 6);
    unsigned buf = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // At most 4 bits wait when 8 more come in, so the 16 bits the mask keeps are enough.
        buf = (buf << 8 | c) & 0xffff;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[buf >> bits & 63];
        }
    }
    // The single byte "A" (01000001) leaves the bits 01, which become 010000, so the result is
    // "QQ".
    if (bits > 0) out += kAlphabet[buf << (6 - bits) & 63];
    return out;
}

std::string B64DEC(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 6 / 8);
    unsigned buf = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int k = indexOf(c);
        if (k < 0) continue;
        buf = (buf << 6 | unsigned(k)) & 0xffff;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buf >> bits & 0xff);
        }
    }
    return out;
}

}  // namespace pyx
