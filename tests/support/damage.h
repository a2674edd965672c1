#pragma once
// Damage done to copies of real table files, the way a failing disk, a cut
// copy or another program leaves them: index pages, table headers, records
// cut short, memo files. Each damage works on the file's bytes.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace pyx::test {

inline std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}
inline void putFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

namespace damage {

inline uint32_t rd32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
inline uint16_t rd16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
inline void wr16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
inline void wr32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// NTX: the header's root page address at 4, the key expression at 22; a
// page holds its item count, then the offsets of its items, each item
// starting with the address of the page to its left.
inline size_t ntxRoot(const std::string& n) { return rd32(n, 4); }

inline void rootItemCount(std::string& n) { wr16(n, ntxRoot(n), 0x7FFF); }
inline void rootAddress(std::string& n) { wr32(n, 4, 1500); }
inline void pagePointer(std::string& n) {
    const size_t root = ntxRoot(n);
    wr32(n, root + rd16(n, root + 2), 0x00FFFF00);  // the first item's left page, far beyond the end
}
inline void itemOffset(std::string& n) { wr16(n, ntxRoot(n) + 2, 1020); }
// The entries of an NTX file in key order, read from its bytes: where each
// one sits (its page and slot), its record and key, and whether its page is
// a leaf. Stops at a page address outside the file.
struct NtxEntry {
    size_t page = 0;
    int slot = 0;
    uint32_t recno = 0;
    std::string key;
    bool leaf = false;
};
inline size_t ntxItem(const std::string& n, size_t page, int slot) { return page + rd16(n, page + 2 + 2 * size_t(slot)); }
inline std::vector<NtxEntry> ntxEntries(const std::string& n) {
    std::vector<NtxEntry> out;
    const size_t keySize = rd16(n, 14);
    std::function<void(size_t, int)> walk = [&](size_t page, int depth) {
        if (page < 1024 || page % 1024 || page + 1024 > n.size() || depth > 64) return;
        const int count = rd16(n, page);
        const bool leaf = rd32(n, ntxItem(n, page, 0)) == 0;
        for (int i = 0; i <= count; ++i) {
            const size_t it = ntxItem(n, page, i);
            if (!leaf) walk(rd32(n, it), depth + 1);
            if (i < count) out.push_back(NtxEntry{page, i, rd32(n, it + 4), n.substr(it + 8, keySize), leaf});
        }
    };
    walk(ntxRoot(n), 0);
    return out;
}
inline void ntxSetRecno(std::string& n, const NtxEntry& e, uint32_t recno) {
    wr32(n, ntxItem(n, e.page, e.slot) + 4, recno);
}
// Two entries of one leaf made to point at each other's record, as a torn
// page write leaves them: keys and tree stay sound.
inline void ntxSwapRecords(std::string& n, const NtxEntry& a, const NtxEntry& b) {
    ntxSetRecno(n, a, b.recno);
    ntxSetRecno(n, b, a.recno);
}
// The key of an entry overwritten in place (as long as the key; its page
// and record stay).
inline void ntxSetKey(std::string& n, const NtxEntry& e, const std::string& key) {
    n.replace(ntxItem(n, e.page, e.slot) + 8, key.size(), key);
}
// The branch page that points at page, and the slot of that pointer; page 0
// when none does.
struct NtxParent {
    size_t page = 0;
    int slot = 0;
};
inline NtxParent ntxParentOf(const std::string& n, size_t child) {
    NtxParent found;
    std::function<void(size_t, int)> walk = [&](size_t page, int depth) {
        if (found.page || page < 1024 || page % 1024 || page + 1024 > n.size() || depth > 64) return;
        const int count = rd16(n, page);
        if (rd32(n, ntxItem(n, page, 0)) == 0) return;
        for (int i = 0; i <= count && !found.page; ++i) {
            const size_t c = rd32(n, ntxItem(n, page, i));
            if (c == child) found = {page, i};
            else walk(c, depth + 1);
        }
    };
    walk(ntxRoot(n), 0);
    return found;
}
// Two child addresses of a branch page exchanged: every page stays sound by
// itself, the tree leads a search into the wrong one.
inline void ntxSwapChildren(std::string& n, size_t page, int a, int b) {
    const size_t ia = ntxItem(n, page, a), ib = ntxItem(n, page, b);
    const uint32_t ca = rd32(n, ia), cb = rd32(n, ib);
    wr32(n, ia, cb);
    wr32(n, ib, ca);
}
// A page's item count set to another value (its items stay where they are).
inline void ntxSetCount(std::string& n, size_t page, int count) { wr16(n, page, uint16_t(count)); }
// The header of another xBase program: none of this program's own fields
// in the header's last bytes.
inline void ntxForeignHeader(std::string& n) {
    for (size_t i = 1000; i < 1024; ++i) n[i] = '\0';
}

// The key expression replaced by another field's name (a key of another type).
inline std::function<void(std::string&)> keyExpression(const std::string& field) {
    return [field](std::string& n) {
        for (size_t i = 0; i < 40; ++i) n[22 + i] = i < field.size() ? field[i] : '\0';
    };
}

// DBF: the last record cut short by some bytes (the end mark goes too).
inline std::function<void(std::string&)> cutShort(size_t bytes) {
    return [bytes](std::string& d) { d.resize(d.size() - (d.back() == '\x1A' ? 1 : 0) - bytes); };
}
// The name of field `field` (1-based) overwritten with bytes no dBase program writes.
inline std::function<void(std::string&)> fieldName(int field) {
    return [field](std::string& d) { d.replace(size_t(32 * field), 4, "\x01\xFF\x1B["); };
}

// DBF: where record n (1-based) begins, by the header's length and record size.
inline size_t dbfRecordAt(const std::string& d, int n) {
    return rd16(d, 8) + size_t(n - 1) * rd16(d, 10);
}
// DBF: record n overwritten with zero bytes, as a torn write leaves it.
inline std::function<void(std::string&)> recordZeroed(int n) {
    return [n](std::string& d) {
        const size_t at = dbfRecordAt(d, n);
        for (size_t i = at; i < at + rd16(d, 10) && i < d.size(); ++i) d[i] = '\0';
    };
}
// DBF: record n overwritten with bytes no writer puts there (a bad sector).
inline std::function<void(std::string&)> recordGarbage(int n) {
    return [n](std::string& d) {
        const size_t at = dbfRecordAt(d, n);
        uint32_t x = 0x9E3779B9u;
        for (size_t i = at; i < at + rd16(d, 10) && i < d.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            d[i] = char(0x80 | (x >> 24));
        }
    };
}
// DBF: the file cut inside record n.
inline std::function<void(std::string&)> cutInsideRecord(int n) {
    return [n](std::string& d) { d.resize(std::min(d.size(), dbfRecordAt(d, n) + rd16(d, 10) / 2)); };
}
// DBF: the header's length moved by delta bytes, its field list as it was.
inline std::function<void(std::string&)> headerLength(int delta) {
    return [delta](std::string& d) { wr16(d, 8, uint16_t(rd16(d, 8) + delta)); };
}
// The first bytes of a file zeroed (a table's header block).
inline std::function<void(std::string&)> headerZeroed(size_t bytes) {
    return [bytes](std::string& d) {
        for (size_t i = 0; i < bytes && i < d.size(); ++i) d[i] = '\0';
    };
}

// DBT: cut after its header block, as an interrupted copy leaves it: the
// records point to blocks that are not there.
inline void memoCut(std::string& m) { m.resize(512); }
// DBT: cut inside its header block.
inline void memoHeaderCut(std::string& m) { m.resize(100); }

}  // namespace damage

struct FileDamage {
    const char* name;
    const char* file;  // in the data directory
    std::function<void(std::string& bytes)> apply;
};

// Applies a damage to the file in dir (with its trailing "/"); false when
// the file is not there.
inline bool damageFile(const std::string& dir, const FileDamage& d) {
    const std::string p = dir + d.file;
    std::string bytes = fileBytes(p);
    if (bytes.empty()) return false;
    d.apply(bytes);
    putFileBytes(p, bytes);
    return true;
}

}  // namespace pyx::test
