#pragma once
// The byte layout of an NTX file shared by the parts of the index (internal):
// little-endian fields, header offsets, the header composed for writing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/dbe/ntx.h"

namespace pyx::dbe::ntxfile {

inline uint32_t rd32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void wr32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
inline void wr16(unsigned char* p, uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

constexpr int kExprMax = 256;
constexpr int kOffKeyExpr = 22;
constexpr int kOffUnique = 278;
constexpr int kOffDescend = 280;
constexpr int kOffForExpr = 282;
constexpr int kOffTag = 538;
constexpr int kOffMagic = 1000;   // "PYX1": the fields below are kept
constexpr int kOffKeyCount = 1004;
constexpr int kOffCounter = 1008;
constexpr int kOffReplaced = 1012;
constexpr int kOffUnsound = 1013;  // a change failed part-way: rebuild on the next open
constexpr int kMaxDepth = 64;

// A cursor's key keeps its size from entry to entry: copy over it in place.
inline void setKey(std::string& k, const char* p, size_t n) {
    if (k.size() == n)
        std::memcpy(k.data(), p, n);
    else
        k.assign(p, n);
}

[[noreturn]] inline void corrupt(const std::string& path, const char* what) {
    os::failCode(EG_CORRUPTION, 0, std::string("damaged index file (") + what + ")", path);
}

inline void putText(unsigned char* p, const std::string& s, size_t max) {
    std::memcpy(p, s.data(), std::min(s.size(), max - 1));
}
inline std::string getText(const unsigned char* p, size_t max) {
    size_t n = 0;
    while (n < max && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

inline void composeHeader(unsigned char* h, const NtxHeader& hd, uint32_t root, uint32_t freeList,
                   uint32_t counter, int64_t keyCount, bool replaced, bool unsound = false) {
    std::memset(h, 0, NtxIndex::kPage);
    int max = NtxIndex::maxItemsFor(hd.keySize);
    wr16(h, hd.forExpr.empty() ? 0x0006 : 0x0007);
    wr16(h + 2, uint16_t(counter));
    wr32(h + 4, root);
    wr32(h + 8, freeList);
    wr16(h + 12, uint16_t(hd.keySize + 8));
    wr16(h + 14, uint16_t(hd.keySize));
    wr16(h + 16, uint16_t(hd.keyDec));
    wr16(h + 18, uint16_t(max));
    wr16(h + 20, uint16_t(max / 2));
    putText(h + kOffKeyExpr, hd.keyExpr, kExprMax);
    h[kOffUnique] = hd.unique ? 1 : 0;
    h[kOffDescend] = hd.descending ? 1 : 0;
    putText(h + kOffForExpr, hd.forExpr, kExprMax);
    putText(h + kOffTag, hd.tag, 12);
    if (keyCount >= 0) {
        std::memcpy(h + kOffMagic, "PYX1", 4);
        wr32(h + kOffKeyCount, uint32_t(keyCount));
    }
    wr32(h + kOffCounter, counter);
    h[kOffReplaced] = replaced ? 1 : 0;
    h[kOffUnsound] = unsound ? 1 : 0;
}


}  // namespace pyx::dbe::ntxfile
