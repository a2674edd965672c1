/*
 * Shares one time booking out into several shorter ones. The parts live as fixed-width text rows:
 * SPDETSATZ builds a row, LIESZBTARDS reads it back, and the dialog's browse shows its columns
 * straight from it. ZBuTeilen locks the booking, starts the list with one unfinished row and runs
 * the modal dialog; choosing a row opens the part dialog. OK goes through ZBTSave, which checks
 * the rows against the booking's times, to ZBUTEILSP, which rewrites the booking as the first part
 * and appends the rest. The handlers share the list and the flag beenden, which ends the loop.
 */
#include "bookings/split.h"

#include <algorithm>
#include <optional>

#include "app/bookingdates.h"
#include "app/entries.h"
#include "bookings/bookinfo.h"
#include "bookings/splitpart.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "ui/anchored.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/vykbrowse.h"

namespace pyx {

namespace {

// from1 counts from 1, so slice(r, 6, 5) takes indexes 5 to 9. A row that ends early is filled
// with blanks, and the size test keeps substr from throwing.
std::string slice(const std::string& row, size_t from1, size_t width) {
    if (row.size() < from1) return std::string(width, ' ');
    std::string s = row.substr(from1 - 1, width);
    s.resize(width, ' ');
    return s;
}

std::string fitted(std::string s, size_t width, bool right) {
    if (s.size() > width) s.resize(width);
    return right ? xb::padl(s, long(width)) : xb::padr(s, long(width));
}

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. With width 4, -3 becomes two blanks and
// "-3", which LIESZBTARDS reads back as -3.
std::string wholeNumber(double n, size_t width) {
    const long long v = (long long)(n < 0 ? n - 0.5 : n + 0.5);
    return fitted(std::to_string(v), width, true);
}

int areaOf(const xb::Value& v) { return records::workAreaOf(v).number(); }

// The length matters because the callers compare times as text: "09:30" sorts before "10:00", but
// "9:30" would sort after it.
bool isTime(const std::string& t) { return t.size() == 5 && GTZEIT(t); }

}  // namespace

// Columns count from 1: start 1-5, end 6-10, subject 11-58, duration 59-63, percent 64-66, subject
// number 67-74, lasb 75-78, info from 79 to the end. Null pointers are skipped. A row number
// outside the list leaves the variables untouched, so they keep their old contents.
void LIESZBTARDS(const std::vector<std::string>& rows, int nRow, std::string* start, std::string* end,
                 std::string* subject, std::string* duration, std::string* percent, std::string* subjectNr,
                 std::string* info, double* lasb) {
    if (nRow < 1 || size_t(nRow) > rows.size()) return;
    const std::string& r = rows[size_t(nRow) - 1];
    if (start) *start = slice(r, 1, 5);
    if (end) *end = slice(r, 6, 5);
    if (subject) *subject = slice(r, 11, 48);
    if (duration) *duration = xb::alltrim(slice(r, 59, 5));
    if (percent) *percent = slice(r, 64, 3);
    if (subjectNr) *subjectNr = slice(r, 67, 8);
    if (info) *info = r.size() > 78 ? r.substr(78) : std::string();
    if (lasb) *lasb = xb::val(slice(r, 75, 4));
}

std::vector<std::string>& SPDETSATZ(std::vector<std::string>& rows, const std::string& start, const std::string& end,
                                    const std::string& subject, const std::string& duration,
                                    const std::string& percent, double subjectNr, double lasb,
                                    const std::string& info) {
    // The widths 5 + 5 + 48 + 5 + 3 + 8 + 4 make 78, so the info, the one field of free length,
    // starts at column 79. A change here must be repeated in LIESZBTARDS, in the first row
    // ZBuTeilen builds and in its browse columns.
    std::string r = fitted(start, 5, false) + fitted(end, 5, false) + fitted(subject, 48, false) +
                    fitted(duration, 5, true) + fitted(percent, 3, true) + wholeNumber(subjectNr, 8) +
                    wholeNumber(lasb, 4) + REMENDCHR(info, "\r\n");
    rows.push_back(std::move(r));
    return rows;
}

// An empty limit is not tested. With 08:00 to 12:00, the rows 08:00-10:00 and 10:30-12:00 pass in
// spite of the gap, while a second row from 09:30 fails against the previous end 10:00. So the
// rows must stand in order of time, and a part of no length fails too.
bool splitRowsValid(const std::vector<std::string>& rows, const std::string& from, const std::string& to) {
    if (rows.empty()) return false;
    std::string prevEnd = from;
    for (int i = 1; i <= int(rows.size()); ++i) {
        std::string s, e;
        LIESZBTARDS(rows, i, &s, &e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!isTime(s) || !isTime(e) || !(s < e)) return false;
        if (!prevEnd.empty() && s < prevEnd) return false;
        if (!to.empty() && e > to) return false;
        prevEnd = e;
    }
    return true;
}

// Needs ZE_ on the booking to be shared. The first row goes into that record, the others into new
// ones. In the result, written tells that the booking itself was changed, and notStored lists row
// numbers counted from 1.
SplitOutcome ZBUTEILSP(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_, int& BI_,
                       bool lList, const std::string&, const std::string&) {
    SplitOutcome out;
    const int ze = areaOf(ZE_);
    dbe::DBSELECTAREA(ze);
    const std::string userDate = ZBUUDTCODAN();
    std::string start, end, nr, info;
    double lasb = 0;
    LIESZBTARDS(rows, 1, &start, &end, nullptr, nullptr, nullptr, &nr, &info, &lasb);
    if (!isTime(start) || !isTime(end)) return out;
    // The employee's other writers wait until the parts are committed.
    std::optional<EmployeeBookingLock> held;
    if (!records::workAreaOf(UD_).eof()) held.emplace(UD_);
    dbe::DBSELECTAREA(ze);
    if (held && !held->held()) {
        OK(llr("IC_ABBRUCH"), llr("IC_DATNIGESP"), {}, gui::SetAppWindow());
        return out;
    }
    if (!REC_LOCK(5) && !LOCKED("R")) return out;
    const xb::Date date = ZBuDatumAn();
    const bool infoWasClosed = BI_ <= 0;

    // Stores a part's text for the booking on which ZE_ stands; the info
    // code to write, or keep when nothing could be stored.
    auto storeInfo = [&](const std::string& text, std::string code) {
        // Without text the code passed in goes back unchanged: the old one for the first part,
        // blanks for a new one.
        if (xb::alltrim(text).empty()) return code;
        const int r = BI_SAVEAN(text, UD_, xb::Value(ze), BI_);
        if (r > 0 && BI_ > 0) {
            dbe::WorkArea* bi = dbe::workspace().findArea(BI_);
            if (bi && bi->used() && !bi->eof()) code = bi->get("NR").str();
        }
        dbe::DBSELECTAREA(ze);
        return code;
    };

    dbe::fieldPut("A", xb::Value(userDate + *ZCOD(start)));
    // The previous code is fetched before field B is rewritten, because it stands in the last
    // three places there.
    const std::string code = storeInfo(info, ZBUBICOD(xb::Value(ze)));
    dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + xb::padr(code, 3)));
    // A part with -3 does not remain as a booking: for the first row the existing record is
    // deleted, later rows are passed over in the loop.
    if (lasb == -3) dbe::DBDELETE();
    out.written = true;
    out.ok = true;

    const double rate = STDSATZ(UD_, date);
    for (int i = 2; i <= int(rows.size()); ++i) {
        LIESZBTARDS(rows, i, &start, &end, nullptr, nullptr, nullptr, &nr, &info, &lasb);
        if (lasb == -3) continue;
        if (!isTime(start) || !isTime(end)) {
            // A bad time ends the run: with five rows and the third bad, 3, 4 and 5 are named. A
            // record that cannot be created costs just its own row, and the loop goes on.
            for (int j = i; j <= int(rows.size()); ++j) out.notStored.push_back(j);
            out.ok = false;
            break;
        }
        dbe::DBSELECTAREA(ze);
        if (!ERZEUGZE(rate)) {
            out.notStored.push_back(i);
            out.ok = false;
            continue;
        }
        dbe::fieldPut("A", xb::Value(userDate + *ZCOD(start)));
        dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + "   "));
        if (!xb::alltrim(info).empty()) {
            // The relation to the info table follows the new record only
            // once the record pointer is set again.
            dbe::DBGOTO(dbe::RECNO());
            const std::string c = storeInfo(info, "   ");
            dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + xb::padr(c, 3)));
        }
    }
    dbe::DBSELECTAREA(ze);
    DBCU();
    // An info table opened on the way is closed again, its relation first, unless the call comes
    // from a list. One that was open at the start stays open. BI_ goes back to 0 so that the
    // caller does not use the closed area.
    if (infoWasClosed && BI_ > 0 && !lList) {
        dbe::DBCLEARRELATION();
        BI_USE(false, {.nArea = BI_});
        BI_ = 0;
        dbe::DBSELECTAREA(ze);
    }
    return out;
}

// A browse in oOwnBrw marks a call from the booking list, which is redrawn even if the rows were
// refused. outcome, when given, tells a refusal with nothing written from a save that stored some
// of the parts.
bool ZBTSave(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_, int& BI_,
             gui::XbpBrowse* oOwnBrw, SplitOutcome* outcome) {
    const bool lList = oOwnBrw != nullptr;
    SplitOutcome out;
    const int ze = areaOf(ZE_);
    // ZBuAnfZAn and ZBuEndZAn read the booking this area stands on, so the check has to come
    // before ZBUTEILSP puts the first part's times there.
    dbe::DBSELECTAREA(ze);
    // Parts that overlap, leave gaps backwards or run outside the booking
    // would store bookings the day's checks never allow.
    if (splitRowsValid(rows, ZBuAnfZAn(), ZBuEndZAn())) out = ZBUTEILSP(rows, UD_, ZE_, BI_, lList);
    if (lList) {
        for (size_t i = 1; i < rows.size(); ++i) oOwnBrw->up();
        oOwnBrw->refreshAll();
    }
    if (outcome) *outcome = out;
    return out.ok;
}

// ---- the dialog ------------------------------------------------------------------------

namespace {

Shown<ZeitBuTeilen> gShown;

// Widths saved by an earlier dialog count if exactly six numbers come out, one per column;
// otherwise the defaults apply.
std::vector<int> columnWidths() {
    std::vector<int> w;
    const xb::Value v = xb::publicValue("u_ZBT_SpBr");
    if (v.isArray())
        for (const xb::Value& x : *v.arr())
            if (x.isNum()) w.push_back(int(x.num()));
    if (w.size() != 6) w = {38, 38, 180, 44, 30, 256};
    return w;
}

std::string fieldText(int area, const char* field) {
    dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
    if (!a || !a->used() || a->eof() || a->fieldPos(field) == 0) return {};
    const xb::Value v = a->get(field);
    return v.isText() ? v.str() : std::string();
}

double fieldNum(int area, const char* field) {
    dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
    if (!a || !a->used() || a->eof() || a->fieldPos(field) == 0) return 0;
    return a->get(field).num();
}

}  // namespace

ZeitBuTeilen::ZeitBuTeilen(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : VykWizDlg(parent, owner, pos, size, std::move(pp), visible) {}

// A size passed in can be below the minimum: 400 x 500 is raised to 540 x 500. The centred
// position is computed after that, and just when none was given.
ZeitBuTeilen& ZeitBuTeilen::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                   std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                   std::optional<bool> visible) {
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    if (!size) setSize(WINSIZEKORR(this));
    setMinSize({540, 320});
    const gui::Size now = currentSize();
    if (now.w < 540 || now.h < 320) setSize({std::max(now.w, 540), std::max(now.h, 320)});
    // The frame centred the window at its first size; centred at the size
    // it has now, it stands in the middle of the screen.
    if (!pos) {
        const gui::Size ps = (parent ? parent : gui::AppDesktop())->currentSize(), s = currentSize();
        setPos({(ps.w - s.w) / 2, (ps.h - s.h) / 2});
    }
    return *this;
}

ZeitBuTeilen* shownSplitDialog() { return gShown.get(); }

void ZBT_Brw_TA(ZeitBuTeilen* oDlg, gui::XbpBrowse*, int nKeyCode) {
    if (nKeyCode != gui::xbeK_CTRL_S || !oDlg) return;
    // The focus is moved first so that the field being left can run its checks; if it keeps the
    // focus, OK is not pressed.
    gui::SetAppFocus(oDlg->BtnOK);
    if (gui::SetAppFocus() == oDlg->BtnOK) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, oDlg->BtnOK);
}

// BI_ may be 0 for a closed info table and can be changed by the save. The booking is locked
// before the dialog opens, so that nobody else changes it while its parts are being entered.
void ZBuTeilen(gui::XbpWindow* owner, gui::XbpBrowse* oOwnBrw, const xb::Value& atDefaultPos, const xb::Value& ZE_,
               const xb::Value& BZ_, const xb::Value& UD_, int& BI_) {
    gui::XbpWindow* oFocAlt = gui::SetAppFocus();
    const int ze = areaOf(ZE_);
    const int bz = areaOf(BZ_);
    const int ud = areaOf(UD_);
    dbe::DBSELECTAREA(ze);
    const xb::Date day = ZBuDatumAn();
    if (!app::BuDtErl(day, xb::Value(ud))) return;
    dbe::DBSELECTAREA(ze);
    const std::string start = ZBuAnfZAn();
    const std::string end = ZBuEndZAn();
    // A booking of no length cannot be shared out by percentages.
    if (!GTZEIT(start) || !GTZEIT(end) || start == end) {
        INFO(oOwnBrw, llr("BUTEILEN"), llr("BUTVOLLST"));
        return;
    }
    const std::string cVonZ = start, cLetztBisZ = end;
    const std::string cBuD = ZEITas("0:00", "+", ZEITas(end, "-", start));
    if (!REC_LOCK(5)) {
        INFO(oOwnBrw, llr("BUTEILEN"), llr("IC_RECLOCKERROR"));
        return;
    }
    const std::string subject = fieldText(bz, "BEZ");
    ZeitBuTeilen dlgObj(gui::AppDesktop(), owner ? owner : gui::SetAppWindow(),
                        std::nullopt, std::nullopt, {{gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    ZeitBuTeilen* d = &dlgObj;
    PartsList& list = d->list;
    list.current = 1;
    list.rows.clear();
    // The first row has its start but no end: 5 + 5 blanks + 48, then eight places for an empty
    // duration and percent 0, then 8 and 4, which is 78 before the info. Blanks sort below digits,
    // so splitRowsValid refuses this row until an end is entered.
    list.rows.push_back(cVonZ + "     " + xb::padr(subject, 48) + "       0" +
                        xb::str(fieldNum(bz, "NR"), 8, 0) + xb::str(fieldNum(bz, "LASB"), 4, 0) +
                        (BI_ > 0 ? xb::alltrim(fieldText(BI_, "INFO")) : std::string()));
    const OrigSubject aOrigBetr{fieldNum(bz, "BTYP") == 2, fieldNum(bz, "NR")};
    gui::Point ZBu1gPos{0, 0};
    bool beenden = false;

    const bool defaultPos = atDefaultPos.isLogical() && atDefaultPos.logical();
    const xb::Value aPos = xb::publicValue("u_ZBT_Pos");
    const xb::Value aSize = xb::publicValue("u_ZBT_Gr");
    std::optional<gui::Point> pos;
    std::optional<gui::Size> size;
    if (!defaultPos && pairGiven(aPos)) pos = gui::Point{int((*aPos.arr())[0].num()), int((*aPos.arr())[1].num())};
    if (pairGiven(aSize)) size = gui::Size{int((*aSize.arr())[0].num()), int((*aSize.arr())[1].num())};

    d->setTitle(llr("BUTEILEN"));
    d->icon = 1;
    d->Titel->caption = xb::Value(cVonZ + " - " + cLetztBisZ + " " + xb::alltrim(subject) + " " + cBuD);
    d->Bild->caption = xb::Value(120);
    d->BtnOK->caption = xb::Value(llr("IC_SPEICHERN_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    // The loop hands Ctrl+S from the parts list on to the dialog: it saves
    // there as the list's own handler would.
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, gui::XbpWindow*) {
        if (!mp1.isNum()) return;
        if (int(mp1.num()) == gui::xbeK_CTRL_S)
            ZBT_Brw_TA(d, nullptr, gui::xbeK_CTRL_S);
        else
            DlgTA(d, int(mp1.num()));
    };
    // Runs when the dialog is closed without a save. Position, size and column widths are read
    // before DlgEnde ends the dialog, and the booking is unlocked; beenden keeps a second close
    // event from doing it again.
    auto finish = [&, d] {
        if (beenden) return;
        dbe::DBSELECTAREA(ze);
        dbe::DBUNLOCK();
        const gui::Point p = d->currentPos();
        const gui::Size sz = d->currentSize();
        xb::putPublic("u_ZBT_Pos", xb::Value::array({xb::Value(p.x), xb::Value(p.y)}));
        xb::putPublic("u_ZBT_Gr", xb::Value::array({xb::Value(sz.w), xb::Value(sz.h)}));
        xb::Array widths;
        for (int w : BroGetColWidth(d->parts)) widths.push_back(xb::Value(w));
        xb::putPublic("u_ZBT_SpBr", xb::Value::array(std::move(widths)));
        beenden = true;
        DlgEnde(d, oFocAlt);
    };
    d->close = [finish](const xb::Value&, const xb::Value&, gui::XbpWindow*) { finish(); };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    };
    d->BtnOK->activate = [&, d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (beenden) return;
        SplitOutcome out;
        dbe::DBSELECTAREA(ze);
        const bool ok = ZBTSave(list.rows, xb::Value(ud), xb::Value(ze), BI_, oOwnBrw, &out);
        // Nothing written means the rows were refused or a lock was missing, so the dialog stays
        // open for another try.
        if (!ok && !out.written) {
            OK(d->getTitle(), llr("ZEWRERSP_I") + "!", xb::Value(0), d);
            return;
        }
        if (!ok) {
            // What was written stays written; a second save would store the
            // parts again, so the dialog closes after naming what is missing.
            std::string missing = "\n" + llr("BUTNICHTGESP");
            for (int r : out.notStored) {
                std::string s, e;
                LIESZBTARDS(list.rows, r, &s, &e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                missing += "\n" + s + " - " + e;
            }
            OK(d->getTitle(), llr("ZEWRERSP_I") + "!" + missing, xb::Value(0), d);
        }
        beenden = true;
        DlgEnde(d, oFocAlt);
    };
    d->create(nullptr, nullptr, pos, size, {}, false);

    d->Subtitel->setData(xb::Value(llr("BUTDIESE") + " " +
                                   (day == xb::today() ? llr("BUTVONHEUTE") : llr("BUTVOM")) + " " + vykDOW(day) +
                                   " " + llr("BUTDEM") + " " + xb::dtoc(day) + " " + llr("BUTENTSPR")));

    auto* b = new VykXbpBrowse(d->drawingArea(), d);
    d->parts = b;
    b->topOffset = 60;
    b->bottomOffset = 49;
    b->tabStop = true;
    b->tabWalksCells = false;  // Tab goes on to the buttons, where the focus shows
    b->hScroll = false;
    b->cursorMode = gui::XBPBRW_CURSOR_ROW;
    b->navigationMode = gui::XBPBRW_NAVIGATION_RECORD;
    auto rowCount = [&list] { return int(list.rows.size()); };
    // The browse must learn how far it really moved: from row 2 of 3, a skip of 5 stops at 3 and
    // answers 1. With no rows, current stays 1.
    b->skipBlock = [&list](int64_t n, gui::XbpBrowse*) {
        const int64_t from = list.current;
        list.current = int(std::clamp<int64_t>(from + n, 1, std::max<int64_t>(1, int64_t(list.rows.size()))));
        return int64_t(list.current) - from;
    };
    b->goTopBlock = [&list](gui::XbpBrowse*) { list.current = 1; };
    b->goBottomBlock = [&list](gui::XbpBrowse*) { list.current = std::max(1, int(list.rows.size())); };
    b->posBlock = [&list](gui::XbpBrowse*) { return double(list.current); };
    b->phyPosBlock = b->posBlock;
    b->goPosBlock = [&list](double p, gui::XbpBrowse*) {
        list.current = std::clamp(int(p), 1, std::max(1, int(list.rows.size())));
    };
    b->firstPosBlock = 1;
    b->lastPosBlock = 1;
    // The row is looked up when the browse asks, so the columns follow list.current without being
    // rebuilt. Width 0 means the rest of the row, used for the info.
    auto cell = [&list](size_t from1, size_t width) {
        return [&list, from1, width] {
            const int r = list.current;
            if (r < 1 || size_t(r) > list.rows.size()) return xb::Value(std::string());
            const std::string& row = list.rows[size_t(r) - 1];
            if (row.size() < from1) return xb::Value(std::string());
            return xb::Value(width ? row.substr(from1 - 1, width) : row.substr(from1 - 1));
        };
    };
    b->addColumn(cell(1, 5), 38, llr("IC_VON"));
    b->addColumn(cell(6, 5), 38, llr("IC_BIS"));
    b->addColumn(cell(11, 48), 180, llr("BZSDALLGRT_I"));
    b->addColumn(cell(59, 5), 44, llr("BZDAUER"));
    b->addColumn(cell(64, 3), 30, "%");
    b->addColumn(cell(79, 0), 256, llr("BUINFO"));
    // Shown again from the first row, the cursor on the current one.
    list.redisplay = [b, rowCount, &list] {
        b->lastPosBlock = std::max(1, rowCount());
        // Noted first because goTop sets current back to 1; from there the steps down bring it
        // back, two of them for row 3.
        const int cur = list.current;
        b->goTop();
        b->refreshAll();
        for (int i = 1; i < cur; ++i) b->down();
        b->forceStable();
    };
    b->keyboard = [d, b](const xb::Value& mp1, const xb::Value&, gui::XbpWindow*) {
        if (mp1.isNum()) ZBT_Brw_TA(d, b, int(mp1.num()));
    };
    b->itemSelected = [&, d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // The previous part dialog is dropped before the next one opens, and the one then shown is
        // kept in partDialog so that it can be dropped before this dialog goes.
        d->partDialog.reset();
        ZBuTeil1g(d, list, cVonZ, cLetztBisZ, cBuD, bz, ud, ZBu1gPos, aOrigBetr);
        d->partDialog.reset(shownSplitPartDialog());
    };
    b->create();
    BROSETCOLWIDTH(b, columnWidths());
    BROSETCOLRIGHT(b, std::vector<int>{4, 5});
    // The frame's parts follow the window, the buttons keep to the right.
    // The title band keeps its distance to the top and spans the width, the
    // lines span the width, the buttons keep to the right.
    gui::XbpWindow* da = d->drawingArea();
    // Measured once, before the first layout, with y counted from below. In an area 600 high, a
    // band at 530 and 60 high leaves 10; at height 700 it is put at 700 - 10 - 60 = 630.
    const int bandTop = da->currentSize().h - (d->TitelHg->currentPos().y + d->TitelHg->currentSize().h);
    const int bandRight = 0;
    const gui::Size frame{d->currentSize().w - da->currentSize().w, d->currentSize().h - da->currentSize().h};
    auto layoutParts = [d, frame, bandTop, bandRight, laidOut = d->currentSize(), busy = false]() mutable {
        // Setting sizes can bring another resize, which busy turns away. laidOut and busy belong
        // to the copy of the lambda, so the one in d->resize keeps its own.
        if (busy) return;
        busy = true;
        const gui::Size now = d->currentSize();
        // The drawing area may not have followed yet when this runs.
        const gui::Size area{now.w - frame.w, now.h - frame.h};
        const gui::Size band = d->TitelHg->currentSize();
        const int grow = area.w - bandRight - band.w;
        d->TitelHg->setPosAndSize({d->TitelHg->currentPos().x, area.h - bandTop - band.h},
                                  {area.w - bandRight, band.h});
        for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{d->Titel, d->Subtitel, d->obLinie, d->unLinie})
            w->setSize({w->currentSize().w + grow, w->currentSize().h});
        d->Bild->setPos({d->Bild->currentPos().x + grow, d->Bild->currentPos().y});
        RIGHTBOUND(laidOut, now, std::vector<gui::XbpWindow*>{d->BtnOK, d->BtnCancel});
        laidOut = now;
        if (d->parts) d->parts->size();
        busy = false;
    };
    d->resize = [layoutParts](const xb::Value&, const xb::Value&, gui::XbpWindow*) mutable { layoutParts(); };
    d->resize({}, {}, d);
    layoutParts();
    b->show();
    d->show();
    d->setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(b);
    list.redisplay();
    gShown.set(d);

    bool quit = false;
    if (!beenden)
        runModalEvents(10, [&](ModalEvent& ev) {
            if (ev.none()) return !beenden;
            if (ev.is(gui::xbeP_Quit)) {
                quit = true;
                return false;
            }
            // These two keys, typed in a control, are the dialog's.
            if (ev.isKey(gui::xbeK_CTRL_S) || ev.isKey(gui::xbeK_PGDN)) {
                gui::XbpDialog* pd = ev.obj ? PARENTDLG(ev.obj) : nullptr;
                // A key already addressed to the dialog is handled normally; passing it on again
                // would repeat for ever.
                if (pd && ev.obj != pd) {
                    gui::PostAppEvent(gui::xbeP_Keyboard, ev.mp1, ev.mp2, pd);
                    return !beenden;
                }
            }
            ev.handle();
            return !beenden;
        });
    if (quit) {
        gShown.clear();
        return;
    }
    // The part dialog goes before this one loses its modal state, and the booking area is selected
    // again for the caller.
    gShown.clear();
    if (d->partDialog) d->partDialog.reset();
    d->setModalState(gui::XBP_DISP_MODELESS);
    dbe::DBSELECTAREA(ze);
}

namespace bookings {

void registerSplitFunctions() {
    app::registerEntry("ZBuTeilen", [](app::EntryCall& c) {
        // (owner, list browse, at default position, ZE_, BZ_, UD_, BI_ by reference)
        auto arg = [&c](size_t i) { return i < c.args.size() ? c.args[i] : xb::Value(); };
        // A missing or non-numeric seventh argument counts as a closed info table; if one was
        // passed, the area number after the dialog is written back to it. No browse is handed on,
        // so ZBTSave treats the call as coming from outside a list.
        int bi = arg(6).isNum() ? int(arg(6).num()) : 0;
        ZBuTeilen(c.owner, nullptr, arg(2), arg(3), arg(4), arg(5), bi);
        if (c.args.size() > 6) c.args[6] = xb::Value(bi);
        return xb::Value();
    });
}

}  // namespace bookings

}  // namespace pyx
