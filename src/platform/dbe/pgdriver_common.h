#pragma once
// Limits and text helpers shared by the parts of the server driver (internal).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/dbe/pgdriver.h"

namespace pyx::dbe::pg::pgdetail {

constexpr int kBlock = 1024;    // rows a round trip when reading ahead
constexpr int kFirstBlock = 32;  // rows of a first read at a new position
constexpr int kBackBlock = 128;  // rows a seek reads before its bound (a month of days)
constexpr size_t kMaxCached = 4096;
constexpr size_t kMaxPrepared = 400;
constexpr size_t kIndexColumns = 32;  // the server's limit of columns in one index
// Reads of a scan in flight at once, each on a connection of its own: the
// server works on them side by side (one backend alone is slower than the
// client using the rows).
constexpr int kAheadReads = 2;

// Statement parameters given as texts, in the arrays libpq takes.
struct TextParams {
    std::vector<const char*> vals;
    std::vector<int> lens, fmts;
    explicit TextParams(const std::vector<std::string>& texts) {
        for (const auto& t : texts) {
            vals.push_back(t.c_str());
            lens.push_back(int(t.size()));
            fmts.push_back(0);
        }
    }
};

inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

inline bool identifier(const std::string& s) {
    if (s.empty() || s.size() > 48) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

inline std::string quoted(const std::string& id) { return "\"" + id + "\""; }

inline int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

inline std::string hexBytes(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + s.size() * 2);
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// A text value for COPY's text format (bytea as hex, backslash doubled).
inline std::string copyBytes(const std::string& s) { return "\\" + hexBytes(s); }

inline std::string encodeStructure(const Structure& s) {
    std::string out;
    for (const auto& f : s) {
        if (!out.empty()) out += ';';
        out += f.name + "," + f.type + "," + std::to_string(f.width) + "," + std::to_string(f.dec);
    }
    return out;
}

inline Structure decodeStructure(const std::string& text) {
    Structure s;
    size_t a = 0;
    while (a < text.size()) {
        size_t b = text.find(';', a);
        if (b == std::string::npos) b = text.size();
        std::string part = text.substr(a, b - a);
        FieldSpec f;
        size_t c1 = part.find(','), c2 = part.find(',', c1 + 1), c3 = part.find(',', c2 + 1);
        if (c1 != std::string::npos && c2 != std::string::npos && c3 != std::string::npos) {
            f.name = part.substr(0, c1);
            f.type = part[c1 + 1];
            f.width = std::atoi(part.c_str() + c2 + 1);
            f.dec = std::atoi(part.c_str() + c3 + 1);
            s.push_back(f);
        }
        a = b + 1;
    }
    return s;
}

inline std::string trimmed(const char* p, size_t n) {
    size_t a = 0, b = n;
    while (a < b && p[a] == ' ') ++a;
    while (b > a && p[b - 1] == ' ') --b;
    return std::string(p + a, b - a);
}

}  // namespace pyx::dbe::pg::pgdetail
