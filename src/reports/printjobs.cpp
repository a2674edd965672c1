/*
 * Prints the week and month lists to a preview and opens their designer. WMBDRUCKEN walks the user
 * area, tests each employee against the selection and the rights, and fetches the day figures. The
 * report job starts only with the first employee who has figures; later ones reuse it with new
 * variables. For each employee the day rows go out first, with subtotals in the month list, then
 * the total. Variables and fields always reach the report layer through declare.
 */
#include "reports/printjobs.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "app/otherdata.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "print/genericprint.h"
#include "print/reportjob.h"
#include "records/pack.h"
#include "system/winsvc.h"
#include "tables/dirs.h"

namespace pyx::reports {
namespace {

using xb::Value;

void declare(bool fields, const DataDef& d) {
    DEFINEDATA(fields, namesOf(d), typesOf(d), int(d.size()));
}

bool wholeWeeks() {
    // A value that was never declared counts as false.
    Value v;
    return xb::getVariable("xz_MoBrGWo", v) && v.logical();
}

}  // namespace

std::string projectFile(int kind) { return isWeek(kind) ? "WOB.LST" : "MOB.LST"; }

void WMBGESTALTEN(gui::XbpWindow* oDlg, int kind, xb::Date datum, const ReportAreas& a, Balances* aSalden) {
    (void)oDlg;
    // The focus keeper is declared outside the job's block, so the job is gone before the keeper
    // ends.
    gui::FocusKeeper focus;
    const std::string file = projectFile(kind);
    const std::string path = c_UsrP + file;
    const std::string version = fetchProject(file);
    {
        ReportJob job(true);
        // Variables and fields have to be declared before the designer opens, or it would have
        // none to offer. No row is passed, as only the definitions are needed.
        declare(false, WMBVARSTR(kind, a.UD, datum, aSalden));
        declare(true, WMBFLDSTR(true, kind, a.UD, nullptr, 0));
        ll::LLSETPRINTERDEFAULTSDIR(job.handle, TMPPFAD());
        designProject(job.handle, ll::LL_PROJECT_LIST, file, version);
    }
}

// Returns false when no printer is set, the selection fails, the start fails or nobody has
// figures. A run the user cancels after the start still returns true.
bool WMBDRUCKEN(gui::XbpWindow* oDlg, int kind, const ReportAreas& a, const std::string& selection,
                xb::Date datum, bool single, Balances* aSalden) {
    gui::FocusKeeper focus;
    const bool week = isWeek(kind);
    const std::string file = projectFile(kind);
    const std::string path = padded(c_UsrP + file);
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1")))) return false;
    // The range starts at datum itself, so it must be the first day of the week or month. A week
    // from 4 September runs to the 10th.
    const xb::Date from = datum, to = week ? xb::addDays(datum, 6) : MOENDDAT(datum);
    const bool allRows = !week && wholeWeeks();
    // A selection that does not compile or evaluate prints nothing and says
    // so once, instead of ending the program with the error.
    bool selectionFailed = false;
    auto selectionError = [&](const xb::XbError& e) {
        if (!selectionFailed) Fehler(oDlg, llr("IC_ERROR"), e.description);
        selectionFailed = true;
        return xb::ExprPtr{};
    };
    const xb::ExprPtr test = xb::guarded(
        [&] { return xb::compile(selection.empty() ? std::string(".T.") : selection); }, selectionError);
    if (!test) return false;

    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea& ud = ws.area(a.UD);
    dbe::DBSELECTAREA(a.UD);
    // The divisor for the progress box. With several employees it counts all records, passed over
    // or not: at 25 of 200 the box gets 12, cut from 12.5.
    const double total = single ? 1.0 : double(ud.lastRec());
    ud.ordSetFocus(4);
    // A single report stays on the record where the area stands; only a run over several starts at
    // the top.
    if (!single) ud.goTop();

    std::unique_ptr<ReportJob> job;
    int h = 0;
    int nRet = -1;
    double counter = 0;
    int recType = 0;
    bool cancelled = false;
    DayFigures rows;
    const std::string progressText = to1252(llr("IC_FORTSCH"));
    auto progress = [&] {
        if (ll::LLPRINTSETBOXTEXT(h, progressText, int(counter * 100 / total)) == 0) return true;
        OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
        cancelled = true;
        return false;
    };

    while (!ud.eof() && !cancelled) {
        dbe::DBSELECTAREA(a.UD);
        const bool selected = xb::guarded([&] { return xb::eval(test).logical(); },
                                          [&](const xb::XbError& e) { return bool(selectionError(e)); });
        if (selectionFailed) break;
        // The rights are tested for a single report too, while the field E matters only in a run
        // over several.
        bool pass = selected && app::uErlaubt(false, a.UD, false) &&
                    (single || ud.get("E").logical());
        if (pass) {
            // Works on a copy, because the fetch can change the date it is given and the next
            // employee must start from the same datum.
            xb::Date d = datum;
            pass = week ? WODBER(UCod(ud.get("B").num()), d, rows, a) : MODBER(UCod(ud.get("B").num()), d, rows, a);
        }
        // Employees passed over still count towards the progress. The box is touched only once a
        // job exists, since it is opened together with the job.
        if (!pass) {
            ++counter;
            if (!single && job && !progress()) break;
            if (single) break;
            ud.skip(1);
            continue;
        }
        const DataDef fields = WMBFLDSTR(true, kind, a.UD, nullptr, recType);
        // Waiting for the first employee with figures means that no empty preview opens when there
        // are none.
        if (!job) {
            job = std::make_unique<ReportJob>(true);
            h = job->handle;
            fetchProject(file);
            declare(false, WMBVARSTR(kind, a.UD, datum, aSalden));
            WMBFLDSTR(false, kind, a.UD, nullptr, recType);
            declare(true, fields);
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            nRet = ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, path, ll::LL_PRINT_PREVIEW, ll::LL_BOXTYPE_CANCEL,
                                           0, to1252(llr("IC_VORSCHAU")));
            // A start that failed has shown the layer's message; nobody
            // cancelled, so no word of a cancel follows.
            if (nRet != ll::LL_OK) return false;
            ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
        } else {
            const DataDef vars = WMBVARSTR(kind, a.UD, datum, aSalden);
            // Empties the layer's variable buffer, so nothing of the previous employee remains
            // before the new values go in.
            ll::LLDEFINEVARIABLESTART(h);
            declare(false, vars);
        }
        nRet = ll::LLPRINT(h);
        xb::setVariable("AktKennung", Value(""));
        auto printLine = [&](const DayRow& row, int type) {
            // The row's values are set before declare hands the fields over. The other way round,
            // a line would carry the figures of the row before.
            WMBFLDSTR(false, kind, a.UD, &row, type);
            declare(true, fields);
            nRet = ll::LLPRINTFIELDS(h);
            // The layer asks for the data again when the page is full: a new page is begun and the
            // same line is sent once more, so no row is lost.
            while (nRet == ll::LL_WRN_REPEAT_DATA) {
                ll::LLPRINT(h);
                nRet = ll::LLPRINTFIELDS(h);
            }
            return nRet == ll::LL_OK;
        };
        if (nRet == ll::LL_OK) {
            int lastType = -1;
            size_t last = 0;
            const size_t n = rows.size();
            // Stops before the last row, which holds the totals and is printed separately below.
            for (size_t i = 0; i + 1 < n && nRet == ll::LL_OK && !cancelled; ++i) {
                const DayRow& row = rows[i];
                if (!allRows && (row.day < from || row.day > to)) continue;
                // A Sunday's day line is followed by the week's subtotal.
                for (int pass2 = 0; pass2 < 2; ++pass2) {
                    if (!printLine(row, recType)) break;
                    lastType = recType;
                    // Kept as index plus one, so that 0 means no day was printed and no closing
                    // subtotal is due.
                    last = i + 1;
                    if (single) ++counter;
                    if (!progress()) break;
                    // In the month list a Sunday goes round the inner loop once more as type 3,
                    // its week's subtotal. Type 3 itself fails this test, which ends the loop.
                    if (!week && recType == 0 && ISTSONNTAG(row.day)) {
                        recType = 3;
                        continue;
                    }
                    break;
                }
                recType = 0;
            }
            if (nRet == ll::LL_OK && !cancelled) {
                // Closes a last week that did not end on a Sunday. September 2023 ends on a
                // Saturday and gets a subtotal here; December 2023 ends on a Sunday and already
                // has one.
                if (!week && last > 0 && lastType != 3) printLine(rows[last - 1], 3);
                if (nRet == ll::LL_OK) printLine(rows[n - 1], 4);
            }
        }
        dbe::DBSELECTAREA(a.UD);
        ++counter;
        if (single || cancelled) break;
        ud.skip(1);
    }
    if (!job) {
        // Nobody with data in the period: say so, as the other reports do,
        // instead of ending without a word. A failed selection said its own.
        if (!selectionFailed && !cancelled) {
            xb::Value name;
            xb::getVariable("BerichtName", name);
            OK(name.isText() ? xb::alltrim(name.str()) : std::string(), llr("IC_KEINEDATEN"), {}, oDlg);
        }
        return false;
    }
    if (selectionFailed) {
        // No half list: the run ends without its preview.
        ll::LLPRINTEND(h, 0);
        return false;
    }
    job->finish(nRet, {.project = path, .preview = true});
    return true;
}

}  // namespace pyx::reports
