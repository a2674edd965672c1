// The maintenance run and its window.
#include "admin/reindex.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include "app/appsys.h"
#include "app/completion.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/confirm.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/store.h"
#include "ui/modalloop.h"
#include "ui/placement.h"

namespace pyx::admin {

using namespace pyx::gui;

namespace {

constexpr Size kClient{316, 443};
constexpr int kLogoBitmap = 67;
constexpr int kWorkstationDays = 90;

// The run reads no events; the window is only repainted between steps.
void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

using gui::withFont;

// Arguments for opening a table for this run alone: packing needs the file exclusively. Creation
// is switched off, since the run is meant for files that already exist. An empty base leaves the
// choice of file name to the table.
OpenArgs exclusiveArgs(std::optional<std::string> base, const std::string& path, int area) {
    OpenArgs a;
    a.cBase = std::move(base);
    a.cPath = path;
    a.cSelect = "0";
    a.lCreate = false;
    a.nArea = area;
    a.lExclusive = true;
    a.lRecreate = false;
    return a;
}

// One table of the run.
struct Step {
    // Key of the table's display text. runStep also recognises the user table by it, so A02NUD
    // must stay the same in both places.
    const char* key;
    std::function<int(const OpenArgs&)> open;
    std::function<bool(const std::string&, const std::string&)> index;
    std::optional<std::string> base;  // none: the table's default
    // Kept apart from base because the two can differ: the user table opens under its default
    // name, while its index function is given QVC.
    std::string indexBase;
    bool missingIsSkipped = false;    // a missing file is no failure
    bool resultInLine = false;        // the failure line names the open result
    // The status line waits until the open has succeeded; otherwise it appears before the attempt.
    bool statusAfterOpen = false;
    bool mailbox = false;
};

// Marks old unarchived messages deleted; the pack removes them.
void deleteOldMessages(xb::Date today) {
    // With 0 or fewer days no message is marked at all.
    if (xz_WfSvTge <= 0) return;
    // The comparison is made on yyyymmdd text, which sorts as the dates do. With 30 days and 31
    // March 2024 as today the limit is 20240301: a message of that day stays, one of 20240229 is
    // marked. A blank MsgDate sorts below the limit and is marked too, unless MsgD is A.
    const std::string limit = xb::dtos(xb::Date{today.jd - xz_WfSvTge});
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        if (dbe::fieldGet("MsgDate").str() < limit && dbe::fieldGet("MsgD").str() != "A") dbe::DBDELETE();
    }
}

// Packs the table of the current area and builds its indexes; the error text
// when either failed, else "".
std::string packAndIndex(const std::function<bool(const std::string&, const std::string&)>& index,
                         const std::string& base, const std::string& path) {
    // The pack comes first, so the index is built over the remaining records; a failed pack
    // returns before the index function is called. Both steps run guarded, so an error costs this
    // one table and not the whole run.
    std::string problem;
    xb::guarded(
        [&] {
            dbe::DBPACK();
            return true;
        },
        [&](const xb::XbError& e) {
            // An empty text means success to the caller, so an error without a description needs a
            // word of its own.
            problem = e.description.empty() ? std::string("DBPACK") : e.description;
            return false;
        });
    if (!problem.empty()) return problem;
    bool built = false;
    xb::guarded(
        [&] {
            built = index(base, path);
            return true;
        },
        [&](const xb::XbError& e) {
            problem = e.description;
            return false;
        });
    // Covers an index function that returned false without raising an error, and an error that had
    // no description.
    if (!built && problem.empty()) problem = "INDEX";
    return built ? std::string() : problem;
}

}  // namespace

// ---- Window ----------------------------------------------------------------------------------

namespace layout {

// Sets up the objects and their properties; the windows themselves come with create. Missing
// arguments fall back to the desktop as parent, to position 772, 142 and to a hidden window.
// Without a size the client area takes kClient.
Reindizierung::Reindizierung(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                             std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{772, 142}), size,
                withFont(std::move(pp), "8.Arial"), visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kClient;
    taskList = true;
    setTitle("Reindizierung");
    XbpWindow* area = drawingArea();
    Kopfzeile = new XbpStatic(area, nullptr, Point{12, 410}, Size{304, 22});
    Kopfzeile->caption = xb::Value(xb::T("Gelöschte Sätze werden entfernt und die Daten neu gereiht"));
    Kopfzeile->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    FeldReindex = new XbpMLE(area, nullptr, Point{8, 87}, Size{300, 320});
    FeldReindex->tabStop = true;
    FeldReindex->editable = false;
    BtnFertig = new XbpPushButton(area, nullptr, Point{120, 38}, Size{98, 24});
    BtnFertig->caption = xb::Value("Fertig");
    BtnFertig->tabStop = true;
}

Reindizierung& Reindizierung::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> pp,
                                     std::optional<bool> visible) {
    // The dialog comes first, because the three controls lie in its drawing area.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    Kopfzeile->create();
    FeldReindex->create();
    BtnFertig->create();
    return *this;
}

}  // namespace layout

Reindizierung& Reindizierung::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> pp,
                                     std::optional<bool> visible) {
    layout::Reindizierung::create(parent, owner, pos, size, pp, visible);
    // The size at creation becomes the smallest one allowed. The window is shown only now, when
    // its controls exist.
    setMinSize(currentSize());
    show();
    return *this;
}

// ---- The run -----------------------------------------------------------------------------------

int runReindex(const ReindexSink& sink) {
    // Returns the number of failures, or kReindexGivenUp. The callbacks of the sink may each be
    // left empty: without status and protocol the run is silent, without retryWorkstations it
    // gives up at the first failed open.
    auto status = [&](const std::string& s) {
        if (sink.status) sink.status(s);
    };
    const std::string processing = llr("REINWIRDG_I");
    const std::string failed = llr("REINNICHT_I");
    const std::string done = llr("REINGELUN_I");
    std::string protocol = llr("REINBEGON_I") + "...";
    // The protocol only grows, and show hands over the whole text each time, not just the new
    // line.
    auto line = [&](const std::string& s) { protocol += "\r\n" + s; };
    auto show = [&] {
        if (sink.protocol) sink.protocol(protocol);
    };
    const std::string path = c_DatP;
    const xb::Date today = xb::clock().today();
    int nFehler = 0;
    c_UsrNr = 0;

    // This thread lets go of every table (its own workstation record among them).
    dbe::DBCLOSEALL();
    dbe::DBSELECTAREA(1);
    dbe::DBSELECTAREA(9);

    // Workstation table: no other instance may be running.
    auto openPC = [&] { return PC_use(true, exclusiveArgs(std::nullopt, path, 9)); };
    int r = openPC();
    // An exclusive open fails while another instance has the table open. Giving up here comes
    // before any record is changed.
    while (r < 1) {
        if (!sink.retryWorkstations || !sink.retryWorkstations()) return kReindexGivenUp;
        r = openPC();
    }
    xb::guarded(
        [&] {
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                dbe::fieldPut("Korrende", xb::Value(true));
                const xb::Value last = dbe::fieldGet("LastStart");
                // Records without a usable start date go as well. A start exactly 90 days ago
                // stays, one 91 days ago is marked. An error in this loop is dropped, and the pack
                // still follows.
                if (!last.isDate() || last.date().empty() || last.date().jd < today.jd - kWorkstationDays)
                    dbe::DBDELETE();
            }
            return true;
        },
        [](const xb::XbError&) { return false; });
    // The index function passed here only returns true, so the table is packed and no index is
    // built in this step. The table is not closed afterwards and stays in area 9 while the others
    // are worked on in area 3.
    const std::string pcProblem = packAndIndex([](const std::string&, const std::string&) { return true; }, "", path);
    if (!pcProblem.empty()) {
        ++nFehler;
        line("PC " + failed + " (" + pcProblem + ")");
    }
    show();
    dbe::DBSELECTAREA(3);

    // The order matters at the end of the list: the user table must be the last step, because it
    // is left open in area 3 for the booking-info pass, and a further step would open its own
    // table there.
    std::vector<Step> steps;
    // Appointments and subjects have one file per year, bookings one per period.
    const std::string year = xb::padl(std::to_string(xb::dateYear(PeriADat)), 4, '0');
    steps.push_back({"A02NIN", [](const OpenArgs& a) { return IN_USE(true, a); }, IN_INDEX, "QVI", "QVI"});
    Step vc{"A02NVC", [](const OpenArgs& a) { return VC_USE(true, a); }, VC_INDEX, "QVV", "QVV"};
    vc.resultInLine = true;
    vc.statusAfterOpen = true;
    steps.push_back(vc);
    steps.push_back({"A02NUW", [](const OpenArgs& a) { return UW_use(true, a); }, UW_INDEX, "QVW", "QVW", true});
    steps.push_back({"A02NSE", [](const OpenArgs& a) { return SE_USE(true, a); }, SE_INDEX, year, year});
    steps.push_back({"A02NZE", [](const OpenArgs& a) { return ZE_USE(true, a); }, ZE_INDEX, PeriName, PeriName});
    steps.push_back({"A02NBZ", [](const OpenArgs& a) { return BZ_USE(true, a); }, BZ_INDEX, year, year});
    steps.push_back({"A02NUD", [](const OpenArgs& a) { return UD_USE(true, a); }, UD_INDEX, std::nullopt, "QVC"});
    // Kept out of the list and run after the booking-info pass, when area 3 is free again.
    Step na{"A02NNA", [](const OpenArgs& a) { return NA_USE(true, a); }, NA_INDEX, "QVN", "QVN"};
    na.mailbox = true;

    bool userTableOpen = false;
    // Opens one table in area 3, marks old messages if it is the mailbox, packs and indexes it and
    // adds a line with the outcome. A failure raises nFehler and the run goes on with the next
    // table.
    auto runStep = [&](const Step& s) {
        const std::string table = llr(s.key);
        if (!s.statusAfterOpen) status(table + " " + processing);
        const int res = s.open(exclusiveArgs(s.base, path, 3));
        if (std::string(s.key) == "A02NUD") userTableOpen = res > 0;
        if (res >= 1) {
            if (s.statusAfterOpen) status(table + " " + processing);
            if (s.mailbox) {
                xb::guarded(
                    [&] {
                        deleteOldMessages(today);
                        return true;
                    },
                    [](const xb::XbError&) { return false; });
            }
            const std::string problem = packAndIndex(s.index, s.indexBase, path);
            if (problem.empty()) {
                line(table + " " + done);
            } else {
                ++nFehler;
                line(table + " " + failed + " (" + problem + ")");
            }
        } else if (!(s.missingIsSkipped && res == TOR_MISSING)) {
            // A missing file does not come here when the step allows it; that table then leaves no
            // line and counts as no failure.
            ++nFehler;
            line(table + " " + failed + (s.resultInLine ? " (" + std::to_string(res) + ")" : std::string()));
        }
        show();
    };
    for (const Step& s : steps) runStep(s);

    // Booking-info files of every user of the current period.
    {
        const std::string table = llr("A02NBI");
        status(table + " " + processing);
        if (userTableOpen) {
            dbe::DBSELECTAREA(3);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                const std::string id = xb::alltrim(dbe::fieldGet("ID").str());
                if (id == "////" || id.empty()) continue;
                // Read while the user table is still selected, as the number shown is that of the
                // user's record.
                const int64_t recno = dbe::RECNO();
                // Area 4 is used so that the user table in area 3 keeps its place in the loop. The
                // file's base name is the ID followed by the period's name.
                OpenArgs a = exclusiveArgs(id + PeriName, path, 4);
                // Keeps this value when the open raises an error, so that case is handled like a
                // file that did not open: passed over, without a line or a failure.
                int res = TOR_NOTOPEN;
                xb::guarded(
                    [&] {
                        res = BI_USE(true, a);
                        return true;
                    },
                    [](const xb::XbError&) { return false; });
                if (res > 0) {
                    status(table + xb::str(double(recno), 5, 0) + " " + processing);
                    const std::string problem = packAndIndex(BI_INDEX, id + PeriName, path);
                    if (!problem.empty()) {
                        ++nFehler;
                        line(table + " " + id + " " + failed + " (" + problem + ")");
                    }
                }
                // DBSKIP and Eof work on the selected area, so the user table has to be selected
                // again before the loop moves on.
                dbe::DBSELECTAREA(3);
            }
            // Both tables are closed by area number, which frees area 3 for the mailbox step.
            OpenArgs c3;
            c3.nArea = 3;
            UD_USE(false, c3);
            OpenArgs c4;
            c4.nArea = 4;
            BI_USE(false, c4);
        }
        dbe::DBSELECTAREA(3);
        line(table + " " + done);
        show();
    }
    runStep(na);

    status(llr(nFehler == 0 ? "REINFERTI_I" : "REINUNVOL_I"));
    return nFehler;
}

// Builds the window, runs the maintenance inside this call and ends the program through QVEnde
// instead of going back to the menu. Until the run is over the button is hidden and close box and
// keys do nothing; afterwards any of them leads to end, which passes on whether there were no
// failures.
void ZneuNtx() {
    app::HelpTopicScope help("reorganisation.htm");
    XbpWindow* desktop = AppDesktop();
    XbpWindow* main = SetAppWindow();
    if (auto* st = app::mainWindowState(); st && st->oMsgThread) app::WFlStop(st->oMsgThread);

    auto dlg = std::make_unique<Reindizierung>(desktop, main, std::nullopt, std::nullopt,
                                               PresParams{{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    if (auto* m = dynamic_cast<XbpDialog*>(main)) dlg->icon = m->icon;
    dlg->minButton = false;
    dlg->maxButton = false;
    dlg->setTitle(HKEXT(llr("ZE06MP04_I")));
    dlg->Kopfzeile->caption = xb::Value(llr("REINKOPFZ_I"));
    dlg->BtnFertig->caption = xb::Value(llr("IC_BEENDEN_TN"));
    // The handlers below hold references to these two, so they see the outcome although they are
    // set up before the run.
    int nFehler = 0;
    bool finished = false;
    auto end = [&](bool ok) {
        records::setExitStatus(records::kExitReindexErrors);
        dlg->destroy();
        QVEnde(xb::Value(ok));
    };
    Reindizierung* w = dlg.get();
    // A resize can arrive before the status and logo fields are created further down, hence the
    // tests.
    dlg->resize = [w](const xb::Value&, const xb::Value& mp2, XbpWindow*) {
        if (w->oStatus) w->oStatus->size();
        if (w->oLogoText) w->oLogoText->size();
    };
    // The close box ends as the button does, once the run is over.
    dlg->close = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (finished) end(nFehler == 0);
    };
    dlg->BtnFertig->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) { end(nFehler == 0); };
    // Once the run is over Esc ends as the close box does, and Enter on the
    // focused button presses it.
    dlg->keyboard = [&](const xb::Value& key, const xb::Value&, XbpWindow*) {
        // Keys are ignored until the run is over, so Esc cannot end the program while a table is
        // being packed.
        if (!key.isNum() || !finished) return;
        if (int(key.num()) == xbeK_ESC) end(nFehler == 0);
        else PressFocusedButton(w, int(key.num()));
    };
    dlg->create(desktop, main, std::nullopt);
    if (main) {
        // Centred over a main window near the top, the taller window would
        // put its title bar above the screen.
        Point at = ZENTRPOS(dlg.get(), main);
        dlg->setPos(WINPOSKORR(at, dlg->currentSize()));
    }
    // Hidden until the run has returned, as pressing it would end the program.
    dlg->BtnFertig->hide();
    dlg->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(dlg->FeldReindex);

    XbpWindow* area = dlg->drawingArea();
    dlg->oStatus = new VykXbpStatic(area, nullptr, Point{0, 0}, Size{266, 22});
    dlg->oStatus->bottomBound = true;
    dlg->oStatus->leftBound = true;
    dlg->oStatus->rightBound = true;
    dlg->oStatus->topBound = false;
    dlg->oStatus->leftOffset = 8;
    dlg->oStatus->rightOffset = 70;
    dlg->oStatus->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    dlg->oStatus->create();
    dlg->oLogoText = new VykXbpStatic(area, nullptr, Point{1, 2}, Size{60, 20});
    dlg->oLogoText->type = XBPSTATIC_TYPE_BITMAP;
    dlg->oLogoText->caption = xb::Value(kLogoBitmap);
    dlg->oLogoText->bottomBound = true;
    dlg->oLogoText->rightBound = true;
    dlg->oLogoText->leftBound = false;
    dlg->oLogoText->topBound = false;
    dlg->oLogoText->rightOffset = 8;
    dlg->oLogoText->create();

    ReindexSink sink;
    // Painted at once after each change: the run occupies this thread, so without paintNow the
    // texts would not appear until it ended.
    sink.status = [w](const std::string& s) {
        w->oStatus->setCaption(s);
        paintNow();
    };
    sink.protocol = [w](const std::string& s) {
        w->FeldReindex->setData(xb::Value(s));
        paintNow();
    };
    sink.retryWorkstations = [w] {
        const xb::Value a = SICHER({}, {}, xb::Value(llr("IC_ACHTUNG")), xb::Value(llr("REINNURAB_I")),
                                   xb::Value(1), {},
                                   xb::Value::array({xb::Value(llr("IC_WIEDERHOLEN")), xb::Value(llr("IC_ABBRECHEN"))}),
                                   xb::Value(9), w);
        // Only the first button, the one for repeating, tries again; another answer, or none,
        // gives up the run.
        return a.isNum() && a.num() == 1;
    };
    nFehler = runReindex(sink);
    if (nFehler == kReindexGivenUp) {
        // Nothing was touched; the end routine still runs.
        end(false);
    }
    finished = true;
    // Moves the cursor to the end, so the last lines of the protocol are in view.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w->FeldReindex->widget())) e->moveCursor(QTextCursor::End);
    w->BtnFertig->show();
    runModalHook(*w);
    // The window stays until the program ends (through its button or close box).
    runModal(0, [](ModalEvent&) { return true; });
}

}  // namespace pyx::admin
