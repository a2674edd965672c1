// The rights catalogue and its way into and out of the stored rights string.
#include "users/rightscat.h"

#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx::users {

namespace {

using xb::Value;

// How caption() sets the text: Plain as it is, Indent behind two blanks, Indent2 behind four,
// Spread as the prefix followed by BREIT of the text.
enum class Form { Plain, Indent, Indent2, Spread };

// One catalogue entry: level keys "" for a level the right does not have,
// "*" for the composed level-1 text of right 11.
struct Entry {
    // Counted from 1 in the rights string, so position 41 is index 40. Positions 1 to 4 hold the
    // id, and no entry uses 9 or 10, which hold the supervisor flag.
    int pos;
    Form form;
    const char* caption;
    const char* prefix;  // before a spread caption
    // The index is the level. A missing level in the middle must stay as "" so that the later ones
    // keep their place: right 46 has no level 2 but has a level 3.
    const char* lv[4];
    bool noHotKey = false;
};

// ZRLISTE compares these two by pointer, so the table has to use NO and YES themselves to profit
// from the texts looked up beforehand. A literal of the same spelling would at worst cost another
// llr call.
constexpr const char* NO = "REKEINZUG_I";
constexpr const char* YES = "REZUGRIFF_I";

// Built on the first call and kept from then on. The order here is the row order of ZRLISTE, so a
// sub-right belongs directly below its main right.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> e = {
        {100, Form::Plain, "REPROGZUT_I", "", {NO, "REPZEINGE_I", "REALLEGER_I", ""}},
        {5, Form::Plain, "RESTECHUH_I", "", {"REKEINECH_I", "REKOMGEHT_I", "REDARFBET_I", ""}},
        {6, Form::Indent, "REZEITBUC_I", "", {NO, "RESEHEN_I", "REAUFTEIL_I", "REBETRUMB_I"}},
        {7, Form::Indent, "RETERMBUC_I", "", {NO, "RESEHEN_I", "REERFASS_I", "REAENDERN_I"}},
        {8, Form::Indent, "RESTDZETL_I", "", {NO, "RENIVORAU_I", "REVORAUS_I", ""}},
        {11, Form::Indent, "REDATMWA_I", "", {"RENURTAG_I", "*", "REACHTTAG_I", "REBELIEB_I"}},
        {20, Form::Plain, "REINFO_I", "", {NO, "RETAGBER_I", "REPROJBER_I", "REGESAMT_I"}},
        {21, Form::Indent, "REANWELI_I", "", {NO, "REUNTERGE_I", "IC_ALLEMA", ""}},
        {24, Form::Indent, "MALTITL_FT", "", {NO, "REUNTERGE_I", "IC_ALLEMA", ""}},
        {40, Form::Plain, "REDATEN_I", "", {NO, YES, "", ""}},
        {41, Form::Indent, "REMAWAHL_I", "", {"RESELBST_I", "REPROJGRP_I", "REUNTEROR_I", "REALLEEIN_I"}},
        {51, Form::Indent2, "REMADATEN_I", "", {"REKEINE_I", "UDSDSTAMMD", "REORGANIS_I", "REFINANZ_I"}},
        {42, Form::Indent, "REPROJWAH_I", "", {"REKEINE_I", "REEIGENE_I", "REERZEUG_I", "IC_ALLE"}},
        {52, Form::Indent2, "REPROJDA_I", "", {"REKEINE_I", "UDSDSTAMMD", "REORGADA_I", "REFINANZ_I"}},
        {53, Form::Indent2, "REPRJKOP_I", "", {NO, YES, "", ""}},
        {43, Form::Indent, "REGRUPPE_I", "", {NO, "REGRPZUG_I", "REBENGRP_I", ""}},
        {48, Form::Indent, "REDGWAHL_I", "", {"REEIGENE_I", "IC_ALLE", "", ""}},
        {44, Form::Indent, "DAMNFEIERMP_I", "", {NO, YES, "", ""}},
        {45, Form::Indent, "DAMNLOHNAMP_I", "", {NO, YES, "", ""}},
        {46, Form::Indent, "DAMNARBEIMP_I", "", {NO, "RELOHNAR_I", "", "REERZALL_I"}},
        {60, Form::Plain, "REOPTIGR_I", "", {NO, YES, "", ""}},
        {61, Form::Indent, "REHARDWA_I", "", {NO, YES, "", ""}},
        {62, Form::Indent, "READMINP_I", "", {NO, YES, "", ""}},
        {63, Form::Indent, "RETECHNP_I", "", {NO, YES, "", ""}},
        {64, Form::Indent, "REPERIWE_I", "", {NO, YES, "", ""}},
        {65, Form::Indent, "REENDLOS_I", "", {NO, YES, "", ""}},
        {70, Form::Plain, "REZUSATZ_I", "", {NO, YES, "", ""}},
        {71, Form::Indent, "REEXPIMP_I", "", {NO, "REEXPORT_I", "REEXUIMP_I", ""}},
        {77, Form::Indent, "REREINDI_I", "", {NO, YES, "", ""}},
        {16, Form::Indent, "REOFFBUC_I", "", {NO, YES, "", ""}, true},
        {27, Form::Spread, "REWFL", "", {NO, "REWFL1", "REWFL2", "REWFL3"}},
        {79, Form::Spread, "RELOHNPR_I", "P:Y:R - ", {NO, "REZUTRIT_I", "REABRECH_I", "REOPTION_I"}},
        {17, Form::Indent, "REERGEBN_I", "", {NO, YES, "REAUSGWA_I", ""}},
        {80, Form::Indent, "Z4PN01", "", {"Z4PT01", "Z4PT02", "Z4PT03", "Z4PT04"}},
        {19, Form::Spread, "R_PERSPLA", "P:Y:T - ", {NO, "RESEHEN_I", "REBETRUMB_I", "RESYSKONF"}},
        {25, Form::Indent, "R_PPUSRWA", "", {NO, "REUNTERGE_I", "IC_ALLEMA", ""}},
        {14, Form::Spread, "REQVTTOO_I", "P:Y:W - ", {NO, YES, "", ""}},
        {15, Form::Indent, "REFILIAL_I", "", {NO, "REIMPORT_I", "REEXPORT_I", "REFILSTD_I"}},
        {18, Form::Spread, "REZUTRITT", "P:Y:V - ", {NO, "RENURAUSW", "REREERTEI", "RESYSKONF"}},
    };
    return e;
}

std::string caption(const Entry& e) {
    std::string text = llr(e.caption);
    // HKEXT is applied before the blanks of the indent are added.
    if (e.noHotKey) text = HKEXT(text);
    switch (e.form) {
        case Form::Plain: return text;
        case Form::Indent: return "  " + text;
        case Form::Indent2: return "    " + text;
        case Form::Spread: return e.prefix + BREIT(text);
    }
    // Reached only by a value outside the four forms.
    return text;
}

// The level-1 text of right 11 names the days back bookings may be changed.
std::string daysBackText() {
    // The number is formatted six wide without decimals and then trimmed, so 30 becomes "    30"
    // and then "30" between the two texts.
    return llr("REVORTAG_I") + " " + xb::alltrim(xb::str(double(xz_RAeTge), 6, 0)) + " " + llr("Z4KB01");
}

// Reads a position counted from 1. Anything outside the string counts as level "0", so a short or
// empty string means no right: position 41 of a 40-character string gives "0".
std::string charAt(const std::string& s, int pos) {
    return pos >= 1 && size_t(pos) <= s.size() ? std::string(1, s[size_t(pos) - 1]) : std::string("0");
}

// The id in its stored width of four, blanks kept, because it is compared with the first four
// characters of the rights string. Without a work area it is four blanks.
std::string storedId(dbe::WorkArea* a) {
    std::string id = a ? a->get("ID").str() : std::string();
    id.resize(4, ' ');
    return id;
}

}  // namespace

// Derived from entries(), so a new catalogue entry appears here without a second list to maintain.
const std::vector<int>& rightsCataloguePositions() {
    static const std::vector<int> p = [] {
        std::vector<int> v;
        for (const Entry& e : entries()) v.push_back(e.pos);
        return v;
    }();
    return p;
}

// The first four characters act as a check that the string belongs to this id. With id "AB" the
// string must begin with "AB  "; otherwise the result is "AB  " and 96 zeros.
std::string normalRights(std::string_view decoded, std::string_view id) {
    std::string key(id.substr(0, std::min<size_t>(4, id.size())));
    key.resize(4, ' ');
    // The length test has to come first, before the comparison of the id. The blank test catches
    // an empty id with a blank string, where the four blanks would match and blanks would pass as
    // levels.
    if (decoded.size() < 4 || decoded.substr(0, 4) != key || xb::alltrim(std::string(decoded)).empty())
        return key + std::string(kRightsWidth - 4, '0');
    // A matching string is brought to exactly 100 characters: a longer one is cut, one of 60 gets
    // 40 zeros. Callers rely on this width when they index positions up to 100.
    std::string s(decoded.substr(0, kRightsWidth));
    s.resize(kRightsWidth, '0');
    return s;
}

Value ZRLISTE(int nArea, std::string& cUsrZR_r, bool& lSupAeq) {
    dbe::Workspace& ws = dbe::workspace();
    // Zero or a negative number means the selected work area. An unknown or unused area is treated
    // as none, which leads to a blank id.
    dbe::WorkArea* a = nArea > 0 ? ws.findArea(nArea) : &ws.area();
    if (a && !a->used()) a = nullptr;
    const std::string id = storedId(a);
    if (a && !xb::alltrim(a->get("D").str()).empty()) cUsrZR_r = app::EUSRZR(a->number());
    // Must follow the decoding above, as it checks the string against the id of the same record.
    // With D empty it is the caller's value that gets checked.
    cUsrZR_r = normalRights(cUsrZR_r, id);
    lSupAeq = cUsrZR_r.substr(8, 2) == "33";

    // The logged-in user's string is not normalised; charAt covers the case that it is too short.
    const std::string own = app::variableText("vUserZR");
    const std::string noAccess = llr(NO), access = llr(YES);
    // Turns a level key into its text. "" stays "", and "*" has to be caught before llr because it
    // is no text key.
    auto level = [&](const char* key) -> std::string {
        if (!*key) return {};
        if (key == NO) return noAccess;
        if (key == YES) return access;
        if (std::string_view(key) == "*") return daysBackText();
        return llr(key);
    };
    xb::Array rows;
    rows.reserve(entries().size());
    for (const Entry& e : entries()) {
        // The element order must match kZrPos to kZrLevel0 in the header, which count from 1.
        rows.push_back(Value::array({Value(double(e.pos)), Value(charAt(own, e.pos)), Value(charAt(cUsrZR_r, e.pos)),
                                     Value(caption(e)), Value(level(e.lv[0])), Value(level(e.lv[1])),
                                     Value(level(e.lv[2])), Value(level(e.lv[3]))}));
    }
    return Value::array(std::move(rows));
}

std::string ZRAUSARR(std::string_view cID, const Value& aRows, bool lSupAeq) {
    dbe::WorkArea& a = dbe::workspace().area();
    const std::string id = storedId(a.used() ? &a : nullptr);
    // Checked against the id in the record, not the one typed in the form. When the id is being
    // changed, the old string still matches and its rights are kept under the new id.
    const std::string stored = normalRights(a.used() ? app::EUSRZR(a.number()) : std::string(), id);
    std::string key(cID.substr(0, std::min<size_t>(4, cID.size())));
    key.resize(4, ' ');
    // Starting from the stored string keeps the positions for which no row is passed.
    std::string s = key + stored.substr(4);
    if (aRows.isArray() && aRows.arr()) {
        for (const Value& row : *aRows.arr()) {
            // A row too short to hold the shown level is passed over, and its position keeps the
            // stored character.
            if (!row.isArray() || row.arr()->size() < size_t(kZrShown)) continue;
            const xb::Array& r = *row.arr();
            const int pos = r[kZrPos - 1].isNum() ? int(r[kZrPos - 1].num()) : 0;
            const std::string lv = r[kZrShown - 1].isText() ? r[kZrShown - 1].str() : std::string();
            // The lower bound 5 protects the id. A row {41, own, "2"} writes "2" at index 40; an
            // empty level changes nothing.
            if (pos >= 5 && pos <= kRightsWidth && !lv.empty()) s[size_t(pos) - 1] = lv[0];
        }
    }
    // Written after the rows, so the flag decides positions 9 and 10 whatever a row holds.
    s.replace(8, 2, lSupAeq ? "33" : "10");
    return s;
}

const std::vector<std::string>& rightsCatalogueKeys() {
    static const std::vector<std::string> k = [] {
        // These two are used by daysBackText, which stands behind the "*" that the loop leaves
        // out.
        std::vector<std::string> v = {"REVORTAG_I", "Z4KB01"};
        for (const Entry& e : entries()) {
            v.push_back(e.caption);
            for (const char* l : e.lv)
                if (*l && std::string_view(l) != "*") v.push_back(l);
        }
        // Sorting must come first, because std::unique removes only equal neighbours, and keys
        // such as NO occur in many entries.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    return k;
}

}  // namespace pyx::users
