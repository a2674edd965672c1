// Appointment and subject imports on the text import engine.
#include "admin/imports.h"

#include <algorithm>
#include <vector>

#include "app/entries.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/counters.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::admin {

namespace {

// The value of the row named cName in the engine's field array; nil when none.
xb::Value rowValue(const xb::Value& aS, const std::string& cName) {
    // FeldImArr counts rows from 1 and gives 0 for no match, so the index drops by one here. The
    // value is the second element of the row; a row too short to have one gives nil as well.
    const int i = FeldImArr(aS, cName);
    if (i == 0) return {};
    const xb::Value& row = (*aS.arr())[size_t(i) - 1];
    return row.isArray() && row.arr()->size() > 1 ? (*row.arr())[1] : xb::Value();
}

// The step goes through the day number, so it crosses month and year ends correctly.
std::string dayBefore(const std::string& code) { return DCOD(xb::Date{DDEC(code).jd - 1}); }
std::string dayAfter(const std::string& code) { return DCOD(xb::Date{DDEC(code).jd + 1}); }

// A second opening of the table of the current area, with its order on A.
struct SecondOpening {
    // Stays 0 until the table is open; the destructor closes an area only when this is set.
    int area = 0;
    int previous = 0;
    // Leaves the new area selected on success. The destructor closes it and selects the area that
    // was current at this call, so nested openings must end in reverse order.
    bool open(const dbe::WorkArea& src) {
        previous = dbe::SELECT();
        // Every index of the table: a rest appended here must be in all of
        // them, as every writer keeps them.
        std::vector<std::string> bags;
        // Position of the first order whose key is exactly A, or 0 when there is none; SEexist
        // then reads the whole table instead of seeking.
        int onA = 0;
        for (int i = 1; i <= src.ordCount(); ++i) {
            bags.push_back(src.ordBagName(i));
            if (!onA && xb::upper(xb::alltrim(src.ordKey(i))) == "A") onA = i;
        }
        const std::string file = src.fileName();
        // SEexist holds two openings at once, and the running number gives each its own alias.
        static int serial = 0;
        dbe::DBUSEAREA(true, "", file, "SEX" + std::to_string(++serial), true, false);
        if (dbe::NETERR()) return false;
        area = dbe::SELECT();
        for (const std::string& bag : bags) dbe::ORDLISTADD(bag);
        dbe::ordSetFocus(onA);
        return true;
    }
    ~SecondOpening() {
        if (area > 0) {
            dbe::DBSELECTAREA(area);
            dbe::DBCLOSEAREA();
        }
        dbe::DBSELECTAREA(previous);
    }
};

}  // namespace

// Works in four passes: collect the overlapping records, lock them all, append the tails of the
// split ones, and only then cut or delete. Whatever can fail comes before the first change to an
// existing appointment.
bool SEexist(const xb::Value& aS) {
    const xb::Value a = rowValue(aS, "A"), b = rowValue(aS, "B");
    if (!a.isText() || !b.isText()) return true;
    // A holds the user in 3 characters and the last day in 4; B holds the first day in its
    // characters 5 to 8. The padding keeps substr from throwing on a short value.
    const std::string aText = xb::padr(a.str(), 7), bText = xb::padr(b.str(), 8);
    const std::string user = aText.substr(0, 3), to = aText.substr(3, 4), from = bText.substr(4, 4);
    // A range with a missing end, or one that runs backwards, cuts nothing and is not reported as
    // a fault here.
    if (xb::alltrim(from).empty() || xb::alltrim(to).empty() || from > to) return true;

    dbe::WorkArea& self = dbe::workspace().area();
    // The new record already stands in the table and would overlap its own range, so the scan has
    // to leave it out.
    const int64_t own = self.recNo();
    SecondOpening se;
    if (!se.open(self)) return false;
    const bool indexed = dbe::ordSetFocus() > 0;

    // Every appointment of the user that shares a day with the range.
    struct Hit {
        int64_t rec;
        int code;
    };
    std::vector<Hit> hits;
    // The setting is put back after the positioning, so the soft seek here does not reach later
    // seeks.
    const bool soft = dbe::workspace().settings.softSeek;
    if (indexed) {
        // The key begins with user and last day, so the soft seek lands on the user's first
        // appointment ending on or after the first imported day. Those ending earlier cannot
        // overlap.
        dbe::DBSEEK(xb::Value(user + from), true);
    } else {
        dbe::DBGOTOP();
    }
    dbe::workspace().settings.softSeek = soft;
    for (; !dbe::Eof(); dbe::DBSKIP()) {
        const std::string rowUser = TBuUsrCod();
        // In key order a user's records lie together, so the first record of another user ends the
        // scan. Without the order they may lie anywhere, and the scan runs to the end of the file.
        if (indexed && rowUser != user) break;
        if (dbe::RECNO() == own) continue;
        const int code = TBUCHKUE(user, from, to);
        if (code > TBU_NONE) hits.push_back({dbe::RECNO(), code});
    }
    // All of them, or none: a line never half cuts the user's plan.
    for (const Hit& h : hits) {
        bool locked = false;
        // Up to eleven tries with half a second between them, so one record held elsewhere delays
        // the line by about five seconds before it is refused.
        for (int i = 0; i <= 10 && !locked; ++i) {
            if (i > 0) xb::clock().sleepHundredths(50);
            locked = dbe::DBRLOCK(h.rec);
        }
        if (!locked) {
            dbe::DBUNLOCK();
            return false;
        }
    }
    // The second parts of split appointments come first, in an opening of
    // their own (an append there keeps the locks here): when one cannot be
    // appended, nothing is changed.
    std::vector<int64_t> rests;
    {
        SecondOpening extra;
        if (!extra.open(self)) {
            dbe::DBSELECTAREA(se.area);
            dbe::DBUNLOCK();
            return false;
        }
        bool ok = true;
        for (const Hit& h : hits) {
            // Only an enclosing appointment leaves days on both sides. With days 4 to 6 imported
            // into one of 1 to 10, the rest 7 to 10 is appended here and the original is cut to 1
            // to 3 below.
            if (h.code != TBU_ENCLOSES) continue;
            dbe::DBSELECTAREA(se.area);
            dbe::DBGOTO(h.rec);
            // Read while the original's area is selected; after the switch these calls would see
            // the record of the other opening.
            const std::string end = TBUEDCOD(), subject = TBUBEZCOD();
            dbe::DBSELECTAREA(extra.area);
            if (!SE_ADREC({xb::Value(user), xb::Value(dayAfter(to)), xb::Value(end), xb::Value(subject)})) {
                ok = false;
                break;
            }
            // Remembered so that a later failed append can take back the rests already written.
            rests.push_back(dbe::RECNO());
            dbe::DBCOMMIT();
        }
        dbe::DBSELECTAREA(extra.area);
        if (!ok) {
            for (int64_t r : rests)
                if (dbe::DBRLOCK(r)) {
                    dbe::DBGOTO(r);
                    dbe::DBDELETE();
                }
        }
        DBCU();
        if (!ok) {
            dbe::DBSELECTAREA(se.area);
            dbe::DBUNLOCK();
            return false;
        }
    }
    // Back to the opening that holds the record locks; the changes below rely on them.
    dbe::DBSELECTAREA(se.area);
    for (const Hit& h : hits) {
        dbe::DBGOTO(h.rec);
        switch (h.code) {
        case TBU_ENDS_IN:
        case TBU_ENCLOSES:
            // An enclosing appointment is cut like one ending inside, as its tail already has a
            // record. With 4 to 6 imported, 2 to 5 becomes 2 to 3.
            SE_WRREC({xb::Value(user), {}, xb::Value(dayBefore(from)), {}});
            break;
        case TBU_STARTS_IN:
            // With 4 to 6 imported, 5 to 9 becomes 7 to 9.
            SE_WRREC({xb::Value(user), xb::Value(dayAfter(to)), {}, {}});
            break;
        case TBU_INSIDE:
            dbe::DBDELETE();
            break;
        }
    }
    DBCU();
    return true;
}

void TBuImport(const std::string& cDefFile, gui::XbpWindow* oParent) {
    const int previous = dbe::SELECT();
    std::string definition;
    app::IN_READ(cDefFile, definition);
    int opened = 0;
    // An SE that is already open is used and left open; opened stays 0 then, and the close at the
    // end is skipped.
    if (dbe::SELECT("SE") == 0) {
        OpenArgs a;
        a.nArea = &opened;
        if (SE_USE(true, a) < 1) {
            dbe::DBSELECTAREA(previous);
            return;
        }
    }
    // SEexist takes the current work area as the table of the line, so SE must be selected before
    // the engine starts.
    dbe::DBSELECTAREA("SE");
    ImportOptions options;
    options.definitionId = cDefFile;
    TXTINDBF(definition, xb::Value("[TERMINE]"), {}, [](const xb::Value& aDbS, bool) { return SEexist(aDbS); },
             xb::Value(HKEXT(llr("ZE06MP03_I"))), oParent, aXFileMsg, options);
    if (opened > 0) {
        OpenArgs c;
        c.nArea = opened;
        SE_USE(false, c);
    }
    dbe::DBSELECTAREA(previous);
}

int PrjImport(const std::string& cDefFile, int nArea, gui::XbpWindow* oDlg) {
    const int previous = dbe::SELECT();
    std::string definition;
    app::IN_READ(cDefFile, definition);
    dbe::DBSELECTAREA(nArea);
    if (definition.empty()) {
        // The box names the definition the store lacks.
        OK(llr("Z3RT11"), llr("ZEXFILE01") + " " + xb::alltrim(cDefFile) + " " + llr("ZEXFILE02"), xb::Value(1), oDlg);
        return 0;
    }
    // Links the two callbacks: find leaves the number of the matched subject here, and check
    // writes it back for an update.
    double foundNr = 0;
    auto find = [&](const xb::Value& aDbS) {
        foundNr = 0;
        const xb::Value nr = rowValue(aDbS, "NR");
        const xb::Value bez = rowValue(aDbS, "BEZ");
        const double number = nr.isNum() ? nr.num() : 0;
        const std::string name = bez.isText() ? xb::upper(xb::alltrim(bez.str())) : std::string();
        if (number <= 0 && name.empty())
            throw xb::XbError(xb::EG_ARG, xb::T("weder Nummer noch Name"), "PrjImport");
        // Order 1 is sought by number, order 2 by name. Each way out of find after this line
        // leaves order 1 set.
        dbe::ordSetFocus(1);
        if (number > 0) {
            // A number from the file is never the number of a new subject.
            if (dbe::DBSEEK(xb::Value(number))) foundNr = number;
            // An unknown number ends the search without trying the name, so the line becomes a new
            // subject.
            return foundNr > 0;
        }
        dbe::ordSetFocus(2);
        bool hit = false;
        // The soft seek finds the start of the names; the loop passes longer ones with the same
        // beginning and stops at the first that differs. Looking for BAU, it passes BAUHOF and
        // stops at BERG.
        if (dbe::DBSEEK(xb::Value(name), true)) {
            for (; !dbe::Eof() && !hit; dbe::DBSKIP()) {
                const std::string stored = xb::upper(xb::alltrim(dbe::fieldGet("BEZ").str()));
                if (stored == name) {
                    hit = true;
                    break;
                }
                if (stored.compare(0, name.size(), name) != 0) break;
            }
        }
        if (hit) foundNr = dbe::fieldGet("NR").num();
        // The record is kept across the change of order and selected again, so that the update
        // meets the subject found.
        const int64_t rec = dbe::RECNO();
        dbe::ordSetFocus(1);
        if (hit) dbe::DBGOTO(rec);
        return hit;
    };
    auto check = [&](const xb::Value&, bool isNew) {
        double number = foundNr;
        if (isNew) {
            const xb::Value n = holeNVar(xb::Value("NR"));
            number = n.isNum() ? n.num() : 0;
            // Without a usable new number the line is refused before any field is written here.
            if (number <= 0) return false;
        }
        // Written for updates too: a subject found by name had no valid number in the file, and
        // its stored one must stay.
        dbe::fieldPut("NR", xb::Value(number));
        // BZI is derived from the number and has to be written together with it.
        dbe::fieldPut("BZI", xb::Value(CODBEZNR(number)));
        if (isNew && xz_AllePZR) dbe::fieldPut("BZA", xb::Value(2147483648.0));
        return true;
    };
    ImportOptions options;
    options.definitionId = cDefFile;
    options.controlDefaults = {{"ix_Dateiname", xb::Value("BZ_IMP.TXT")}, {"ix_BackupID", xb::Value("IB")}};
    const int faulty = TXTINDBF(definition, xb::Value("[BETREFF]"), find, check, xb::Value(llr("Z3RT11")), oDlg,
                                aXFileMsg, options);
    // The caller gets the subject area back as the current one, in number order.
    dbe::DBSELECTAREA(nArea);
    dbe::ordSetFocus(1);
    (void)previous;
    return faulty;
}

}  // namespace pyx::admin
