#pragma once
// The subject check of every subject entry field: BetrWahl reads a typed
// text as an exact name, a name prefix to complete or (where the caller
// allows) a wildcard pattern, positions the subject table on the subject
// found, checks status and access, creates a new subject after asking where
// allowed, and gives back a filter criterion over the subject table and a
// caption of the choice. Betreff runs it from a field's valid block.
//
// Logical arguments given as values take their defaults when they are not
// logicals. Typed text enters a criterion only as a quoted literal.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
class XbpSLE;
class XbpStatic;
}  // namespace gui

// The wildcard comparison of the criteria: "*" any run of characters, "?"
// exactly one; the whole text must match. Trailing blanks of both texts do
// not count, so a fixed-width stored name matches "PR?JEKT" as "PROJEKT"
// does. Registered by name as LIKE(pattern, text).
bool like(std::string_view pattern, std::string_view text);

// Outputs of a choice: the criterion, its caption and whether a subject was
// found or created.
struct SubjectSelection {
    std::string cPrjSelKrit = ".t.";
    std::string ProjektAuswahl;
    bool lTreffer = false;
};

// nBer: the subject table's work area (empty: alias BZ); nUD: the user
// table's (for the subject counter). cEingabe comes back completed,
// shortened, blanked or emptied; nNr receives the subject number.
bool BetrWahl(const xb::Value& nBer, const xb::Value& nUD, std::string& cEingabe, double& nNr,
              const xb::Value& lPrjErfErl = {}, const xb::Value& lJokerErl = {}, const xb::Value& lWahlzwang = {},
              const xb::Value& lStatIgn = {}, const xb::Value& lOhneFrage = {}, const xb::Value& lMitTypVg = {},
              const xb::Value& unused = {}, SubjectSelection* out = nullptr);

// May the logged-in user book on the subject on which work area area
// stands: its status below nPrjBVS (unless lStatIgn) and access (the
// supervisor, the subject's leader, right 42 at 3, or a shared group).
bool BetrBuchbar(int area, bool lStatIgn = false);

// A dialog that shows the subject's two info lines beside its field.
class SubjectInfoLines {
public:
    virtual ~SubjectInfoLines() = default;
    gui::XbpStatic* BetrInfo1 = nullptr;
    gui::XbpStatic* BetrInfo2 = nullptr;
};

// The valid block's check of a subject field (an entry field or a combo
// box, read with getData and written with setData); true when the field
// holds an acceptable subject (the subject table then stands on it) or,
// where allowed, is empty. A refused text is written back into the field and
// the focus stays there. oDlg: a SubjectInfoLines dialog when lAktuInfo.
bool Betreff(gui::XbpWindow* oSLE, gui::XbpWindow* oDlg, const xb::Value& nBZ, const xb::Value& nUD,
             const xb::Value& lAktuInfo = {}, const xb::Value& lPrjErfErl = {}, const xb::Value& lJokerErl = {},
             const xb::Value& lWahlzwang = {}, const xb::Value& lOhneFrage = {}, const xb::Value& lMitTypVg = {},
             SubjectSelection* out = nullptr, const xb::Value& lStetsPruefen = {}, const xb::Value& lStatIgn = {});

namespace bookings {
// Registers LIKE, BetrWahl and Betreff (fields and dialogs as window handles;
// criterion, caption and found flag by reference) for calls by name, and
// Betreff in place of the entry's default (the same arguments).
void registerSubjectCheck();
}  // namespace bookings

}  // namespace pyx
