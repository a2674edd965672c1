#pragma once
// A reader of DBF files of its own, for reading back what a run wrote
// without the program's table engine: the header's count, code page byte and
// fields, and every record's fields as text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/damage.h"

namespace pyx::test {

struct TableBytes {
    bool ok = false;
    uint32_t count = 0;
    unsigned char codePage = 0;  // byte 29
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> records;  // in record order
    std::vector<bool> deleted;
};

inline TableBytes readTableBytes(const std::string& path) {
    TableBytes t;
    const std::string b = fileBytes(path);
    if (b.size() < 33) return t;
    t.count = damage::rd32(b, 4);
    t.codePage = static_cast<unsigned char>(b[29]);
    const size_t hdr = damage::rd16(b, 8), len = damage::rd16(b, 10);
    struct Field {
        std::string name;
        size_t at, width;
    };
    std::vector<Field> fields;
    size_t at = 1;
    for (size_t p = 32; p + 32 <= hdr && b[p] != '\r'; p += 32) {
        std::string name = b.substr(p, 11);
        name = name.substr(0, name.find('\0'));
        const size_t width = b[p + 11] == 'C' ? size_t(uint8_t(b[p + 16])) + 256 * size_t(uint8_t(b[p + 17]))
                                              : size_t(uint8_t(b[p + 16]));
        fields.push_back({name, at, width});
        t.names.push_back(name);
        at += width;
    }
    if (at != len || hdr + size_t(t.count) * len > b.size()) return t;
    for (uint32_t r = 0; r < t.count; ++r) {
        const size_t rec = hdr + size_t(r) * len;
        std::map<std::string, std::string> row;
        for (const Field& f : fields) row[f.name] = b.substr(rec + f.at, f.width);
        t.records.push_back(std::move(row));
        t.deleted.push_back(b[rec] == '*');
    }
    t.ok = true;
    return t;
}

}  // namespace pyx::test
