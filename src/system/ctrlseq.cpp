#include "system/ctrlseq.h"

#include <cmath>
#include <cstdio>

namespace pyx {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a readable form at p ("&", three digits, "."), or -1.
int readableAt(const std::string& s, size_t p) {
    if (p + 4 >= s.size() || s[p] != '&' || s[p + 4] != '.') return -1;
    if (!isDigit(s[p + 1]) || !isDigit(s[p + 2]) || !isDigit(s[p + 3])) return -1;
    int code = (s[p + 1] - '0') * 100 + (s[p + 2] - '0') * 10 + (s[p + 3] - '0');
    return code <= 255 ? code : -1;
}

bool markerAt(const std::string& s, size_t p, const char* marker) {
    if (p + 5 > s.size()) return false;
    for (int i = 0; i < 5; ++i) {
        char c = s[p + i];
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c != marker[i]) return false;
    }
    return true;
}

// The character of a numeric code: the whole part, taken modulo 256.
char codeChar(double v) {
    long n = long(std::trunc(v)) % 256;
    if (n < 0) n += 256;
    return char(n);
}

// The number right-aligned in 10 places without decimals (rounded half away
// from zero); ten stars when it does not fit.
std::string str10(double v) {
    double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%10.0f", r == 0 ? 0.0 : r);
    std::string s = buf;
    return s.size() > 10 ? std::string(10, '*') : s;
}
}  // namespace

std::string SEQSTRING(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "&%03u.", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string MSEQ(std::string_view text) {
    std::string s(text);
    size_t p = s.find('&');
    while (p != std::string::npos && p < s.size()) {
        int code = readableAt(s, p);
        if (code >= 0) s.replace(p, 5, 1, char(code));
        p = s.find('&', p + 1);  // a replaced character is never read again
    }
    return s;
}

std::string GSEQ(std::string_view tmpl, const std::vector<double>& values) {
    std::string s(tmpl);
    size_t next = 0;
    size_t p = s.find('&');
    while (p != std::string::npos && p < s.size()) {
        bool isChr = markerAt(s, p, "&CHR."), isStr = !isChr && markerAt(s, p, "&STR.");
        if ((isChr || isStr) && next < 10) {
            double v = next < values.size() ? values[next] : 0.0;
            ++next;
            if (isChr)
                s.replace(p, 5, 1, codeChar(v));
            else
                s.replace(p, 5, str10(v));
        }
        p = s.find('&', p + 1);  // an inserted "&" is never read as a marker
    }
    return s;
}

}  // namespace pyx
