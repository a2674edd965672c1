// The file store (IN) and the per-workstation versions (VC).
#include "tables/store.h"

#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kIN{"IN_USE", "IN", 50, false, IN_creat, IN_ILIST};
const detail::MemberSpec kVC{"VC_USE", "VC", 51, true, VC_creat, VC_ILIST};

// An empty directory stands for the data directory; either way the result can be put straight in
// front of a file name.
std::string dirOrData(const std::string& cPath) {
    return cPath.empty() ? detail::withSeparator(c_DatP) : detail::preparePath(cPath);
}
}  // namespace

bool IN_creat(const std::string& cFile, const std::string& cDriver) {
    // IID takes its width from the same constant as in VC, so an id fits both tables alike.
    static const Structure s = {
        {"IID", 'C', kStoreIdWidth, 0}, {"IName", 'C', 96, 0}, {"IVersion", 'C', 14, 0},
        {"ID", 'C', 4, 0},              {"IInhalt", 'M', 10, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// Joins cPath and cBase without adding a separator, so cPath must already end in one. The table
// has a single index: a selection without the digit 1 gives an empty list unless lAll is set.
IndexList IN_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, "IID", false});
    return l;
}

bool IN_INDEX(const std::string& cBase, const std::string& cPath) {
    // lAll is true, so the index is built regardless of any selection.
    return I_MAKE(IN_ILIST(cBase, dirOrData(cPath), true));
}

int IN_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kIN, lOpen, detail::plainBase(a.cBase.value_or("QVI")), a);
}

bool VC_creat(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"ArbPlatz", 'C', kStoreHostWidth, 0}, {"IID", 'C', kStoreIdWidth, 0}, {"IVersion", 'C', 14, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList VC_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // The key joins two fixed-width fields, 15 + 16 = 31 characters. A search must therefore pad
    // the workstation id to 15, or the id behind it starts at the wrong place.
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, "ArbPlatz + IID", false});
    return l;
}

bool VC_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(VC_ILIST(cBase, dirOrData(cPath), true));
}

int VC_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kVC, lOpen, detail::plainBase(a.cBase.value_or("QVV")), a);
}

}  // namespace pyx
