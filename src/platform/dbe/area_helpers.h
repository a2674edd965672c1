#pragma once
// Helpers shared by the parts of the work area (internal).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbe/area.h"
#include "platform/xbase/rtl.h"

namespace pyx::dbe::areadetail {

inline std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

inline bool isIdent(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A number as an index key: fixed width, zero-filled, negatives with their
// digits complemented behind a ',' so that they sort below every positive.
inline std::string numKey(double v, int ks, int dec) {
    std::string s = xb::str(std::fabs(v), ks, dec);
    if (int(s.size()) != ks) s.resize(size_t(ks), ' ');
    for (char& c : s)
        if (c == ' ') c = '0';
    if (v < 0) {
        for (char& c : s)
            if (c >= '0' && c <= '9') c = char('0' + ('9' - c));
        s[0] = ',';
    }
    return s;
}

// The usual text of a number field (blanks, an optional minus, at most 15
// digits with an optional point, blanks) read exactly as strtod reads it: the
// digits as an integer over a power of ten, both exact, one rounding. false:
// anything else, left to strtod.
inline bool decodeNumber(const char* p, int w, double& out) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int i = 0;
    while (i < w && p[i] == ' ') ++i;
    const bool neg = i < w && p[i] == '-';
    if (neg) ++i;
    uint64_t m = 0;
    int digits = 0, dec = 0;
    bool dot = false;
    for (; i < w; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 15) return false;
            m = m * 10 + uint64_t(c - '0');
            if (dot) ++dec;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    while (i < w && p[i] == ' ') ++i;
    if (i != w) return false;
    if (digits == 0) {
        if (neg || dot) return false;
        out = 0;  // a blank field
        return true;
    }
    const double v = double(m) / kPow10[dec];
    out = neg ? -v : v;
    return true;
}

struct ReadGuard {
    explicit ReadGuard(OrderFile& i) : idx(i) { idx.beginRead(); }
    ~ReadGuard() { idx.endRead(); }
    OrderFile& idx;
};

// The order a number names: 0 the one in focus; none when out of range.
inline const Order* pick(const AreaImpl& a, int order) {
    int n = order == 0 ? a.focus : order;
    if (n < 1 || n > int(a.orders.size())) return nullptr;
    return a.orders[size_t(n) - 1].get();
}

}  // namespace pyx::dbe::areadetail
