/*
 * Checks text typed into a subject field against the subject table and turns it into a subject
 * number, a filter criterion or a refusal. Betreff reads the control and runs BetrWahl, which
 * tells apart empty text, wildcard patterns, names on file and names to be created, and hands back
 * text, number and a SubjectSelection. BetrWahl puts the selected area and the order back but not
 * the record position, because Betreff reads the info lines from the record left current. The fn
 * wrappers offer the same checks to evaluated expressions and to the entry table once
 * registerSubjectCheck has run.
 */
#include "bookings/subjectcheck.h"

#include <cmath>
#include <mutex>

#include "app/entries.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/handles.h"
#include "platform/gui/lists.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/counters.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/globals.h"

namespace pyx {

namespace {

// Left-out arguments arrive as non-logical values, so each optional flag gets its default here and
// not at the call.
bool flagOr(const xb::Value& v, bool dflt) { return v.isLogical() ? v.logical() : dflt; }

// A literal of the text for a criterion: in double quotes as the criteria
// are written, in the evaluator's safe quoting when the text holds one.
std::string literal(const std::string& text) {
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    return xb::quoteText(text);
}

std::string fieldText(const char* name) {
    const xb::Value v = dbe::fieldGet(name);
    return v.isText() ? v.str() : std::string();
}

// Reads from the selected work area; a value that is not numeric counts as 0.
double fieldNum(const char* name) {
    const xb::Value v = dbe::fieldGet(name);
    return v.isNum() ? v.num() : 0;
}

int fieldWidth(const char* name) {
    // FIELDPOS counts from 1 and the structure vector from 0; an unknown field gives width 0,
    // which callers must allow for when they size text by it.
    const int pos = dbe::FIELDPOS(name);
    return pos > 0 ? dbe::dbStruct()[size_t(pos - 1)].width : 0;
}

// The owner of the check's boxes: the dialog of the control that has the focus.
gui::XbpWindow* boxOwner() { return gui::parentDialog(gui::SetAppFocus()); }

// Matches p from pi on against t from ti on; '?' stands for exactly one character, '*' for any
// run, also an empty one. The text must be used up when the pattern ends: "AB" does not match
// "ABC". The comparison is case-sensitive, so BetrWahl passes both sides in upper case.
bool likeFrom(std::string_view p, size_t pi, std::string_view t, size_t ti) {
    while (pi < p.size()) {
        if (p[pi] == '*') {
            while (pi < p.size() && p[pi] == '*') ++pi;
            // A star at the pattern's end takes whatever text is left, so nothing more needs
            // comparing.
            if (pi == p.size()) return true;
            // The star is tried at each length, starting with none. For "*B?" on "ABC", k = 0
            // fails on 'A' against 'B', and k = 1 matches 'B' and then 'C' for the '?'. k may
            // equal t.size(), so that the rest of the pattern is also tried on empty text.
            for (size_t k = ti; k <= t.size(); ++k)
                if (likeFrom(p, pi, t, k)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        if (p[pi] != '?' && p[pi] != t[ti]) return false;
        ++pi;
        ++ti;
    }
    return ti == t.size();
}

std::string_view rtrimView(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// From the current record on, in name order, the first subject whose
// upper-cased name passes the test; false at the end of the table.
template <class Test>
bool scanOn(Test test) {
    // The current record is tested before the first skip, so callers position the table first. On
    // success the table stays on the matching record, otherwise it stands at its end.
    for (; !dbe::Eof(); dbe::DBSKIP())
        if (test(xb::upper(fieldText("BEZ")))) return true;
    return false;
}

// A stored name check or creation hook refused or failing: logged, and the
// caller goes on with the setting's default.
void logRefused(const std::string& what, const std::string& text, const std::string& why) {
    LOG2DBF(xb::Value(what + ": " + text + " (" + why + ")"), xb::Value(2));
}

// xz_BzSyntax over the new name (private BetreffNeu): only registered
// functions, no assignments; a text that fails counts as its default ".T.".
bool nameAccepted() {
    try {
        const xb::Value r = xb::evalText(xz_BzSyntax, xb::Sandbox{});
        if (r.isLogical()) return r.logical();
        logRefused("xz_BzSyntax", xz_BzSyntax, "no logical result");
    } catch (const std::exception& e) {
        logRefused("xz_BzSyntax", xz_BzSyntax, e.what());
    }
    return true;
}

// The creation hook: a code block (or an expression giving one) run with the
// new name and the subject work area; registered functions only, and it may
// assign variables that are declared (never create one). True when it ran.
bool runCreationHook(const std::string& name, int area) {
    try {
        const xb::Value hook = xb::evalText(xz_BzAvSyn, xb::Sandbox{{"*"}});
        // A text that evaluates to something other than a block has done its work by being
        // evaluated; nothing more is called and it still counts as run.
        if (hook.isBlock()) {
            std::vector<xb::Value> args{xb::Value(name), xb::Value(area)};
            hook.call(args);
        }
        return true;
    } catch (const std::exception& e) {
        logRefused("xz_BzAvSyn", xz_BzAvSyn, e.what());
        return false;
    }
}

// Selects the remembered work area and puts the subject table's order back.
class AreaRestore {
public:
    AreaRestore() : prev_(dbe::SELECT()) {}
    // The order is put back first, while the subject area is selected, and then the caller's area.
    // If subjects() was not called, or the area has been closed since, the order step is skipped.
    // Exceptions are swallowed because one leaving a destructor would end the program.
    ~AreaRestore() {
        try {
            if (area_ > 0 && !dbe::ALIAS(area_).empty()) {
                dbe::DBSELECTAREA(area_);
                dbe::ordSetFocus(order_);
            }
            if (prev_ > 0) dbe::DBSELECTAREA(prev_);
        } catch (...) {
        }
    }
    void subjects(int area) {
        area_ = area;
        dbe::DBSELECTAREA(area);
        // ordSetFocus works on the selected area and returns the order that was active, so the
        // area has to be selected before it. Order 2 is the name order that the seeks on BEZ rely
        // on.
        order_ = dbe::ordSetFocus(2);
    }

private:
    int prev_;
    int area_ = 0;
    int order_ = 0;
};

// True when exactly one subject name begins with the typed text, compared
// in upper case over the name order. The table's position is kept.
bool onlyOneBeginsWith(int area, const std::string& typed) {
    // An empty key would be the beginning of every name, so it is turned away before any seek.
    const std::string key = xb::upper(xb::alltrim(typed));
    if (key.empty() || area <= 0) return false;
    AreaRestore restore;
    restore.subjects(area);
    const int64_t rec = dbe::RECNO();
    bool one = false;
    if (dbe::DBSEEK(xb::Value(key), false)) {
        // In name order all names with the same beginning stand next to each other, so looking at
        // one further record is enough. With "Road A" and "Road B" on file, "ROAD" finds the
        // first, the skip lands on the second, and the answer is false.
        dbe::DBSKIP(1);
        one = dbe::Eof() || xb::upper(fieldText("BEZ")).compare(0, key.size(), key) != 0;
    }
    // Goes back before restore leaves scope, while the subject area is still the selected one.
    dbe::DBGOTO(rec);
    return one;
}

}  // namespace

// Trailing blanks are cut on both sides, so a name padded to its field width compares like the
// bare name: "AB" matches "AB   ", but "AB?" does not, since no character is left for the '?'.
bool like(std::string_view pattern, std::string_view text) {
    return likeFrom(rtrimView(pattern), 0, rtrimView(text), 0);
}

// Judges the current record of the given area, so the caller must have positioned it. Both
// conditions have to hold: the status lies below the limit or is ignored, and the user has access
// as SUPV, as the number in BV, by permission or through MebbUg.
bool BetrBuchbar(int area, bool lStatIgn) {
    dbe::WorkArea& a = dbe::workspace().area(area);
    auto num = [&a](const char* f) {
        const xb::Value v = a.get(f);
        return v.isNum() ? v.num() : 0.0;
    };
    // The limit itself is already excluded: with nPrjBVS at 5, a REIHUNG of 4 passes and 5 does
    // not. A REIHUNG that is not numeric counts as 0.
    const bool status = lStatIgn || num("REIHUNG") < nPrjBVS;
    const bool access = xb::alltrim(vUserID) == "SUPV" || app::variableNumber("c_UsrNr") == num("BV") ||
                        app::zErlaubt(42, 3, xb::Value(false)) ||
                        app::MebbUg(app::variableNumber("vUserGZ1"), app::variableNumber("vUserGZ2"),
                                    app::variableNumber("vUserGZ3"), app::variableNumber("vUserGZ4"), area);
    return status && access;
}

// cEingabe and nNr are both input and output, and they can change even when the result is false: a
// partial hit completes the text and sets the number, a refusal may blank the text. Callers must
// go by the result, not by a filled number.
bool BetrWahl(const xb::Value& nBer, const xb::Value& nUD, std::string& cEingabe, double& nNr,
              const xb::Value& lPrjErfErlV, const xb::Value& lJokerErlV, const xb::Value& lWahlzwangV,
              const xb::Value& lStatIgnV, const xb::Value& lOhneFrageV, const xb::Value& lMitTypVgV,
              const xb::Value&, SubjectSelection* out) {
    const std::string notFound = llr("BZBETREFFN_I") + " " + xb::lower(llr("IC_NIGEFUNDEN"));
    AreaRestore restore;
    std::string caption = llr("IC_ALLEPRO");
    std::string crit = ".t.";
    bool result = false, found = false;
    xb::PrivateScope scope;
    // The private lives until this function returns; it is declared up front so that the name
    // check can read the new name under BetreffNeu.
    scope.declare("BetreffNeu", xb::Value(std::string()));
    const bool lPrjErfErl = flagOr(lPrjErfErlV, false);
    const bool lJokerErl = flagOr(lJokerErlV, false);
    const bool lWahlzwang = flagOr(lWahlzwangV, true);
    const bool lStatIgn = flagOr(lStatIgnV, false);
    const bool lOhneFrage = flagOr(lOhneFrageV, false);
    const bool lMitTypVg = flagOr(lMitTypVgV, true);

    const int area = nBer.isNum() && nBer.num() > 0 ? int(nBer.num()) : dbe::SELECT("BZ");
    // Without a subject area the function ends before out is filled, so the caller's selection
    // stays as it was passed in.
    if (area <= 0) return false;
    restore.subjects(area);

    auto pattern = [&](const std::string& pat) {
        crit = "like( " + literal(pat) + ", upper(BEZ) )";
        caption = llr("PROJMUST_I") + " \"" + pat + "\"";
    };
    auto refuseNotFound = [&] {
        result = false;
        INFO(boxOwner(), llr("BETRWAHL_I"), notFound);
    };

    const std::string typed = xb::alltrim(cEingabe);
    if (typed.empty()) {
        // Empty text is accepted when no choice is forced: the number becomes 0 and the criterion
        // stays ".t.", which selects all subjects. With a forced choice the result stays false and
        // nNr is not touched.
        if (!lWahlzwang) {
            nNr = 0;
            result = true;
        }
    } else {
        long S = xb::at("*", typed);
        long Q = xb::at("?", typed);
        // The positions count from 1 and are 0 when the character is absent, so the sum tests for
        // either one.
        const bool wild = S + Q > 0;
        if (lJokerErl && wild) {
            // A pattern yields a criterion instead of one subject: nNr is not set and found stays
            // false. The result is true unless a search below finds no matching name. A lone "*"
            // skips the search and keeps the criterion for all subjects.
            result = true;
            if (S == 1) {
                std::string name = xb::upper(xb::rtrim(typed.substr(1)));
                if (!name.empty()) {
                    // A pattern that begins with a wildcard has no leading text to seek, so the
                    // whole table is read from the top.
                    dbe::DBGOTOP();
                    bool hit;
                    if (Q > 0) {
                        const std::string pat = "*" + name;
                        pattern(pat);
                        hit = scanOn([&](const std::string& bez) { return like(pat, bez); });
                    } else {
                        // "*AB*" means names containing "AB", as the reports read it.
                        while (!name.empty() && name.back() == '*') name.pop_back();
                        name = xb::alltrim(name);
                        crit = literal(name) + " $ upper(BEZ)";
                        caption = llr("PROJWELC_I") + " \"" + name + "\" " + llr("PROJENTH_I");
                        hit = scanOn([&](const std::string& bez) { return bez.find(name) != std::string::npos; });
                    }
                    if (!hit) refuseNotFound();
                }
            } else {
                std::string text = typed;
                std::string name = xb::upper(text);
                if (S > 1) {
                    name = name.substr(0, size_t(S - 1));
                    bool dropped = false;
                    while (!name.empty() && name.back() == '?') {
                        name.pop_back();
                        text = text.substr(0, name.size());
                        dropped = true;
                    }
                    if (dropped) {
                        // Q was the position in the typed text and may have pointed at a dropped
                        // character; the branches below choose by the new value.
                        Q = xb::at("?", name);
                        text += "*";
                        cEingabe = text;
                    }
                }
                if (!name.empty()) {
                    bool hit = false;
                    if (Q == 1) {
                        const std::string pat = xb::upper(S > 1 ? xb::alltrim(text) : text);
                        pattern(pat);
                        dbe::DBGOTOP();
                        hit = scanOn([&](const std::string& bez) { return like(pat, bez); });
                    } else if (Q > 1) {
                        const long star = xb::at("*", text);
                        const std::string pat = xb::upper(S > 1 && star > 0 ? text.substr(0, size_t(star)) : text);
                        pattern(pat);
                        const std::string head = pat.substr(0, size_t(xb::at("?", pat) - 1));
                        // The soft seek starts at the first name not below the text before the
                        // first '?', as earlier names cannot match. For "A?B" the head is "A", and
                        // the scan then runs on from there.
                        dbe::DBSEEK(xb::Value(head), true);
                        hit = scanOn([&](const std::string& bez) { return like(pat, bez); });
                    } else {
                        char nnn[8];
                        std::snprintf(nnn, sizeof nnn, "%3d", int(name.size()));
                        // The criterion compares as many characters as the name has, the same test
                        // the seek makes. The length is padded to three places, so "AB" gives
                        // upper(substr(BEZ,1,  2)) == "AB".
                        crit = "upper(substr(BEZ,1," + std::string(nnn) + ")) == " + literal(name);
                        caption = llr("PROJBEGI_I") + " \"" + name + "\"";
                        hit = dbe::DBSEEK(xb::Value(name), false);
                    }
                    if (!hit) refuseNotFound();
                }
            }
        } else {
            const std::string key = xb::upper(typed);
            if (dbe::DBSEEK(xb::Value(key), false)) {
                const std::string stored = fieldText("BEZ");
                // The seek also stops on a name that merely begins with the key, and only a whole
                // match counts. Typing "ROAD" with "Road works" on file gives false, yet cEingabe
                // becomes "Road works"; Betreff uses that to complete the entry.
                result = key == xb::upper(xb::alltrim(stored));
                cEingabe = xb::rtrim(stored);
                nNr = fieldNum("NR");
                // The stored name goes in untrimmed because == compares whole strings, trailing
                // blanks included; the caption is trimmed for display.
                crit = "BEZ == " + literal(stored);
                caption = xb::rtrim(stored);
                found = true;
                if (result) {
                    if (!BetrBuchbar(area, lStatIgn)) {
                        result = false;
                        INFO(boxOwner(), llr("BETRWAHL_I"), llr("IC_KEINZUGRIFF"));
                        // The name of a subject the user may not book is replaced by blanks of the
                        // field's width, at least one, so that the caller does not show it.
                        cEingabe = std::string(size_t(std::max(fieldWidth("BEZ"), 1)), ' ');
                    }
                }
            } else if (lPrjErfErl && !wild) {
                // A new subject named exactly as typed.
                const bool ask = !(lOhneFrage && !xz_EbTm);
                // go turns false as soon as a step refuses; each later step tests it, so no record
                // is added after a refusal.
                bool go = true;
                if (ask && !JA(boxOwner(), notFound, llr("BZWAHL1DT_I"), xb::Value(false))) {
                    nNr = 0;
                    cEingabe.clear();
                    go = false;
                }
                if (go && xz_BzSynChk) {
                    xb::setVariable("BetreffNeu", xb::Value(cEingabe));
                    bool ok = nameAccepted();
                    if (!ok && app::variableFlag("Supervisor")) {
                        ok = JA(boxOwner(), llr("BETRERF_I"), llr("BZAUFBERR_I"), xb::Value(false));
                        if (!ok) go = false;  // the supervisor declined: the text stays
                    } else if (!ok) {
                        if (ask) OK(llr("BETRERF_I"), llr("BETRAUF_I"), xb::Value(0), boxOwner());
                        nNr = 0;
                        cEingabe.clear();
                        go = false;
                    }
                }
                if (go) {
                    // The number is fetched before a record is added: if it is not above 0, the
                    // condition below stops before ADD_REC and no empty record is left behind.
                    const xb::Value number = holeNVar(xb::Value("NR"), {}, nUD, xb::Value(area));
                    const double nr = number.isNum() ? number.num() : 0;
                    // Selected again because ADD_REC and the fieldPut calls work on the current
                    // area, whichever one holeNVar leaves selected.
                    dbe::DBSELECTAREA(area);
                    if (!(nr > 0 && (ADD_REC(10) || LOCKED("A")))) {
                        OK(llr("BETRERF_I"), llr("BZWAHL2DT_I"), xb::Value(0), boxOwner());
                        go = false;
                    }
                    if (go) {
                        dbe::fieldPut("NR", xb::Value(nr));
                        dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr)));
                        dbe::fieldPut("BEZ", xb::Value(cEingabe));
                        dbe::fieldPut("WERT", xb::Value(true));
                        dbe::fieldPut("PSTART", xb::Value(xb::clock().today()));
                        // Right-aligned to the field width: a width of 6 stores "  0:00".
                        dbe::fieldPut("ZS", xb::Value(xb::padl("0:00", fieldWidth("ZS"))));
                        dbe::fieldPut("ZI", xb::Value(xb::padl("0:00", fieldWidth("ZI"))));
                        dbe::fieldPut("BV", xb::Value(app::variableNumber("c_UsrNr")));
                        // 2 to the power of 31 is 2147483648, one more than a signed 32-bit int
                        // holds, so it is formed as a double.
                        if (xz_AllePZR) dbe::fieldPut("BZA", xb::Value(std::ldexp(1.0, 31)));
                        if (lMitTypVg) dbe::fieldPut("BTYP", xb::Value(double(xz_BTypVg)));
                        // The hook runs after the fields are filled, so it finds them set. If it
                        // fails, the user gets a message, but the record stays and the creation
                        // goes on.
                        if (xz_BzAV && !runCreationHook(cEingabe, area)) {
                            dbe::DBSELECTAREA(area);
                            OK(llr("IC_ERROR"), "QV#001", xb::Value(0), boxOwner());
                        }
                        // The hook may have selected another area, so the subject area is selected
                        // again before DBCU.
                        dbe::DBSELECTAREA(area);
                        DBCU();
                        nNr = nr;
                        crit = "BEZ == " + literal(cEingabe);
                        caption = cEingabe;
                        found = true;
                        // A subject created after the question still gives false, although nNr and
                        // cEingabe already hold it; the reset below then clears criterion, caption
                        // and found. Only a creation without the question counts as a finished
                        // choice.
                        result = lOhneFrage && !xz_EbTm;
                    }
                }
            }
        }
    }
    // Every refusal ends here with a criterion that selects nothing, so a criterion built before
    // the refusal cannot reach the caller.
    if (!result) {
        crit = ".F.";
        caption = llr("PRSUDLG1_I");
        found = false;
    }
    if (out) *out = SubjectSelection{crit, caption, found};
    return result;
}

bool Betreff(gui::XbpWindow* oSLE, gui::XbpWindow* oDlg, const xb::Value& nBZ, const xb::Value& nUD,
             const xb::Value& lAktuInfo, const xb::Value& lPrjErfErl, const xb::Value& lJokerErl,
             const xb::Value& lWahlzwangV, const xb::Value& lOhneFrage, const xb::Value& lMitTypVg,
             SubjectSelection* out, const xb::Value& lStetsPruefenV, const xb::Value& lStatIgnV) {
    if (!oSLE || !gui::isLive(oSLE)) return false;
    auto* sle = dynamic_cast<gui::XbpSLE*>(oSLE);
    auto* combo = dynamic_cast<gui::XbpCombobox*>(oSLE);
    if (!sle && !combo) return false;
    const xb::Value data = sle ? sle->getData() : combo->getData();
    std::string text = data.isText() ? data.str() : std::string();
    // Taken before the check, because its message boxes can move the focus; the window the user
    // was heading for is needed again at the end.
    gui::XbpWindow* target = gui::SetAppFocus();
    const bool left = target != oSLE;
    const bool lWahlzwang = flagOr(lWahlzwangV, true);
    const bool lStetsPruefen = flagOr(lStetsPruefenV, false);
    const xb::Value lStatIgn(flagOr(lStatIgnV, false));
    // While the focus is still in an empty field there is nothing to check unless lStetsPruefen
    // asks for it; the answer then depends on whether a choice is forced.
    if (!(left || !xb::alltrim(text).empty() || lStetsPruefen)) return !lWahlzwang;

    double nr = 0;
    SubjectSelection sel;
    const std::string typed = text;
    bool ok = BetrWahl(nBZ, nUD, text, nr, lPrjErfErl, lJokerErl, xb::Value(lWahlzwang), lStatIgn, lOhneFrage,
                       lMitTypVg, {}, &sel);
    // Leaving the field on a text that only one subject's name begins with
    // takes that subject: the completed name is checked as if typed whole,
    // and the focus moves on with it shown.
    const std::string head = xb::upper(xb::alltrim(typed));
    // A longer text that still begins with the typed one shows that BetrWahl stopped on a partial
    // hit. After a refusal for missing access the text is blank, so this test fails and no second
    // message appears.
    if (!ok && left && !head.empty() && head.find_first_of("*?") == std::string::npos &&
        xb::upper(xb::alltrim(text)).compare(0, head.size(), head) == 0 && xb::alltrim(text).size() > head.size()) {
        const int area = nBZ.isNum() && nBZ.num() > 0 ? int(nBZ.num()) : dbe::SELECT("BZ");
        if (onlyOneBeginsWith(area, head)) {
            std::string whole = text;
            ok = BetrWahl(nBZ, nUD, whole, nr, lPrjErfErl, lJokerErl, xb::Value(lWahlzwang), lStatIgn, lOhneFrage,
                          lMitTypVg, {}, &sel);
            // Taken over on failure too: if the completed subject may not be booked, the blanked
            // text replaces the name in the field.
            text = whole;
            if (ok) {
                if (sle)
                    sle->setData(xb::Value(text));
                else
                    combo->setData(xb::Value(text));
            }
        }
    }
    if (out) *out = sel;
    // The field shows what BetrWahl handed back. When several names begin with the typed text,
    // that is the first of them in name order, and the user stays in the field to confirm or
    // change it.
    if (!ok) {
        if (sle)
            sle->setData(xb::Value(text));
        else
            combo->setData(xb::Value(text));
        target = oSLE;
    }
    if (flagOr(lAktuInfo, false)) {
        if (auto* lines = dynamic_cast<SubjectInfoLines*>(oDlg)) {
            // Looks up the same area the check used and reads its current record without selecting
            // it. With no such area, or at the table's end, both lines are emptied, so that no
            // text of an earlier subject remains.
            const int area = nBZ.isNum() && nBZ.num() > 0 ? int(nBZ.num()) : dbe::SELECT("BZ");
            dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
            const bool on = a && a->used() && !a->eof();
            auto line = [&](const char* f) {
                const xb::Value v = on ? a->get(f) : xb::Value();
                return v.isText() ? xb::rtrim(v.str()) : std::string();
            };
            if (lines->BetrInfo1) lines->BetrInfo1->setCaption(line("INFO1"));
            if (lines->BetrInfo2) lines->BetrInfo2->setCaption(line("INFO2"));
        }
    }
    // The focus is set again even on success because a message box may have taken it. The target
    // is tested first, as it can be gone by then.
    if (left) {
        if (!ok)
            gui::SetAppFocus(oSLE);
        else if (target && gui::isLive(target))
            gui::SetAppFocus(target);
    }
    return ok;
}

namespace bookings {

namespace {

const xb::Value& arg(const std::vector<xb::Value>& a, size_t i) { return xb::argOrNil(a, i); }

xb::Value fnLike(std::vector<xb::Value>& a) { return xb::Value(like(arg(a, 0).str(), arg(a, 1).str())); }

// BetrWahl(nBer, nUD, @cEingabe, @nNr, 5..10 flags, 11, @crit, @caption, @found)
xb::Value fnBetrWahl(std::vector<xb::Value>& a) {
    // Missing arguments are filled up to 14 so that the fixed positions below exist; max keeps a
    // longer list from being cut. Results go back by writing into the same slots the caller
    // passed.
    a.resize(std::max<size_t>(a.size(), 14));
    std::string text = a[2].isText() ? a[2].str() : std::string();
    double nr = a[3].num();
    SubjectSelection sel;
    const bool r = BetrWahl(a[0], a[1], text, nr, a[4], a[5], a[6], a[7], a[8], a[9], a[10], &sel);
    a[2] = xb::Value(text);
    a[3] = xb::Value(nr);
    a[11] = xb::Value(sel.cPrjSelKrit);
    a[12] = xb::Value(sel.ProjektAuswahl);
    a[13] = xb::Value(sel.lTreffer);
    return xb::Value(r);
}

// Betreff(oSLE, oDlg, nBZ, nUD, 5..10 flags, @crit, @caption, @found, 14, 15)
xb::Value fnBetreff(std::vector<xb::Value>& a) {
    a.resize(std::max<size_t>(a.size(), 15));
    SubjectSelection sel;
    // The three output slots 10 to 12 lie between the flags, so the last two flags come from 13
    // and 14.
    const bool r = Betreff(gui::windowFromValue(a[0]), gui::windowFromValue(a[1]), a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], &sel,
                           a[13], a[14]);
    a[10] = xb::Value(sel.cPrjSelKrit);
    a[11] = xb::Value(sel.ProjektAuswahl);
    a[12] = xb::Value(sel.lTreffer);
    return xb::Value(r);
}

}  // namespace

void registerSubjectCheck() {
    // The evaluator's functions are registered once per process, however often this is called; the
    // entry below is registered on each call.
    static std::once_flag once;
    std::call_once(once, [] {
        xb::registerFunction("LIKE", &fnLike);
        xb::registerFunction("BetrWahl", &fnBetrWahl);
        xb::registerFunction("Betreff", &fnBetreff);
    });
    // Runs on the call's own argument list, so the criterion, caption and found flag reach the
    // caller through c.args.
    app::registerEntry("Betreff", [](app::EntryCall& c) { return fnBetreff(c.args); });
}

}  // namespace bookings

}  // namespace pyx
