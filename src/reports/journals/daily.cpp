/*
 * Shows one employee's bookings of one day in a window with toolbar, list, date field and status
 * text. TagesBer opens the tables through TagB_use, builds the controls and activates the
 * toolbar's today button for the first fill. Buttons, keys and the date field set the window's
 * Datum or cUKz and then run TgBerNeu, which lets TGDBER build text lines and puts them into the
 * browse's cargo as {row position, rows}. The browse columns are cut out of these fixed-column
 * lines, so their positions must agree with TGDBER and TgBSumLine. Closing stores the geometry in
 * public variables and gives the tables back before the dialog ends.
 */
#include "reports/journals/daily.h"

#include "app/helpcalls.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/pack.h"
#include "reports/daylines.h"
#include "reports/journals/journaldlg.h"
#include "reports/weekwin.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx::reports {

using namespace pyx::gui;

namespace {

// Heights of the toolbar, the caption row and the status text. The first layout in TagesBer, the
// browse's offsets and layoutWindow reckon with the same three values.
constexpr int kBar = 42, kTagH = 28, kStatusH = 22;

// i counts from 1, like the row position in the browse's cargo; a position outside the rows or an
// entry that is no text gives an empty string.
std::string rowOf(const xb::Value& rows, int i) {
    if (!rows.isArray() || i < 1 || i > int(rows.arr()->size())) return {};
    const xb::Value& v = (*rows.arr())[size_t(i - 1)];
    return v.isText() ? v.str() : std::string();
}

// Positions count from 1 and include both ends; to = 0 takes the rest of the line. So 8 to 14
// becomes substr(7, 7). The length check comes first because substr throws when its start lies
// beyond the end, and lines without pause or info text are shorter than the last columns.
std::string cut(const std::string& line, size_t from, size_t to) {
    if (line.size() < from) return {};
    return line.substr(from - 1, to == 0 ? std::string::npos : to - from + 1);
}

xb::Value pair(int a, int b) { return xb::Value::array({xb::Value(double(a)), xb::Value(double(b))}); }

void info(TAGESBERICHT* d, const std::string& text) { OK(llr("TGBERICHT_FT"), text, xb::Value(1), d); }

// As the other windows name him: no stray ", 0" without a personnel number.
std::string employeeCaption(int ud) { return users::UsrName(ud, 2, true); }

// The employee's booking-info table of the period, related from ZE; 0
// when there is none.
void openInfo(TAGESBERICHT* d) {
    const std::string id = xb::alltrim(dbe::workspace().area(d->UD_).get("ID").str());
    static int opened = 0;
    int area = d->BI_;
    dbe::WorkArea& ze = dbe::workspace().area(d->ZE_);
    // The relation goes first, so that ZE no longer points into the former employee's table while
    // that one is replaced.
    ze.clearRelations();
    if (BI_USE(true, {.cBase = id + PeriName, .lCreate = false, .nArea = &area,
                      .cAlias = "TBBI" + std::to_string(++opened)}) > 0) {
        d->BI_ = area;
        // Characters 7 to 9 of the booking's field B are the key into the info table; TagB_use
        // sets the same relation at opening.
        const std::string key = "substr(B,7,3)";
        ze.setRelation(d->BI_, xb::compile(key), key);
    } else {
        // Without a table for the new employee the old one must not stay, or its texts would
        // appear beside the wrong bookings. BI_ = 0 makes TGDBER leave out the info texts.
        if (d->BI_ > 0 && dbe::workspace().area(d->BI_).used()) BI_USE(false, {.nArea = d->BI_});
        d->BI_ = 0;
    }
}

// The y axis runs upwards from the lower edge, so the status text sits at 0 and the captions just
// below the toolbar: a drawing area 400 high puts them at 400 - 42 - 28 = 330. The widths never
// fall below 10, however narrow the window gets.
void layoutWindow(TAGESBERICHT* d) {
    const Size s = d->drawingArea()->currentSize();
    if (d->oTag) d->oTag->setPosAndSize({8, s.h - kBar - kTagH}, {176, kTagH});
    if (d->oUsr) d->oUsr->setPosAndSize({176, s.h - kBar - kTagH}, {std::max(10, s.w - 176 - 8), kTagH});
    if (d->oStatus) d->oStatus->setPosAndSize({8, 0}, {std::max(10, s.w - 8), kStatusH});
    if (d->oBrowse) d->oBrowse->size();
    if (d->toolbar) d->toolbar->size();
}

// Position, size and column widths are read while the controls still exist, and TagesBer takes
// them up at the next opening. The tables are closed before DlgEnde receives the focus window and
// work area remembered at opening.
void closeWindow(TAGESBERICHT* d) {
    const Point p = d->currentPos();
    const Size s = d->currentSize();
    xb::setPublic("u_TgB_Pos", pair(p.x, p.y));
    xb::setPublic("u_TgB_Gr", pair(s.w, s.h));
    if (d->oBrowse) {
        xb::Array w;
        for (int x : BroGetColWidth(d->oBrowse)) w.push_back(xb::Value(double(x)));
        xb::setPublic("u_TgB_SpBr", xb::Value::array(w));
    }
    // TagB_use sets the numbers it is given to 0; it gets copies, so the window's own fields stay
    // as they are.
    int ud = d->UD_, bz = d->BZ_, ze = d->ZE_, bi = d->BI_;
    TagB_use(false, "", ud, bz, ze, bi);
    DlgEnde(d, d->oFocAlt, d->nAktBer);
}

}  // namespace

// The toolbar belongs to the window. It is deleted here and not in the header, where its class is
// only declared and the delete would act on an incomplete type.
TAGESBERICHT::~TAGESBERICHT() { delete toolbar; }

// The rows are the second element of the cargo; before the browse has such a cargo the result is
// an empty array.
xb::Value TAGESBERICHT::lines() const {
    if (!oBrowse || !oBrowse->cargo.isArray() || oBrowse->cargo.arr()->size() < 2) return xb::Value::array();
    return (*oBrowse->cargo.arr())[1];
}

// The day total lands in the last five places of the lines' duration and the pause total in the
// last five of their pause, so the same column cuts serve bookings and sum.
std::string TgBSumLine(const std::string& dayTotal, const std::string& pauseTotal) {
    return xb::padr(xb::padl(llr("TGBSUMME"), 63), 65) + xb::padl(dayTotal, 5) + "  " + xb::padl(pauseTotal, 5);
}

// The time shown is bookings plus pauses, that is the span from first start to last end: 7:30
// booked and 0:30 pause give eight hours. n must not include the sum line.
std::string TgBStatus(int n, const std::string& dayTotal, const std::string& pauseTotal) {
    return xb::alltrim(xb::str(double(n), 3)) + " " + llr(n == 1 ? "UDSDBUCH_RT" : "UDSDBUCX_RT") + " " +
           llr("TGBIN") + " " + placesPadded(xb::padl(ZEITas(dayTotal, "+", pauseTotal), 5));
}

// The 15 blanks move the text to position 16, where the cut of the subject column begins.
std::string TgBNoDataLine() { return std::string(15, ' ') + llr("BUTKEINDAT"); }

// A failed opening returns at once and leaves the areas opened so far in the references; the
// caller must then call again with lOpen false, as TagesBer does.
bool TagB_use(bool lOpen, const std::string& cUserId, int& UD_, int& BZ_, int& ZE_, int& BI_) {
    if (!lOpen) {
        // DBCLEARRELATION works on the selected area, hence ZE is selected first; the relation has
        // to go before the info table it leads to is closed.
        if (BI_ > 0 && ZE_ > 0) {
            dbe::DBSELECTAREA(ZE_);
            dbe::DBCLEARRELATION();
            BI_USE(false, {.nArea = BI_});
        }
        if (UD_ > 0) UD_USE(false, {.nArea = UD_});
        if (BZ_ > 0) BZ_USE(false, {.nArea = BZ_});
        if (ZE_ > 0) ZE_USE(false, {.nArea = ZE_});
        // With the numbers at 0 a second closing call does nothing.
        UD_ = BZ_ = ZE_ = BI_ = 0;
        return true;
    }
    // The window is modeless and several can be open, so a running number keeps the UD, BZ and ZE
    // aliases of one opening apart from those of another.
    static int opened = 0;
    const std::string n = std::to_string(++opened);
    if (UD_USE(true, {.nArea = &UD_, .cAlias = "TBUD" + n}) <= 0) return false;
    if (BZ_USE(true, {.nArea = &BZ_, .cAlias = "TBBZ" + n}) <= 0) return false;
    if (ZE_USE(true, {.nArea = &ZE_, .cAlias = "TBZE" + n}) <= 0) return false;
    bool ok = users::USELID(UD_, cUserId);
    // An id that cannot be selected is reported, and vUserID is tried instead; only when that
    // fails too does the opening fail.
    if (!ok) {
        MsgBox(llr("BUAKTID") + " " + llr("BUNISELEK"), llr("TGBERICHT_FT"));
        ok = users::USELID(UD_, vUserID);
    }
    if (!ok) return false;
    // TGDBER relies on the first, descending order: its seek must meet the day's last booking and
    // its skips must run back in time.
    dbe::workspace().area(ZE_).ordSetFocus(1);
    const std::string id = xb::alltrim(dbe::workspace().area(UD_).get("ID").str());
    int area = 0;
    // The info table is optional. If it cannot be opened, BI_ keeps the caller's value and the
    // opening still succeeds.
    if (BI_USE(true, {.cBase = id + PeriName, .lCreate = false, .nArea = &area, .cAlias = "TBBI" + n}) > 0) {
        BI_ = area;
        const std::string key = "substr(B,7,3)";
        dbe::workspace().area(ZE_).setRelation(BI_, xb::compile(key), key);
    }
    dbe::DBSELECTAREA(ZE_);
    return true;
}

// Datum is read and written back; callers pass the window's own Datum, already moved one day on
// when stepping. With direction -1 or +1 the search goes day by day to the edge of the period, and
// if nothing is found the window stays as it was. With direction 0 a day without bookings is shown
// as empty, except that today or a later day falls back on the latest booking day.
void TgBerNeu(TAGESBERICHT* d, const std::string& cUKz, xb::Date& Datum, int direction) {
    xb::Date search = Datum;
    std::string code = DCOD(search);
    xb::Value rows = xb::Value::array({xb::Value(TgBNoDataLine())});
    dbe::DBSELECTAREA(d->ZE_);
    std::string first, last, dayTotal, pauseTotal;
    bool found = false, retried = false;
    const xb::Date today = xb::today();
    for (;;) {
        found = TGDBER(cUKz, code, rows, first, last, dayTotal, pauseTotal, xb::Value(double(d->ZE_)),
                       xb::Value(double(d->BZ_)), xb::Value(double(d->BI_)));
        if (found) break;
        // An empty code makes TGDBER seek by employee alone and so meet the most recent booking.
        // retried ends the loop when the employee has no booking at all.
        if (direction == 0 && !(search < today)) {
            if (retried) break;
            code.clear();
            retried = true;
            continue;
        }
        if (direction < 0) {
            if (search > PeriADat) {
                search = xb::addDays(search, -1);
                code = DCOD(search);
                continue;
            }
            info(d, llr("TGBDATALT"));
            // Takes back the day the previous button had subtracted: with the 12th shown, the
            // search began on the 11th, and Datum returns to the 12th.
            Datum = xb::addDays(Datum, 1);
            break;
        }
        if (direction > 0) {
            if (search < PeriEDat) {
                search = xb::addDays(search, 1);
                code = DCOD(search);
                continue;
            }
            info(d, llr("TGBDATJUNG"));
            Datum = xb::addDays(Datum, -1);
            break;
        }
        info(d, llr("TGBKEINEBU") + " " + xb::dtoc(search));
        break;
    }
    if (found) {
        // TGDBER writes the day it built into code, which after the fallback differs from the day
        // asked for.
        Datum = DDEC(code);
        d->oTag->setCaption(vykDOW(Datum) + " " + xb::dtoc(Datum));
        // Counted before the sum line is added: three bookings give a status of 3 and a list of
        // four rows.
        const int n = int(rows.arr()->size());
        d->oStatus->setCaption(TgBStatus(n, dayTotal, pauseTotal));
        rows.arr()->push_back(xb::Value(TgBSumLine(dayTotal, pauseTotal)));
    } else if (direction == 0) {
        // After the fallback failed the code is empty and holds no day to decode, so Datum stays
        // as it was asked for.
        if (!code.empty()) Datum = DDEC(code);
        d->oTag->setCaption(vykDOW(Datum) + " " + xb::dtoc(Datum));
        d->oStatus->setCaption(llr("TGBKEIDAT"));
        rows = xb::Value::array({xb::Value(TgBNoDataLine())});
    } else {
        return;
    }
    if (d->oDatSle) d->oDatSle->setData(xb::Value(xb::dtoc(Datum)));
    VykXbpBrowse* b = d->oBrowse;
    // Hidden while it is filled, unless it has the focus: a hidden list hands
    // the focus on to the date field, whose check then runs once more.
    const bool focused = b->hasInputFocus();
    if (!focused) b->hide();
    // The column blocks read position and rows from this cargo, so both are replaced together. The
    // position starts on the last row, and lastPosBlock must follow the new row count.
    b->cargo = xb::Value::array({xb::Value(double(rows.arr()->size())), rows});
    b->lastPosBlock = double(rows.arr()->size());
    b->refreshAll();
    b->goBottom();
    b->forceStable();
    if (!focused) b->show();
}

// A cancelled choice changes nothing. Otherwise code, caption and info table are switched to the
// new employee before TgBerNeu runs, because it reads all bookings through cUKz and BI_; the day
// shown is kept where possible.
void TgBerUsrW(TAGESBERICHT* d) {
    std::string crit, text;
    if (users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), crit, text, d->UD_) <= 0) return;
    dbe::WorkArea& ud = dbe::workspace().area(d->UD_);
    d->cUKz = UCod(ud.get("B").num());
    d->oUsr->setCaption(employeeCaption(d->UD_));
    openInfo(d);
    TgBerNeu(d, d->cUKz, d->Datum, 0);
    SetAppFocus(d->oBrowse);
}

// Most keys activate the toolbar button of the same action, so key and click share one path. Esc
// posts the close event to the queue, so the window is not torn down inside its own key handler.
void TagB_TA(TAGESBERICHT* d, int key) {
    if (!d || !d->toolbar) return;
    switch (key) {
    case xbeK_LEFT: d->toolbar->Activate(TGB_PREV); break;
    case xbeK_RIGHT: d->toolbar->Activate(TGB_NEXT); break;
    case xbeK_CTRL_F: SetAppFocus(d->oDatSle); break;
    case xbeK_CTRL_O: d->toolbar->Activate(TGB_USER); break;
    case xbeK_CTRL_P: d->toolbar->Activate(TGB_JOURNAL); break;
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, d); break;
    default: break;
    }
}

void TagB_Brw_TA(TAGESBERICHT* d, int key) {
    if (!d || !d->toolbar) return;
    switch (key) {
    case xbeK_LEFT: d->toolbar->Activate(TGB_PREV); break;
    case xbeK_RIGHT: d->toolbar->Activate(TGB_NEXT); break;
    case keyCtrl(VK_LEFT): d->toolbar->Activate(TGB_FIRST); break;
    case keyCtrl(VK_RIGHT): d->toolbar->Activate(TGB_TODAY); break;
    // Ctrl+F, Ctrl+O and Ctrl+P reach the window's own handler from the
    // list anyway; passing them on as well opened the choice twice.
    default:
        if (!isForwardedKey(key)) TagB_TA(d, key);
        break;
    }
}

TAGESBERICHT* TagesBer(const std::string& cUserId) {
    // Focus and work area are noted before TagB_use selects other areas; closeWindow hands them
    // back.
    XbpWindow* focus = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    const int areaBefore = dbe::SELECT();
    int UD_ = 0, BZ_ = 0, ZE_ = 0, BI_ = 0;
    if (!TagB_use(true, cUserId, UD_, BZ_, ZE_, BI_)) {
        // Closes whatever a partly failed opening left behind, before the message appears.
        TagB_use(false, "", UD_, BZ_, ZE_, BI_);
        Fehler(nullptr, llr("TGBERICHT_FT"), llr("IC_USEERROR"));
        dbe::DBSELECTAREA(areaBefore);
        return nullptr;
    }
    xb::Value pos = xb::publicValue("u_TgB_Pos"), size = xb::publicValue("u_TgB_Gr");
    auto* d = new TAGESBERICHT(AppDesktop(), main, std::nullopt, Size{600, 400},
                               {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}}, false);
    d->UD_ = UD_;
    d->BZ_ = BZ_;
    d->ZE_ = ZE_;
    d->BI_ = BI_;
    d->oFocAlt = focus;
    d->nAktBer = areaBefore;
    d->Datum = xb::today();
    d->cUKz = UCod(dbe::workspace().area(UD_).get("B").num());
    d->setTitle(llr("TGBERICHT_FT"));
    d->icon = 1;
    d->taskList = true;
    Size at = Size{600, 400};
    if (pairGiven(size)) at = {int((*size.arr())[0].num()), int((*size.arr())[1].num())};
    d->create(nullptr, nullptr, std::nullopt, at);
    // Without a stored position the window is centred, which needs its real size and therefore
    // follows create. Position and size are then stored as a pair.
    if (!pairGiven(pos)) {
        const Point c = ZENTRPOS(d, main ? main : AppDesktop());
        pos = pair(c.x, c.y);
        xb::setPublic("u_TgB_Pos", pos);
        xb::setPublic("u_TgB_Gr", pair(at.w, at.h));
    }
    Point p{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())};
    WINPOSKORR(p, d->currentSize());
    d->setPos(p);

    XbpWindow* da = d->drawingArea();
    const Size s = da->currentSize();
    d->oTag = new XbpStatic(da, nullptr, Point{8, s.h - kBar - kTagH}, Size{176, kTagH},
                            {{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial CE")}});
    d->oTag->caption = xb::Value(llr("TGBHEUTE"));
    d->oTag->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    d->oTag->create();
    d->oUsr = new XbpStatic(da, nullptr, Point{176, s.h - kBar - kTagH}, Size{std::max(10, s.w - 184), kTagH},
                            {{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial CE")}});
    d->oUsr->caption = xb::Value(employeeCaption(UD_));
    d->oUsr->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    d->oUsr->create();
    d->oStatus = new XbpStatic(da, nullptr, Point{8, 0}, Size{std::max(10, s.w - 8), kStatusH});
    d->oStatus->caption = xb::Value("PYX32");
    d->oStatus->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    d->oStatus->create();

    // The height leaves out the status text below and toolbar, captions and a gap of 2 above: 400
    // - 42 - 28 - 2 - 22 = 306. The offsets of 72 and 22 state the same margins for size(), which
    // layoutWindow calls.
    auto* b = new VykXbpBrowse(da, nullptr, Point{0, kStatusH}, Size{s.w, s.h - kBar - kTagH - 2 - kStatusH});
    d->oBrowse = b;
    b->topOffset = kBar + kTagH + 2;
    b->bottomOffset = kStatusH;
    b->cursorMode = XBPBRW_CURSOR_ROW;
    b->tabStop = true;
    b->tabWalksCells = false;  // Tab goes on to the date field and its calendar
    // The cargo must have this form before the browse is used, since the blocks below read both
    // elements without checking.
    b->cargo = xb::Value::array({xb::Value(1), xb::Value::array({xb::Value(TgBNoDataLine())})});
    moveOverArray(b);
    // Position and rows are fetched at each call and not captured, because TgBerNeu replaces the
    // whole cargo.
    auto row = [b]() -> int { return int((*b->cargo.arr())[0].num()); };
    auto col = [b, row](size_t from, size_t to) {
        return [b, row, from, to]() -> xb::Value {
            // The browse shows the cut-out trimmed; the line keeps its columns.
            return xb::Value(xb::alltrim(cut(rowOf((*b->cargo.arr())[1], row()), from, to)));
        };
    };
    b->addColumn(col(1, 5), 38, llr("IC_VON"));
    b->addColumn(col(8, 14), 40, llr("IC_BIS"));
    b->addColumn(col(16, 63), 160, llr("BZSDALLGRT_I"));
    // TGDBER right-aligns duration and pause in seven places, 64-70 and 71-77; the cuts take the
    // last five of each. With an info area, a day's last line has seven blanks for its pause, so
    // the info text starts at 78 there too.
    b->addColumn(col(66, 70), 44, llr("BZDAUER"));
    b->addColumn(col(73, 77), 44, llr("WOBEPAUSFN_I"));
    b->addColumn(col(78, 0), 300, llr("BUINFO"));
    b->create();
    // The defaults repeat the widths given to addColumn. A stored list counts only with exactly
    // six entries, and an entry that is no number keeps its default.
    std::vector<int> widths = {38, 40, 160, 44, 44, 300};
    const xb::Value w = xb::publicValue("u_TgB_SpBr");
    if (w.isArray() && w.arr()->size() == 6) {
        for (size_t i = 0; i < 6; ++i)
            if ((*w.arr())[i].isNum()) widths[i] = int((*w.arr())[i].num());
    }
    BROSETCOLWIDTH(b, widths);
    BROSETCOLRIGHT(b, {4, 5});
    b->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) TagB_Brw_TA(d, int(mp1.num()));
    };

    auto tip = [](const char* a, const char* k) { return llr(a) + " " + llr(k); };
    auto act = [](std::function<void()> f) {
        return [f](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
    };
    // d->Datum goes in by reference, so the day found, or the step taken back, ends up in the
    // window.
    auto step = [d](int dir) {
        TgBerNeu(d, d->cUKz, d->Datum, dir);
        SetAppFocus(d->oBrowse);
    };
    ToolbarElements el = {
        ToolbarElement{{TGB_USER, 1351, 1352, 0}, tip("TGBERANMA", "IC_STRO"), act([d] { TgBerUsrW(d); })},
        ToolbarElement::separator(),
        ToolbarElement{{TGB_FIRST, 1354, 1355, 0}, tip("TGBER1TAG", "IC_STRLIN"), act([d, step] {
                           // Searching forward from the first day of the period stops at the first
                           // day with bookings.
                           d->Datum = PeriADat;
                           step(1);
                       })},
        ToolbarElement{{TGB_PREV, 1357, 1358, 0}, tip("TGBERVORTG", "IC_LINKS"), act([d, step] {
                           // The step comes before the search; otherwise the day already shown
                           // would be found again.
                           d->Datum = xb::addDays(d->Datum, -1);
                           step(-1);
                       })},
        ToolbarElement{{TGB_NEXT, 1360, 1361, 0}, tip("TGBERNAETG", "IC_RECHTS"), act([d, step] {
                           d->Datum = xb::addDays(d->Datum, 1);
                           step(1);
                       })},
        ToolbarElement{{TGB_TODAY, 1363, 1364, 0}, tip("TGBERLETTG", "IC_STRRECH"), act([d, step] {
                           d->Datum = xb::today();
                           step(0);
                       })},
        ToolbarElement::separator(),
        ToolbarElement{{TGB_JOURNAL, 1366, 1367, 0}, tip("TGBERPROTO", "IC_STRP"), act([d] {
                           const std::string id = dbe::workspace().area(d->UD_).get("ID").str();
                           BuchgPtk(id, d->Datum, d->Datum);
                       })},
        ToolbarElement::separator(),
    };
    d->toolbar = new VYKsymbolleiste(d, {}, el, kBar, 36);
    d->toolbar->create();
    // The date field with its calendar button; whatever is typed is taken
    // (a text that is no date keeps the day shown).
    const int fieldH = 22;
    auto* f = new DTpSLE(d->toolbar->Leiste, nullptr,
                         Point{d->toolbar->nNextPosX + 5, (d->toolbar->nLeistenhoehe - fieldH) / 2}, Size{80, fieldH},
                         PresParams{{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    f->create();
    f->Button->setCaption(xb::Value(74));
    // An empty date shows the present day again. Direction 0 means a typed past day without
    // bookings is reported and shown empty instead of skipped.
    f->bValid = [d, f](xb::Date typed, bool, bool) {
        if (!typed.empty()) d->Datum = typed;
        TgBerNeu(d, d->cUKz, d->Datum, 0);
        // The field is left for its own calendar: the keys stay there.
        if (!f->oDPick) SetAppFocus(d->oBrowse);
        return true;
    };
    // Enter takes the typed day as leaving the field does.
    f->keyboard = [d, f](const xb::Value& key, const xb::Value&, XbpWindow*) {
        if (key.isNum() && int(key.num()) == xbeK_ENTER && SetAppFocus() == f) SetAppFocus(d->oBrowse);
    };
    d->oDatSle = f;
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) TagB_TA(d, int(mp1.num()));
    };
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) { closeWindow(d); };
    d->resize = [d](const xb::Value&, const xb::Value&, XbpWindow*) { layoutWindow(d); };
    d->show();
    // The first fill comes last because TgBerNeu uses captions, status and browse unchecked; they
    // must exist by now.
    d->toolbar->Activate(TGB_TODAY);
    SetAppFocus(d->oBrowse);
    app::setHelpTopic(d, "tagesbericht.HTM");
    return d;
}

}  // namespace pyx::reports
