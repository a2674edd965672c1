/*
 * Shows one employee's booked times for a calendar week and pages from week to week. WochenBer
 * opens the tables, builds the window with its toolbar and fills it by activating the Today
 * button. The toolbar actions first move the window's Datum and then call WoBerNeu, which looks
 * for a week with bookings from there and hands eight rows to showWeek for painting. Employee key,
 * date and table areas live in the window, so toolbar, date field and print dialog work on the
 * same state. Statics are found by composed names, which ties the layout's constructor to the
 * functions that paint and widen.
 */
#include "reports/weekwin.h"

#include <cctype>

#include <QFontMetrics>
#include <QWidget>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "records/names.h"
#include "records/pack.h"
#include "reports/printdlg.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "users/lookups.h"

namespace pyx::reports {

using namespace pyx::gui;

namespace {

using namespace look;

xb::Value font(const char* f) { return xb::Value(f); }

}  // namespace

namespace layout {

Wochenbericht::Wochenbericht(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             PresParams p, std::optional<bool> visible)
    : ReportLayout(parent, owner, pos, size, std::move(p), visible, Point{506, 284}, Size{514, 329}, "Wochenbericht") {
    const int box = XBPSTATIC_TYPE_RECESSEDBOX, line = XBPSTATIC_TYPE_RAISEDLINE;
    add("Woche", {8, 193}, {249, 22}, pp({{XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE)}, {XBP_PP_COMPOUNDNAME, font("16.Arial")}}),
        "Woche 53", kCenter);
    add("Static2", {8, 49}, {249, 144}, {}, "Group", box, true);
    add("ProdRa", {260, 24}, {54, 169}, {}, "Group", box, true);
    add("UnprRa", {315, 24}, {54, 169}, {}, "Group", box, true);
    add("SummenRa", {376, 24}, {62, 169}, pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}}), "Group", box, true);
    add("PausenRa", {444, 49}, {54, 144}, {}, "Group", box, true);
    add("Mitarbeiter", {0, 239}, {505, 28},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(kTitleBar)},
            {XBP_PP_COMPOUNDNAME, font("12.Arial")}}),
        "Mitarbeiter", kRight);
    const PresParams head = pp({{XBP_PP_BGCLR, xb::Value(kTitleBar)}, {XBP_PP_FGCLR, xb::Value(kTitleText)}});
    add("ProdFn", {260, 193}, {54, 22}, head, "Produktiv", kCenter);
    add("UnprFn", {315, 193}, {54, 22}, head, "Unproduktiv", kCenter);
    add("SummeFn", {376, 193}, {62, 22}, head, "SUMME", kCenter);
    add("PauseFn", {445, 197}, {48, 18}, pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(kTitleBar)}}),
        "Pausen", kRight);
    const PresParams pink = pp({{XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)}});
    for (int d = 1; d <= 7; ++d) {
        // y counts from the bottom edge, so later days get smaller values: day 1 sits at 172, day
        // 7 at 172 - 120 = 52, just above the sum lines at 48.
        const int y = 172 - 20 * (d - 1);
        const std::string n = std::to_string(d);
        const bool sun = d == 7;
        add("Tg" + n, {32, y}, {62, 20},
            sun ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)}}) : PresParams{},
            ".", kLeft);
        add("TgInfo" + n, {94, y}, {162, 20},
            d == 1 ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}}) : sun ? pink : PresParams{}, ".", kLeft);
        add("TgProd" + n, {263, y}, {48, 20}, sun ? pink : PresParams{}, ".", kRight);
        add("TgUnpr" + n, {318, y}, {48, 20}, sun ? pink : PresParams{}, ".", kRight);
        add("TgSumm" + n, {377, y}, {60, 20},
            sun ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}, {XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)}})
                : pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}}),
            ".", kRight);
        add("TgPause" + n, {445, y}, {48, 20}, sun ? pink : PresParams{}, ".", kRight);
    }
    add("FnMehrStd", {8, 24}, {153, 25},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_CYAN)}, {XBP_PP_FGCLR, xb::Value(GRA_CLR_BACKGROUND)},
            {XBP_PP_COMPOUNDNAME, font("12.Arial")}}),
        "Mehrstunden:", kRight);
    add("PlusMinus", {161, 24}, {65, 25},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_CYAN)}, {XBP_PP_COMPOUNDNAME, font("12.Arial")}}), "-0:00", kRight);
    add("PlusMinSymbol", {226, 24}, {31, 25},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_CYAN)}, {XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE)},
            {XBP_PP_COMPOUNDNAME, font("24.Arial")}}),
        "+", kCenter);
    add("WoProdSum", {263, 27}, {48, 20}, {}, ".", kRight);
    add("WoUnprSum", {318, 27}, {48, 20}, {}, ".", kRight);
    add("WoSumme", {377, 25}, {60, 22},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}, {XBP_PP_COMPOUNDNAME, font("12.Arial")}}), ".", kRight);
    // By position, ProdLinie (x 317) underlines the unproductive column and UnprLinie (x 262) the
    // productive one. widenForHeadings relies on this when it grows ProdLinie together with the
    // unproductive column.
    add("ProdLinie", {317, 48}, {50, 2}, {}, "Group", line, true);
    add("SumLinie", {377, 48}, {58, 2}, {}, "Group", line, true);
    add("UnprLinie", {262, 48}, {50, 2}, {}, "Group", line, true);
    const char* names[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    // The names end at x 32, where the dates in Tg begin. Their captions hold until WochenBer sets
    // translated ones and showWeek replaces those with the day names of the dates shown.
    for (int d = 1; d <= 7; ++d)
        add("TgName" + std::to_string(d), {9, 172 - 20 * (d - 1)}, {23, 20},
            d == 1 ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}}) : d == 7 ? pink : PresParams{}, names[d - 1], kLeft);
}

}  // namespace layout

// WochenBer allocates the toolbar with new and leaves it to the window, which frees it here.
WOCHENBERICHT::~WOCHENBERICHT() { delete toolbar; }

WOCHENBERICHT& WOCHENBERICHT::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> p,
                                     std::optional<bool> visible) {
    layout::Wochenbericht::create(parent, owner, pos, size, p, visible);
    // The size is frozen before the window appears; whoever changes it later has to move the
    // minimum and maximum along, as widenForHeadings does.
    freezeReportSize(this);
    show();
    return *this;
}

namespace {

void background(WOCHENBERICHT* d, std::string_view name, int colour) {
    if (XbpStatic* s = d->member(name)) s->setColorBG(colour);
}

// Needs eight rows: 0 to 6 are the days, 7 holds the week's totals, whose span field carries the
// difference to the target instead of a time span. No size is checked here; WoBerNeu makes sure of
// it.
void showWeek(WOCHENBERICHT* d, const xb::Date& Datum, const DayFigures& rows) {
    caption(d, "Woche", llr("IC_WOCHE") + " " + std::to_string(LOW(Datum)));
    if (d->oDatSLE) d->oDatSLE->setData(xb::Value(xb::dtoc(Datum)));
    const xb::Date today = xb::today();
    for (int n = 1; n <= 7; ++n) {
        const DayRow& r = rows[size_t(n - 1)];
        const std::string idx = std::to_string(n);
        caption(d, "TgName" + idx, " " + vykDOW(r.day).substr(0, 2));
        // Today's colour wins over the stripes; otherwise days with an even WOCHNTAG are tinted
        // and the odd ones get the plain background. This also replaces the background colours the
        // layout gave these columns.
        const int colour = r.day == today              ? GraMakeRGBColor(255, 255, 158)
                           : WOCHNTAG(r.day) % 2 == 0 ? GraMakeRGBColor(246, 249, 254)
                                                      : GRA_CLR_BACKGROUND;
        for (const char* p : {"TgName", "Tg", "TgInfo", "TgSumm"}) background(d, p + idx, colour);
        caption(d, "Tg" + idx, xb::dtoc(r.day));
        caption(d, "TgInfo" + idx, r.span);
        caption(d, "TgProd" + idx, r.prod);
        caption(d, "TgUnpr" + idx, r.unprod);
        // A row carries no sum of its own, so productive and unproductive time are added as texts
        // here, as for the week's total below.
        caption(d, "TgSumm" + idx, ZEITas(r.prod, "+", r.unprod));
        caption(d, "TgPause" + idx, r.brk);
    }
    const DayRow& total = rows[7];
    // The sign is taken from the text: "-1:30" gives the shortfall heading, a "-" symbol and the
    // red background, while "1:30" or an empty text counts as plus and turns green.
    const bool minus = total.span.find('-') != std::string::npos;
    caption(d, "PlusMinus", total.span);
    caption(d, "FnMehrStd", llr(minus ? "WOBEFEHLFN_I" : "WOBEMEHRFN_I") + ":");
    caption(d, "PlusMinSymbol", minus ? "-" : "+");
    const int sign = minus ? GraMakeRGBColor(250, 90, 56) : GraMakeRGBColor(152, 224, 86);
    for (const char* n : {"FnMehrStd", "PlusMinus", "PlusMinSymbol"}) background(d, n, sign);
    caption(d, "WoProdSum", total.prod);
    caption(d, "WoUnprSum", total.unprod);
    caption(d, "WoSumme", ZEITas(total.prod, "+", total.unprod));
}

void info(WOCHENBERICHT* d, const std::string& text) { reportNotice(d, "WOBERICHT_FT", text); }

}  // namespace

// Datum goes in as the date wanted and comes out as the date shown. A caller that pages has
// already moved it by a week; if the search then hits the end of the period, that week is taken
// back and the window stays as it was. With direction 0 the week is painted even without bookings,
// followed by a notice.
void WoBerNeu(const std::string& cUKz, xb::Date& Datum, int direction, WOCHENBERICHT* oDlg) {
    // The search moves this copy, so Datum keeps the caller's date until the outcome is known.
    xb::Date work = Datum;
    DayFigures rows;
    dbe::DBSELECTAREA(oDlg->areas.ZE);
    bool retried = false, found = false, show = false;
    std::string noBookings;
    for (;;) {
        found = WODBER(cUKz, work, rows, oDlg->areas);
        if (found) break;
        // A current or later week without bookings gives way once to an empty date; the flag keeps
        // this from looping. An older week is not replaced but shown empty with the notice.
        if (direction == 0 && !work.empty() && work >= montag(xb::today())) {
            if (retried) break;
            work = xb::Date{};  // the week of the latest booking instead
            retried = true;
            continue;
        }
        if (direction < 0) {
            // The test comes before the step, so the last date tried can lie up to six days before
            // PeriADat and the week holding the start of the period is not missed.
            if (work > PeriADat) {
                work = xb::addDays(work, -7);
                continue;
            }
            info(oDlg, llr("TGBDATALT"));
            // Undoes the step of the Previous button: from the 15th it set Datum to the 8th, and
            // adding 7 returns to the 15th, the week still on the screen.
            Datum = xb::addDays(Datum, 7);
            break;
        }
        if (direction > 0) {
            // A step is taken only while it ends before PeriEDat: with the end on the 31st, the
            // 23rd may move to the 30th, but the 24th stops here.
            if (work < xb::addDays(PeriEDat, -7)) {
                work = xb::addDays(work, 7);
                continue;
            }
            info(oDlg, llr("TGBDATJUNG"));
            Datum = xb::addDays(Datum, -7);
            break;
        }
        // Told after the week is painted, with the week that was asked for.
        noBookings = llr("WOBKEINBUCH") + " " + xb::dtoc(montag(work.empty() ? Datum : work));
        break;
    }
    if (found) {
        Datum = work;
        show = true;
    } else if (direction == 0) {
        // After the fallback work is empty, and Datum then keeps the date asked for, so that the
        // blank week below has a Monday to start from.
        if (!work.empty()) Datum = work;
        show = true;
    }
    if (!show) return;
    // showWeek reads rows 0 to 7 by index, so any other count is replaced by seven dated blank
    // days and a blank total.
    if (rows.size() != 8) {
        // No figures at all yet: the days of the week of Datum, empty.
        rows.clear();
        const xb::Date mon = montag(Datum);
        for (int i = 0; i < 7; ++i) rows.push_back({xb::addDays(mon, i), "", "", "", ""});
        rows.push_back({xb::Date{}, "", "", "", ""});
    }
    showWeek(oDlg, Datum, rows);
    if (!noBookings.empty()) info(oDlg, noBookings);
}

void WoB_TA(WOCHENBERICHT* oDlg, int key) {
    // The key handler is installed before the toolbar exists, so keys arriving in between are
    // dropped.
    if (!oDlg || !oDlg->toolbar) return;
    reportWindowKey(oDlg->toolbar, oDlg, key);
}

void WoBerUsrW(WOCHENBERICHT* d) {
    // The callback reloads with direction 0, so the new employee is first looked up in the week
    // now shown.
    chooseReportEmployee(d, d, *d, [d] { WoBerNeu(d->cUKz, d->Datum, 0, d); });
}

namespace {
// The unproductive column is as wide as its heading needs in the window's
// font; the columns right of it and the window move over by what it gains.
void widenForHeadings(WOCHENBERICHT* d) {
    XbpStatic* head = d->member("UnprFn");
    if (!head || !head->widget() || !head->caption.isText()) return;
    // Font metrics are read on the GUI thread, and the caption goes from code page 850 to UTF-8
    // first, otherwise umlauts would be measured wrongly. Two pixels are added: a 70 pixel text
    // needs 72, and a heading 54 wide gives a delta of 18.
    const int needed = onGui([&] {
        return QFontMetrics(head->widget()->font())
                   .horizontalAdvance(QString::fromStdString(xb::cp850ToUtf8(head->caption.str()))) +
               2;
    });
    const int delta = needed - head->currentSize().w;
    // Columns are only ever widened; a short heading leaves the layout as it is.
    if (delta <= 0) return;
    auto grow = [&](XbpWindow* w) {
        if (w) w->setSize({w->currentSize().w + delta, w->currentSize().h});
    };
    auto shift = [&](XbpWindow* w) {
        if (w) w->setPos({w->currentPos().x + delta, w->currentPos().y});
    };
    for (const char* n : {"UnprFn", "UnprRa", "WoUnprSum", "ProdLinie", "Mitarbeiter"}) grow(d->member(n));
    for (const char* n : {"SummenRa", "PausenRa", "SummeFn", "PauseFn", "WoSumme", "SumLinie"}) shift(d->member(n));
    for (int i = 1; i <= 7; ++i) {
        grow(d->member("TgUnpr", i));
        shift(d->member("TgSumm", i));
        shift(d->member("TgPause", i));
    }
    // The window keeps its frozen size, now the wider one.
    const Size wider{d->currentSize().w + delta, d->currentSize().h};
    // The maximum goes up first so that the new size is allowed, and the minimum last so that it
    // does not exceed the current size.
    d->setMaxSize(wider);
    d->setSize(wider);
    d->setMinSize(wider);
}
}  // namespace

WOCHENBERICHT* WochenBer(const std::string& userId) {
    XbpWindow* focus = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    const int areaBefore = dbe::SELECT();
    ReportAreas a;
    // A failed open still passes through WoBe_close, and the work area selected before is restored
    // for the caller.
    if (!WoBe_use(userId, a)) {
        WoBe_close(a);
        MsgBox(llr("IC_USEERROR"), llr("WOBERICHT_FT"));
        dbe::DBSELECTAREA(areaBefore);
        return nullptr;
    }
    auto* d = new WOCHENBERICHT(AppDesktop(), main);
    d->areas = a;
    d->oFocAlt = focus;
    d->Datum = xb::today();
    dbe::WorkArea& ud = dbe::workspace().area(a.UD);
    // The key comes from the record on which UD stands after WoBe_use, so nothing may move that
    // table in between.
    d->cUKz = UCod(ud.get("B").num());

    dressReportWindow(d, main, llr("WOBERICHT_FT"));
    d->member("Mitarbeiter")->setFontCompoundName("12.Arial CE");
    // As the month window names him: no stray ", 0" without a personnel number.
    d->member("Mitarbeiter")->caption = xb::Value(users::UsrName(a.UD, 2, true) + "  ");
    d->member("ProdFn")->caption = xb::Value(llr("BZSDPRODFN_I"));
    d->member("UnprFn")->caption = xb::Value(llr("BZSDUNPRFN_I"));
    d->member("SummeFn")->caption = xb::Value(llr("WOBSUMME"));
    d->member("PauseFn")->caption = xb::Value(llr("WOBEPAUSVN_I"));
    const char* dayKeys[] = {"TBUMO_I", "TBUDI_I", "TBUMI_I", "TBUDO_I", "TBUFR_I", "TBUSA_I", "TBUSO_I"};
    for (int i = 1; i <= 7; ++i) d->member("TgName", i)->caption = xb::Value(llr(dayKeys[i - 1]));

    Point at = rememberedPlace("u_WoB_Pos", d, main);
    installReportHandlers(d, *d, "u_WoB_Pos", [d](int key) { WoB_TA(d, key); });
    d->create(nullptr, nullptr, at);
    // Measuring needs the created heading with its translated caption, and the place can be
    // corrected only once the final width is known; this call therefore stands between create and
    // WINPOSKORR.
    widenForHeadings(d);
    // A remembered place may lie off the screens by now.
    WINPOSKORR(at, d->currentSize());
    d->setPos(at);
    d->setModalState(XBP_DISP_APPMODAL);

    ReportToolbar bar{.userTip = "TGBERANMA", .firstTip = "WOB1WO", .prevTip = "WOBVORWO", .nextTip = "WOBNAEWO",
                      .todayTip = "WOBLETWO", .findTip = "WOBSUCH"};
    bar.user = [d] { WoBerUsrW(d); };
    // Starts at the beginning of the period and searches forward, so it ends on the first week
    // that has bookings.
    bar.first = [d] {
        d->Datum = PeriADat;
        WoBerNeu(d->cUKz, d->Datum, 1, d);
    };
    bar.prev = [d] {
        d->Datum = xb::addDays(d->Datum, -7);
        WoBerNeu(d->cUKz, d->Datum, -1, d);
    };
    bar.next = [d] {
        d->Datum = xb::addDays(d->Datum, 7);
        WoBerNeu(d->cUKz, d->Datum, 1, d);
    };
    bar.today = [d] {
        d->Datum = xb::today();
        WoBerNeu(d->cUKz, d->Datum, 0, d);
    };
    bar.print = [d] { WMBerDruDlg(d, KIND_WEEK, d->Datum, d->areas); };
    ToolbarElements el = reportToolbarElements(*d, d, bar);
    d->toolbar = new VYKsymbolleiste(d, {}, el, 28, 24, ToolbarLook(PresParams{{XBP_PP_BGCLR, xb::Value(0)}}));
    d->toolbar->create();
    d->oDatSLE = makeDateField(d->toolbar, [d](xb::Date typed) {
        d->Datum = typed;
        WoBerNeu(d->cUKz, d->Datum, 0, d);
    });
    installReportResize(d, *d);
    // Nothing has filled the day rows so far. This comes after the date field is made, so that
    // showWeek can write the date into it too.
    d->toolbar->Activate(WOB_TODAY);
    SetAppFocus(d);
    app::setHelpTopic(d, "wochenbericht.htm");
    return d;
}

void registerWeekWindow() {
    app::registerEntry("WochenBer", [](app::EntryCall& c) {
        // Without a text as first argument the window opens for c_UsrID. The caller gets an empty
        // value back, not the window.
        WochenBer(c.args.empty() || !c.args[0].isText() ? c_UsrID : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace pyx::reports
