/*
 * Answers permission questions from rights strings in which a right's number is the position of
 * its level digit. zErlaubt and RECHT compare the strings held in the variables vUserZR and
 * vSysZR, while RECHTUD decodes the string of a user record through EUSRZR. CODUSRZR is the
 * counterpart that codes a string piece by piece with keys taken from an id. The fn adapters turn
 * the untyped arguments of calls by name into typed ones, and registerRightsFunctions publishes
 * them.
 */
#include "app/permissions.h"

#include <algorithm>
#include <vector>

#include "app/bookingdates.h"
#include "app/otherdata.h"
#include "app/subjectrights.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "records/rights.h"

namespace pyx::app {

namespace {

using xb::Value;

constexpr int kRightsLen = 100;
constexpr int kPiece = 10;
constexpr const char* kSysId = "////";

// Gives nullptr for an area without an open table, which EUSRZR turns into an empty string and the
// level tests therefore into level 0.
dbe::WorkArea* areaOrSelected(int nArea) {
    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea* a = nArea > 0 ? ws.findArea(nArea) : &ws.area();
    return a && a->used() ? a : nullptr;
}

// ---- Arguments of the calls by name ----------------------------------------------
const Value& arg(const std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }
int intArg(const std::vector<Value>& a, size_t i) {
    const Value& v = arg(a, i);
    return v.isNum() ? int(v.num()) : 0;
}
bool flagArg(const std::vector<Value>& a, size_t i, bool fallback) {
    const Value& v = arg(a, i);
    return v.isLogical() ? v.logical() : fallback;
}

Value fnZErlaubt(std::vector<Value>& a) { return Value(zErlaubt(intArg(a, 0), intArg(a, 1), arg(a, 2))); }
Value fnRechtUD(std::vector<Value>& a) { return Value(RECHTUD(intArg(a, 0), areaArg(arg(a, 1)))); }
Value fnUErlaubt(std::vector<Value>& a) {
    return Value(uErlaubt(flagArg(a, 0, false), areaArg(arg(a, 1)), flagArg(a, 2, false)));
}
// An argument that is missing or not a number is passed on as 0.
Value fnMebbUg(std::vector<Value>& a) {
    auto n = [&](size_t i) { return arg(a, i).isNum() ? arg(a, i).num() : 0.0; };
    return Value(MebbUg(n(0), n(1), n(2), n(3), areaArg(arg(a, 4))));
}
Value fnBuDtErl(std::vector<Value>& a) {
    Value user = arg(a, 1);
    // A text here is an alias and becomes its area number. A value of another type goes through
    // unchanged.
    if (user.isText()) user = Value(double(areaArg(user)));
    return Value(BuDtErl(arg(a, 0).date(), user, arg(a, 2), arg(a, 3)));
}

}  // namespace

int areaArg(const Value& v) {
    if (v.isNum()) return int(v.num());
    if (v.isText()) return dbe::SELECT(xb::alltrim(v.str()));
    return 0;
}

int rightLevel(std::string_view rights, int nRight) {
    // Positions 1-4 hold the owner's id, never a level.
    if (nRight < 5 || nRight > int(rights.size())) return 0;
    // Positions count from 1, so right 41 is read from index 40.
    const char c = rights[size_t(nRight) - 1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

bool variableFlag(std::string_view name, bool fallback) {
    Value v;
    return xb::getVariable(name, v) && v.isLogical() ? v.logical() : fallback;
}
double variableNumber(std::string_view name, double fallback) {
    Value v;
    return xb::getVariable(name, v) && v.isNum() ? v.num() : fallback;
}
std::string variableText(std::string_view name) {
    Value v;
    return xb::getVariable(name, v) && v.isText() ? v.str() : std::string();
}

void showRefusal(const std::string& text) { INFO(gui::SetAppFocus(), llr("ZUGRVERW_I"), text); }

// The user's string is tested first, so its box wins when both strings refuse. A missing variable
// reads as an empty string, hence level 0, and refuses every level from 1 up. Example for level 2
// with user level 3: system level 2 grants, level 1 refuses with the text about the kind of
// access, and level 0 refuses with the DZTGESP_I text.
bool zErlaubt(int nRight, int nLevel, const xb::Value& lMsg) {
    const bool msg = lMsg.isLogical() ? lMsg.logical() : true;
    if (nLevel <= 0) return true;
    if (rightLevel(variableText("vUserZR"), nRight) < nLevel) {
        if (msg) showRefusal(llr("ZUGRIFF_I") + llr("NIERLAUB_I"));
        return false;
    }
    const int sys = rightLevel(variableText("vSysZR"), nRight);
    if (sys >= nLevel) return true;
    if (msg) {
        if (sys == 0)
            showRefusal(llr("ZUGRIFF_I") + llr("DZTGESP_I"));
        else
            showRefusal(llr("ZUGRIFF_I") + llr("ZUGRART_I") + llr("NIERLAUB_I"));
    }
    return false;
}

int RECHT(int nRight) {
    // Example: user level 3 and system level 1 give 1.
    return std::min(rightLevel(variableText("vUserZR"), nRight), rightLevel(variableText("vSysZR"), nRight));
}

int RECHTUD(int nRight, int nArea) { return rightLevel(EUSRZR(nArea), nRight); }

std::string EUSRZR(int nArea) {
    dbe::WorkArea* a = areaOrSelected(nArea);
    if (!a) return {};
    const std::string id = a->get("ID").str();
    std::string coded = a->get("D").str();
    // Padding or cutting to 100 characters guarantees ten full pieces, so substr cannot run past
    // the end even when D is empty or shorter.
    coded.resize(kRightsLen, ' ');
    // Both keys come from the record's own ID, so D must be coded anew with CODUSRZR whenever that
    // ID changes.
    const int k1 = STE(id, 1), k2 = STE(id, 2);
    std::string out;
    out.reserve(kRightsLen);
    for (int k = 0; k < kRightsLen / kPiece; ++k) out += PWDEC(coded.substr(size_t(k * kPiece), kPiece), k1, k2);
    return out;
}

std::string CODUSRZR(std::string_view cRights, std::string_view cID) {
    std::string plain(cRights.substr(0, kRightsLen));
    plain.resize(kRightsLen, ' ');
    const int k1 = STE(cID, 1), k2 = STE(cID, 2);
    std::string out;
    out.reserve(kRightsLen);
    for (int k = 0; k < kRightsLen / kPiece; ++k) out += PWCOD(plain.substr(size_t(k * kPiece), kPiece), k1, k2);
    return out;
}

std::string ESYSZR() {
    dbe::WorkArea& a = dbe::workspace().area();
    // Saved before the seek, which moves the record pointer.
    const int64_t rec = a.used() ? a.recNo() : 0;
    if (!a.used() || !a.seek(Value(kSysId))) {
        gui::MsgBox("ERROR 00", "SysZr");
        QVEnde(Value(false));
    }
    std::string sys = EUSRZR(a.number());
    // Back on the record that was current (by number: ids need not be unique).
    a.goTo(rec);
    return sys;
}

void registerRightsFunctions() {
    // The initialiser of a local static runs once, even when several threads arrive together, so
    // repeated calls register nothing again.
    static const bool done = [] {
        xb::registerFunction("zErlaubt", fnZErlaubt);
        xb::registerFunction("RECHTUD", fnRechtUD);
        xb::registerFunction("uErlaubt", fnUErlaubt);
        xb::registerFunction("MebbUg", fnMebbUg);
        xb::registerFunction("BuDtErl", fnBuDtErl);
        return true;
    }();
    (void)done;
}

}  // namespace pyx::app
