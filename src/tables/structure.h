#pragma once
// Field lists and index lists: the two descriptions every table family hands
// to the access layer.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbe/dbe.h"

namespace pyx {

// One row of a structure array: {field name, type letter, width, decimals},
// as the engine's create takes it.
using FieldDef = dbe::FieldSpec;
using Structure = dbe::Structure;

// One entry of an index list: {index file name, key expression, descending}.
struct IndexEntry {
    std::string file;  // directory + name + c_ExtI
    std::string key;   // key expression text, handed on exactly as written
    bool descending = false;
    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};
using IndexList = std::vector<IndexEntry>;

// Index k is chosen when lAll is true or the selection holds the digit k
// anywhere ("12" and "21" choose the same two).
inline bool indexSelected(bool lAll, std::string_view cSelect, int digit) {
    return lAll || cSelect.find(char('0' + digit)) != std::string_view::npos;
}

// Bytes of one record: the deletion flag plus every field's width.
inline int recordLength(const Structure& s) {
    int n = 1;
    for (const auto& f : s) n += f.width;
    return n;
}

}  // namespace pyx
