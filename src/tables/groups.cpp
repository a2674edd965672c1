// User groups (GR) and work-place permissions (UW).
#include "tables/groups.h"

#include <cmath>

#include "platform/dbe/dbe.h"
#include "platform/xbase/arrays.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {

// GR has no index list because its records are addressed by number: record k is group k, and an
// index order would break the walks from the top below.
const detail::MemberSpec kGR{"GR_USE", "GR", 52, false, GR_CREAT, nullptr};
const detail::MemberSpec kUW{"UW_use", "UW", 48, true, UW_CREAT, UW_ILIST};

bool flagOr(const xb::Value& v, bool def) { return v.isLogical() ? v.logical() : def; }

// The reference is writable, so LADEGRPN8 fills and resizes the caller's own arrays.
xb::Array& arrayOf(const xb::Value& v, const char* fn) {
    if (!v.isArray() || !v.arr()) throw xb::XbError(xb::EG_ARG, "no array", fn);
    return *v.arr();
}

// The text of a key from the language library, through llr as the text layer
// registers it; "" before it has (as llr gives without a library).
std::string languageText(const char* key) {
    if (!xb::findFunction("LLR")) return {};
    std::vector<xb::Value> args{xb::Value(key)};
    xb::Value v = xb::callFunction("LLR", args);
    return v.isText() ? v.str() : std::string();
}

// LOCKED is reached only when the timed attempt fails, and its answer then decides whether the
// record counts as held.
bool lockCurrent() { return REC_LOCK(5) || LOCKED("R"); }

bool appendRecord() { return ADD_REC(10) || LOCKED("A"); }

}  // namespace

// ---- Table families -----------------------------------------------------------------

bool GR_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {{"Gruppe", 'C', 30, 0}, {"InVw", 'L', 1, 0}};
    return detail::createTable(cFile, s, cDriver);
}

int GR_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kGR, lOpen, detail::plainBase(a.cBase.value_or("QVO")), a);
}

bool UW_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {{"A", 'C', 5, 0}};
    return detail::createTable(cFile, s, cDriver);
}

IndexList UW_ILIST(const std::string& cBase, const std::string& cPath, bool lAll, const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + "1" + c_ExtI, "A", false});
    return l;
}

bool UW_INDEX(const std::string& cBase, const std::string& cPath) { return I_MAKE(UW_ILIST(cBase, cPath, true)); }

int UW_use(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kUW, lOpen, detail::plainBase(a.cBase.value_or("QVW")), a);
}

// ---- Group names ----------------------------------------------------------------------

int LADEGRPN8(const xb::Value& aDisplay, const xb::Value& aNames, int nMax, const xb::Value& lReload,
              const xb::Value& lClose, const xb::Value& lKeepLen) {
    xb::Array& names = arrayOf(aNames, "LADEGRPN8");
    xb::Array& display = arrayOf(aDisplay, "LADEGRPN8");
    const bool reload = flagOr(lReload, false);
    const bool close = flagOr(lClose, true);
    const bool keepLen = flagOr(lKeepLen, false);
    int area = 0;

    // A filled aNames serves as a cache: without lReload the display list is rebuilt from it, GR
    // is not opened and the result stays 0.
    if (reload || names.empty()) {
        // The caller's work area is selected again below whether or not GR opened.
        const int previous = dbe::SELECT();
        int opened = 0;
        OpenArgs open;
        open.lCreate = false;
        open.nArea = &opened;
        if (GR_USE(true, open) > 0) {
            area = opened;
            dbe::DBGOTOP();
            // The first record not in use ends the list, even if later ones are in use; SpeiGrpn8
            // sets that end mark.
            while (!dbe::Eof() && dbe::fieldGet("InVw").logical()) {
                const int64_t rec = dbe::RECNO();
                // Sizing to the record number ties element k to group k. On a reload the first
                // record also shrinks the array to one element, which drops the old names.
                xb::asize(names, long(rec));
                names[size_t(rec) - 1] = dbe::fieldGet("Gruppe");
                dbe::DBSKIP(1);
            }
            if (close) {
                OpenArgs shut;
                shut.nArea = opened;
                GR_USE(false, shut);
            }
        }
        dbe::DBSELECTAREA(previous);
        if (names.empty()) names.push_back(xb::Value(xb::padr(languageText("IC_ALLE"), 30)));
    }

    // Limits the count to the names present and turns a negative nMax into 0.
    const size_t n = size_t(std::max(0, std::min<int>(nMax, int(names.size()))));
    display.clear();
    for (size_t i = 0; i < n; ++i) {
        const xb::Value& name = names[i];
        // A blank name gets no display entry but keeps its number: with "A", "", "C" the third is
        // still shown as group 3.
        if (!name.isText() || xb::alltrim(name.str()).empty()) continue;
        // The number must travel in the text because sorting loses the position: it is the last
        // three characters, after the 30 of the name.
        display.push_back(xb::Value(xb::padr(name.str(), 30) + xb::str(double(i + 1), 3, 0)));
    }
    // Elements added here hold no text, which is where SpeiGrpn8 stops writing.
    if (!keepLen) xb::asize(names, std::max(0, nMax));
    xb::asort(display);
    return area;
}

bool SpeiGrpn8(const xb::Value& aNames, int nArea) {
    const xb::Array& names = arrayOf(aNames, "SpeiGrpn8");
    // nArea stays the current work area on return.
    dbe::DBSELECTAREA(nArea);
    dbe::DBGOTOP();
    bool allStored = true;

    auto write = [](const std::string& name, bool inUse) {
        dbe::fieldPut("Gruppe", xb::Value(name));
        dbe::fieldPut("InVw", xb::Value(inUse));
        DBCU();
    };

    for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].isText()) break;
        const int group = int(i + 1);
        if (dbe::Eof()) {
            // Record number = group number: a group gets a record only when
            // every group before it has one.
            if (group > kMaxGroups || dbe::LASTREC() != group - 1 || !appendRecord()) {
                // Nothing more can be stored after a failed append: the next name would land in
                // the record of this group and shift the numbering.
                allStored = false;
                break;
            }
            write(names[i].str(), true);
            dbe::DBGOTO(group + 1);  // end of file again
            continue;
        }
        if (lockCurrent())
            write(names[i].str(), true);
        else
            allStored = false;
        // The skip happens even when the lock was refused, so the next name still meets its own
        // record.
        dbe::DBSKIP(1);
    }

    // The record after the last name is cleared as the end mark for LADEGRPN8. With all records
    // used up, end of file serves as the mark and nothing is trimmed.
    if (!dbe::Eof()) {
        if (lockCurrent())
            write("", false);
        else
            allStored = false;
        dbe::DBSKIP(-1);
        // Only the blank names at the end are released. For "A", "", "C", "" with a fifth record
        // present, records 5 and 4 go out of use, while blank record 2 stays in use so that
        // loading gets past it to "C".
        while (!dbe::Bof() && xb::alltrim(dbe::fieldGet("Gruppe").str()).empty()) {
            if (lockCurrent()) {
                dbe::fieldPut("InVw", xb::Value(false));
                DBCU();
            } else {
                allStored = false;
            }
            dbe::DBSKIP(-1);
        }
    }
    return allStored;
}

// ---- Group sets -------------------------------------------------------------------------

bool GroupSet::has(int group) const {
    // The range check keeps the index inside part. Group 1 is bit 31 of part[0], group 32 its bit
    // 0, and group 33 is bit 31 of part[1]; set() must use the same mapping.
    if (group < 1 || group > kMaxGroups) return false;
    return (part[(group - 1) / 32] >> (31 - (group - 1) % 32)) & 1u;
}

void GroupSet::set(int group, bool on) {
    if (group < 1 || group > kMaxGroups) return;
    const uint32_t bit = 1u << (31 - (group - 1) % 32);
    uint32_t& p = part[(group - 1) / 32];
    p = on ? (p | bit) : (p & ~bit);
}

uint32_t GroupSet::fromNumber(double v) {
    // Written as a negation so that NaN is caught too; converting a value outside the range to
    // uint32_t would be undefined.
    if (!(v >= 0) || v > 4294967295.0) return 0;
    return uint32_t(std::floor(v));
}

GroupSet readGroupSet(const GroupFields& fields) {
    GroupSet s;
    for (int i = 0; i < 4; ++i) s.part[i] = GroupSet::fromNumber(dbe::fieldGet(fields.name[i]).num());
    return s;
}

void writeGroupSet(const GroupSet& set, const GroupFields& fields) {
    // A double holds every 32-bit number exactly, so readGroupSet gets back the same bits if the
    // field stores all the digits.
    for (int i = 0; i < 4; ++i) dbe::fieldPut(fields.name[i], xb::Value(double(set.part[i])));
}

}  // namespace pyx
