/*
 * Shows one employee's month as a grid of six week columns and repaints it when the user pages,
 * types a date or picks another employee. The layout constructor builds the controls under
 * composed names, and the painting code finds them again by the same names. MonatsBer opens the
 * tables, writes the fixed captions, creates the window and hangs the actions on its toolbar. The
 * paging buttons and the date field set Datum and call MoBerNeu, which looks for figures and hands
 * the rows to showMonth. The print buttons pass the same date, areas and balances to the print
 * dialog.
 */
#include "reports/monthwin.h"

#include <cmath>
#include <cstdio>

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "records/names.h"
#include "records/pack.h"
#include "reports/balances.h"
#include "reports/printdlg.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "users/lookups.h"

namespace pyx::reports {

using namespace pyx::gui;

namespace {

using namespace look;

// Pads on the left with a blank, so 5 becomes " 5" and 12 stays "12".
std::string pad2(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%2d", n);
    return b;
}

}  // namespace

namespace layout {

Monatsbericht::Monatsbericht(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             PresParams p, std::optional<bool> visible)
    : ReportLayout(parent, owner, pos, size, std::move(p), visible, Point{493, 16}, Size{594, 421}, "Monatsbericht") {
    XbpWindow* area = drawingArea();
    const int group = XBPSTATIC_TYPE_GROUPBOX, box = XBPSTATIC_TYPE_RECESSEDBOX;
    const PresParams onWhite = pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(kTitleBar)}});
    add(area, "Monat", {8, 88}, {570, 256}, pp({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}}), "September 2023",
        group, true);
    add(area, "Mitarbeiter", {118, 294}, {451, 22},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(kTitleBar)},
            {XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}}),
        "Vorname Name, DNNR", kRight);
    add(area, "Woche", {19, 274}, {89, 16}, onWhite, "Woche", kRight);
    add(area, "Static2", {19, 130}, {93, 143}, {}, "Group", box, true);
    add(area, "SummenFn", {19, 108}, {89, 22}, onWhite, "Summe", kRight);
    const char* days[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    // Each label sits 20 below the one before, starting at 252. Sunday's is set at 133 with height
    // 19 instead of 132 with 20, so both ways it ends at 152.
    for (int d = 1; d <= 7; ++d) {
        const PresParams dp = d == 4   ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}})
                              : d == 7 ? pp({{XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)}})
                                       : PresParams{};
        add(area, "TgInfo" + std::to_string(d), {30, d == 7 ? 133 : 252 - 20 * (d - 1)}, {72, d == 7 ? 19 : 20}, dp,
            days[d - 1], kLeft);
    }
    // Each column takes 76 units from x 116. The sixth starts at 496 and its frame ends at 568,
    // inside the month frame, which ends at 578.
    for (int r = 1; r <= 6; ++r) {
        const int X = 116 + 76 * (r - 1);
        const std::string rs = std::to_string(r);
        add(area, "WoTit" + rs, {X, 273}, {72, 18},
            pp({{XBP_PP_BGCLR, xb::Value(kTitleBar)}, {XBP_PP_FGCLR, xb::Value(kTitleText)}}), "", kCenter);
        add(area, "WoRa" + rs, {X, 131}, {72, 142}, {}, "Group", box, true);
        auto cellPP = [](int d) {
            return d == 7 ? pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}, {XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)}})
                          : pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}});
        };
        // Cells are numbered column by column as 7 * (r - 1) + d, so the Wednesday of the third
        // column is Tg17 and TgD17. showMonth depends on this: it takes row n - 1 of the figures
        // for cell n.
        for (int d = 1; d <= 7; ++d)
            add(area, "Tg" + std::to_string(7 * (r - 1) + d), {X + 1, 252 - 20 * (d - 1)}, {25, 20}, cellPP(d), ".",
                kRight);
        for (int d = 1; d <= 7; ++d)
            add(area, "TgD" + std::to_string(7 * (r - 1) + d), {X + 26, 252 - 20 * (d - 1)}, {45, 20}, cellPP(d), ".",
                kRight);
        add(area, "WoSumRa" + rs, {X, 108}, {72, 22}, pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}}), "Group", box,
            true);
        add(area, "WoSum" + rs, {X + 1, 109}, {70, 20}, pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)}}), ".",
            kRight);
    }
    const PresParams lowFrame = pp({{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_WINDOWSTATICTEXT)}});
    add(area, "ZeitKtoRa", {8, 16}, {104, 62},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_FGCLR, xb::Value(XBPSYSCLR_WINDOWSTATICTEXT)}}),
        "Zeitkonto per", group, true);
    add(area, "perDt", {19, 40}, {86, 22}, pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}}), "tt.mm.jj", kLeft);
    add(area, "ZeitKto", {19, 18}, {86, 22},
        pp({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}}), "0:00", kRight);
    // For a box, add writes the type and not the alignment, so the alignment has to be set
    // separately.
    XbpStatic* sum = add(area, "MoSummeRa", {420, 16}, {158, 62}, lowFrame, "Monatsbuchungssumme", group, true);
    sum->options = kRight;
    add(area, "MoGesSum", {510, 40}, {60, 22}, pp({{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}}), "0:00", kRight);
    add(area, "ProduktivFn", {431, 18}, {88, 22}, pp({{XBP_PP_FGCLR, xb::Value(kTitleBar)}}), "Produktiv:", kLeft);
    add(area, "Produktiv", {520, 18}, {50, 20}, {}, "0%", kRight);
    // This frame is the parent of the balance controls, so their positions count from the frame
    // and not from the drawing area.
    XbpStatic* salden = add(area, "SaldenRa", {116, 16}, {300, 62}, lowFrame, "Salden", group, true);
    const PresParams blue = pp({{XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE)}});
    // Balances 1 and 2 share the left column, 3 and 4 the right one. A value starts 80 units after
    // its title, for balance 3 at 157 + 80 = 237.
    const int xs[] = {11, 11, 157, 157}, ys[] = {24, 2, 24, 2};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        add(salden, "Saldo" + n + "Titel", {xs[i], ys[i]}, {80, 22}, blue, "", kLeft);
        add(salden, "Saldo" + n, {xs[i] + 80, ys[i]}, {52, 22}, blue, "", kRight);
    }
}

}  // namespace layout

namespace {

void info(MONATSBERICHT* d, const std::string& text) { reportNotice(d, "MOBERICHT_FT", text); }

// Needs 43 rows: indexes 0 to 41 are the calendar cells, index 42 holds the totals. Datum has to
// be the first day of the period, because earlier days are greyed.
void showMonth(MONATSBERICHT* d, const xb::Date& Datum, const DayFigures& rows) {
    caption(d, "Monat", vykMonth(Datum) + " " + std::to_string(xb::dateYear(Datum)));
    if (d->oDatSLE) d->oDatSLE->setData(xb::Value(xb::dtoc(Datum)));
    // Column r begins at index 7 * r - 7, the third one at 14. A column whose first row has no
    // date gets an empty heading.
    for (int r = 1; r <= 6; ++r) {
        const xb::Date first = rows[size_t(7 * r - 7)].day;
        caption(d, "WoTit" + std::to_string(r), first.empty() ? "" : pad2(LOW(first)));
    }
    const xb::Date today = xb::today(), last = xb::addDays(FolgeMo(Datum), -1);
    std::string week = "0:00";
    for (int n = 1; n <= 42; ++n) {
        const DayRow& c = rows[size_t(n - 1)];
        XbpStatic* tg = d->member("Tg", n);
        XbpStatic* td = d->member("TgD", n);
        const int bg = c.day == today && !c.day.empty() ? GraMakeRGBColor(255, 255, 158) : GRA_CLR_BACKGROUND;
        tg->setColorBG(bg);
        td->setColorBG(bg);
        // The grey of a day outside the period wins over the Sunday colour. Only the colours
        // depend on this: figures that such a row carries still go into the cell and the week sum.
        const bool outside = c.day.empty() || c.day < Datum || c.day > last;
        tg->setColorFG(outside ? GRA_CLR_PALEGRAY : ISTSONNTAG(c.day) ? GRA_CLR_PINK : GRA_CLR_DARKBLUE);
        td->setColorFG(outside ? GRA_CLR_PALEGRAY : GRA_CLR_BLUE);
        tg->setCaption(c.day.empty() ? "" : pad2(xb::dateDay(c.day)) + ".");
        // A day with neither kind of time shows its span text. For a span of nothing but blanks
        // the search gives npos, and npos + 1 wraps to 0, so the text ends up empty.
        std::string text;
        if (c.prod.empty() && c.unprod.empty()) {
            // The subject name comes padded; right-aligned, the blanks would hide it.
            text = c.day.empty() ? "" : c.span.substr(0, c.span.find_last_not_of(' ') + 1);
        } else {
            text = ZEITas(c.prod, "+", c.unprod);
            week = ZEITas(week, "+", text);
        }
        td->setCaption(text);
        // Every seventh cell closes a column, so cell 14 writes WoSum2. The sum restarts at 0:00
        // even when the column has no date and its sum is left blank; otherwise it would run on
        // into the next column.
        if (n % 7 == 0) {
            const int r = n / 7;
            caption(d, "WoSum" + std::to_string(r), rows[size_t(7 * r - 7)].day.empty() ? "" : week);
            week = "0:00";
        }
    }
    dbe::WorkArea& ud = dbe::workspace().area(d->areas.UD);
    caption(d, "perDt", " " + xb::dtoc(ud.get("ZASTDSTT").date()));
    caption(d, "ZeitKto", ud.get("ZASTD").str() + " ");
    // Without balances the frame and its four pairs keep the captions they have.
    if (d->aSalden && !d->aSalden->empty()) {
        std::vector<Balance>& bal = *d->aSalden;
        const xb::Date at = MOSALDEN(ud.get("B").num(), bal, Datum, ud.get("ZASTDSTT").date());
        caption(d, "SaldenRa",
                at.empty() ? llr("MOBSALDEN")
                           : llr("MOBSALDEN") + " " + vykMonth(at) + " " + std::to_string(xb::dateYear(at)));
        // There are controls for four balances, so further ones are not shown. One without a title
        // is passed over and its place is not taken by the next.
        for (size_t i = 0; i < 4 && i < bal.size(); ++i) {
            if (bal[i].title.empty()) continue;
            const std::string n = std::to_string(i + 1);
            caption(d, "Saldo" + n + "Titel", bal[i].title);
            caption(d, "Saldo" + n, lang::readableNumber(bal[i].value));
        }
        dbe::DBSELECTAREA(d->areas.ZE);
    }
    const DayRow& total = rows[42];
    const std::string booked = ZEITas(total.prod, "+", total.unprod);
    caption(d, "MoGesSum", booked);
    const double hours = ZEITnDEZ(booked);
    // Keeps the division from a zero divisor; with nothing booked the share is blank. With 30
    // productive hours out of 40 the text is " 75%".
    if (hours > 0) {
        char b[16];
        std::snprintf(b, sizeof b, "%3.0f%%", std::round(100 * ZEITnDEZ(total.prod) / hours));
        caption(d, "Produktiv", b);
    } else {
        caption(d, "Produktiv", "");
    }
}

}  // namespace

MONATSBERICHT::MONATSBERICHT(XbpWindow* parent, XbpWindow* owner)
    : layout::Monatsbericht(parent, owner), aSalden(readBalances()) {}

// MonatsBer makes the toolbar with new; from then on it belongs to the window.
MONATSBERICHT::~MONATSBERICHT() { delete toolbar; }

MONATSBERICHT& MONATSBERICHT::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> p,
                                     std::optional<bool> visible) {
    // The order matters: the position can only be corrected once the final size is known, and
    // showing the window last keeps it from appearing elsewhere first.
    layout::Monatsbericht::create(parent, owner, pos, size, p, visible);
    const Size s = freezeReportSize(this);
    Point at = rememberedPlace("u_MoB_Pos", this, owner);
    WINPOSKORR(at, s);
    setPos(at);
    show();
    return *this;
}

// Datum comes in as the month asked for and normally leaves as the month painted. Direction 0 asks
// for that month itself; below 0 searches backwards and above 0 forwards until MODBER finds
// figures. The search moves work and leaves Datum alone. Paging on from August with September
// empty and October booked, Datum comes in as September, work moves on to October, and Datum
// leaves as October.
void MoBerNeu(const std::string& cUKz, xb::Date& Datum, int direction, MONATSBERICHT* oDlg) {
    xb::Date work = Datum;
    DayFigures rows;
    dbe::DBSELECTAREA(oDlg->areas.ZE);
    bool retried = false, found = false;
    std::string noBookings;
    for (;;) {
        found = MODBER(cUKz, work, rows, oDlg->areas);
        if (found) break;
        // Only a month from AktMo onwards falls back to another one; an older empty month is
        // painted empty with a notice. The retried flag allows the fallback once, so the loop
        // cannot repeat it forever.
        if (direction == 0 && !work.empty() && work >= AktMo(Datum)) {
            if (retried) break;
            work = xb::Date{};  // the month of the latest booking instead
            retried = true;
            continue;
        }
        // At the limit PeriADat the search gives up. Datum then goes forward again by the one step
        // the button had taken, since the window still shows the month before that step.
        if (direction < 0) {
            if (work > PeriADat) {
                work = VorMo(work);
                continue;
            }
            info(oDlg, llr("TGBDATALT"));
            Datum = FolgeMo(Datum);
            break;
        }
        // The same forwards, with PeriEDat as the limit and VorMo to take the step back.
        if (direction > 0) {
            if (work < PeriEDat) {
                work = FolgeMo(work);
                continue;
            }
            info(oDlg, llr("TGBDATJUNG"));
            Datum = VorMo(Datum);
            break;
        }
        // Told after the month is painted, with the month that was asked for.
        noBookings = llr("MOBKEINEBU") + " " + xb::dtoc(work.empty() ? Datum : work);
        break;
    }
    // A failed paging leaves the painted month untouched, while a failed direct request goes on to
    // paint a calendar without bookings.
    if (!found && direction != 0) return;
    if (found || !work.empty()) Datum = work;
    // showMonth reads up to index 42, so incomplete figures are fetched again. The call gets a
    // copy of the date because MODBER can change the one it is given, and Datum must stay on the
    // month being painted.
    if (rows.size() != 43) {
        xb::Date first = Datum;
        MODBER(cUKz, first, rows, oDlg->areas);  // the calendar of the period, whatever it holds
    }
    showMonth(oDlg, Datum, rows);
    if (!noBookings.empty()) info(oDlg, noBookings);
}

void MoB_TA(MONATSBERICHT* oDlg, int key) {
    // The key handler is installed before the toolbar is made, so a key may arrive while there is
    // none.
    if (!oDlg || !oDlg->toolbar) return;
    reportWindowKey(oDlg->toolbar, oDlg, key);
}

void MoBerUsrW(MONATSBERICHT* d) {
    // The lambda reads cUKz and Datum when it is called, so the repaint uses the values the window
    // holds by then.
    chooseReportEmployee(d, d, *d, [d] { MoBerNeu(d->cUKz, d->Datum, 0, d); });
}

// Returns nullptr when the tables cannot be opened, after closing the areas and selecting the
// caller's area again.
MONATSBERICHT* MonatsBer(const std::string& userId) {
    XbpWindow* focus = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    const int areaBefore = dbe::SELECT();
    const bool others = app::zErlaubt(41, 2, xb::Value(false));
    ReportAreas a;
    if (!MoBe_use(userId, a)) {
        WoBe_close(a);
        MsgBox(llr("IC_USEERROR"), llr("MOBERICHT_FT"));
        dbe::DBSELECTAREA(areaBefore);
        return nullptr;
    }
    auto* d = new MONATSBERICHT(AppDesktop(), main);
    d->areas = a;
    d->oFocAlt = focus;
    d->Datum = MOERSTER(xb::today());
    d->cUKz = UCod(dbe::workspace().area(a.UD).get("B").num());
    dressReportWindow(d, main, llr("MOBERICHT_FT"));
    d->member("Mitarbeiter")->setFontCompoundName("12.Arial CE");
    // The fixed captions are written straight into the caption fields because the controls do not
    // exist on screen before create below. Once they do, a new text has to go through setCaption.
    d->member("Mitarbeiter")->caption = xb::Value(users::UsrName(a.UD, 2, true));
    d->member("Woche")->caption = xb::Value(llr("MOBWOCHEN"));
    d->member("SummenFn")->caption = xb::Value(llr("MOBSUMMEN"));
    const char* days[] = {"IC_MONTAG", "IC_DIENSTAG", "IC_MITTWOCH", "IC_DONNERSTAG",
                          "IC_FREITAG", "IC_SAMSTAG", "IC_SONNTAG"};
    for (int i = 1; i <= 7; ++i) d->member("TgInfo", i)->caption = xb::Value(llr(days[i - 1]));
    d->member("MoSummeRa")->caption = xb::Value(llr("MOBE1VN_I"));
    d->member("ZeitKtoRa")->caption = xb::Value(llr("MOBZKTOPER") + ":");
    d->member("ProduktivFn")->caption = xb::Value(llr("MOBDAVPROD") + ":");
    installReportResize(d, *d);
    installReportHandlers(d, *d, "u_MoB_Pos", [d](int key) { MoB_TA(d, key); });
    d->create(nullptr, main);

    ReportToolbar bar{.userTip = "TGBERANMA", .firstTip = "MOBERSMO", .prevTip = "MOBVORMO", .nextTip = "MOBNAEMO",
                      .todayTip = "MOBLETMO", .findTip = "MOBMOSUCH"};
    bar.user = [d] { MoBerUsrW(d); };
    // Searches forwards from the earliest date, so a first month without bookings is skipped.
    bar.first = [d] {
        d->Datum = PeriADat;
        MoBerNeu(d->cUKz, d->Datum, 1, d);
    };
    bar.prev = [d] {
        d->Datum = VorMo(d->Datum);
        MoBerNeu(d->cUKz, d->Datum, -1, d);
    };
    bar.next = [d] {
        d->Datum = FolgeMo(d->Datum);
        MoBerNeu(d->cUKz, d->Datum, 1, d);
    };
    // Direction 0 rather than a search, so an empty month here can fall back to that of the latest
    // booking.
    bar.today = [d] {
        d->Datum = AktMo(d->Datum);
        MoBerNeu(d->cUKz, d->Datum, 0, d);
    };
    bar.print = [d] { WMBerDruDlg(d, KIND_MONTH, d->Datum, d->areas, &d->aSalden); };
    bar.printAll = [d] { WMBerDruDlg(d, KIND_MONTH_ALL, d->Datum, d->areas, &d->aSalden); };
    bar.printAllTip = "MOBMEHRDR";
    ToolbarElements el = reportToolbarElements(*d, d, bar);
    d->toolbar = new VYKsymbolleiste(d, {}, el, 28, 24, ToolbarLook(PresParams{{XBP_PP_BGCLR, xb::Value(0)}}));
    d->toolbar->create();
    // Made in every case; without the right they stay disabled.
    if (!others) {
        d->toolbar->disable(WOB_USER);
        d->toolbar->disable(MOB_PRINT_ALL);
    }
    // A typed month is asked for directly: an empty one is not skipped as it is in paging.
    d->oDatSLE = makeDateField(d->toolbar, [d](xb::Date typed) {
        d->Datum = typed;
        MoBerNeu(d->cUKz, d->Datum, 0, d);
    });
    d->setModalState(XBP_DISP_APPMODAL);
    app::setHelpTopic(d, "monatsbericht.htm");
    // Comes after the date field is made, because showMonth passes over that field while it is
    // null and the first date would be missing from it.
    d->toolbar->Activate(WOB_TODAY);
    SetAppFocus(d);
    return d;
}

void registerMonthWindow() {
    // Without a text as first argument the report opens for the user in c_UsrID. The window
    // pointer is dropped and the caller gets an empty value.
    app::registerEntry("MonatsBer", [](app::EntryCall& c) {
        MonatsBer(c.args.empty() || !c.args[0].isText() ? c_UsrID : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace pyx::reports
