#pragma once
// User groups and work-place permissions.
//
// GR ("QVO", area 52): one record per group, record k names group k; the
// groups in use are the records from 1 on whose InVw is .T.. Membership is not
// kept here but as the bits of a group set in the user records (A, UDH, UDI,
// UDJ) and in the subjects' booking rights (BZA to BZD).
//
// UW ("QVW", area 48): one record per permitted pair of user and workstation,
// A = user code (3) + workstation code (2); a deleted record grants nothing.
#include <cstdint>
#include <string>

#include "platform/xbase/value.h"
#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

inline constexpr int kMaxGroups = 128;

// ---- Table families -------------------------------------------------------------
// GR is opened without an index and, by default, never created.
int GR_USE(bool lOpen = false, const OpenArgs& a = {});
bool GR_CREAT(const std::string& cFile, const std::string& cDriver = "");

int UW_use(bool lOpen = false, const OpenArgs& a = {});
bool UW_CREAT(const std::string& cFile, const std::string& cDriver = "");
// {cPath + cBase + "1" + c_ExtI, "A", .F.} when lAll or "1" in cSelect.
IndexList UW_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool UW_INDEX(const std::string& cBase, const std::string& cPath);

// ---- Group names ------------------------------------------------------------------
// Loads the group names. aNames (element k = name of group k, 30 characters)
// is read from GR when lReload is .T. or aNames is empty; left as it was when
// GR does not open, and then, if empty, the single entry of the text of
// "IC_ALLE". aDisplay becomes one entry per named group among the first nMax,
// name padded to 30 + number in 3, sorted. aNames ends sized to nMax unless
// lKeepLen. lClose (default .T.) closes GR again. Non-logical flags take
// their defaults. Result: the work area GR was opened in, 0 when no load was
// done.
int LADEGRPN8(const xb::Value& aDisplay, const xb::Value& aNames, int nMax = kMaxGroups,
              const xb::Value& lReload = {}, const xb::Value& lClose = {}, const xb::Value& lKeepLen = {});

// Writes element i of aNames into record i of GR open in nArea (up to the
// first element that is no text), marks the record after the last element and
// a trailing run of blank names as not in use. A group that has no record yet
// gets one appended (up to group 128), so record number = group number stays
// true. Each write holds a record lock (5 s, then the retry question) and is
// committed. False when any name could not be stored (a lock or append
// refused); the other names are stored all the same.
bool SpeiGrpn8(const xb::Value& aNames, int nArea);

// ---- Group sets ---------------------------------------------------------------------
// The 128 groups as four 32-bit numbers; group 1 is the most significant bit
// of the first.
struct GroupSet {
    uint32_t part[4] = {0, 0, 0, 0};

    bool has(int group) const;         // false outside 1..128
    void set(int group, bool on = true);  // ignored outside 1..128
    friend bool operator==(const GroupSet&, const GroupSet&) = default;
    // A stored number as the 32 bits it holds (outside 0..2^32-1: 0).
    static uint32_t fromNumber(double v);
};

// Field names of the group set of a user record and of a subject.
struct GroupFields {
    const char* name[4];
};
inline constexpr GroupFields kUserGroupFields{{"A", "UDH", "UDI", "UDJ"}};
inline constexpr GroupFields kSubjectGroupFields{{"BZA", "BZB", "BZC", "BZD"}};

// The group set of the current record of the current work area; written
// without a lock (the caller holds the record).
GroupSet readGroupSet(const GroupFields& fields);
void writeGroupSet(const GroupSet& set, const GroupFields& fields);

}  // namespace pyx
