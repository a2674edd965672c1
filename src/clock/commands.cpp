#include "clock/commands.h"

#include <cctype>
#include <cstdio>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/mainrefresh.h"
#include "app/mainvars.h"
#include "clock/engine.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/period.h"
#include "tables/workstation.h"
#include "users/subjectsel.h"

namespace pyx {

namespace {

// Today's date code from the program's clock, read now: the main window's
// codDAT follows the clock only at its next tick, so just after midnight it
// may still name yesterday.
std::string todayCode() {
    if (!oDZ) oDZ = std::make_unique<DatumZeit>();
    oDZ->aktDtZ();
    return DCOD(oDZ->datum);
}

// The booking area selected with order 1 and the state of the logged-in
// user's bookings of today; nullopt when the booking table is not open.
std::optional<int> bookingState() {
    if (dbe::SELECT("ZE") == 0) return std::nullopt;
    dbe::DBSELECTAREA("ZE");
    dbe::ordSetFocus(1);
    return SUOFFZE(userKZ, todayCode());
}

void refreshMainWindow() {
    // The running duration too, at once: not at the next minute.
    if (gui::SetAppWindow()) app::AktPyxDt(std::nullopt, std::nullopt, true);
}

// After a clock command that did not go through the main window still shows
// the state the tables hold: a step may have written before a later one
// failed or was cancelled (a change closes the open booking before it asks
// for the next subject).
void refreshAfter(bool ok, std::optional<int> before) {
    const int area = dbe::SELECT();
    if (ok || bookingState() != before) refreshMainWindow();
    if (area > 0) dbe::DBSELECTAREA(area);
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool usrAbmeldenParamOk(const std::string& user, size_t cardWidth) {
    const std::string t = xb::alltrim(user);
    if (t.empty() || t.size() > cardWidth) return false;
    for (unsigned char c : t)
        if (c < 32 || c == 127 || c == '*' || c == '?') return false;
    return true;
}

bool StUhrKom() {
    const int before = dbe::SELECT();
    const auto state = bookingState();
    if (!state) {
        if (before > 0) dbe::DBSELECTAREA(before);
        return false;
    }
    const std::string key = userKZ + todayCode();
    if (*state == OZE_OTHER_OPEN) {
        const std::string text = llr("OFFBU_I") + " " + vykDOW(ZBuDatumAn()) + " " + ZBuDtStrAn() + ", " +
                                 ZBuAnfZAn() + " - ??:?? " + xb::alltrim(users::EBEZ(ZBUBEZNR()));
        Fehler(gui::SetAppWindow(), llr("BUNIAB_I"), text);
        dbe::DBSELECTAREA("ZE");
    }
    const bool ok = EZBUCHEN(1, *state, xz_DisTime, xb::Value(!CardLog), xb::Value(false), {}, key);
    refreshAfter(ok, state);
    return ok;
}

bool StUhrGeh() {
    const auto state = bookingState();
    if (!state) return false;
    const bool ok = EZBUCHEN(2, *state, xz_DisTime, {}, xb::Value(false), {}, userKZ + todayCode());
    refreshAfter(ok, state);
    return ok;
}

void NurBuchen(bool lWechsel) {
    const int before = dbe::SELECT();
    gui::XbpWindow* focus = gui::SetAppFocus();
    if (!AktPeri) {
        OK("", llr("MANBU_DT_I"), xb::Value(1), gui::SetAppWindow());
        return;
    }
    if (dbe::SELECT("ZE") == 0) return;
    dbe::DBSELECTAREA("ZE");
    const int order = dbe::ordSetFocus();
    const auto state = bookingState();
    const int mode = *state <= 0 ? 1 : lWechsel ? 1 : 2;
    const bool ok = EZBUCHEN(mode, *state, xz_DisTime, {}, xb::Value(false), {}, userKZ + todayCode());
    dbe::DBSELECTAREA("ZE");
    dbe::ordSetFocus(order);
    if (before > 0) dbe::DBSELECTAREA(before);
    if (ok) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, gui::SetAppWindow());
    } else if (focus && gui::isLive(focus)) {
        gui::SetAppFocus(focus);
    }
}

void USRABMELDEN(int area, const std::string& user) {
    if (area <= 0 || dbe::ALIAS(area).empty()) return;
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(area);
    const int gPos = dbe::FIELDPOS("G");
    const size_t cardWidth = gPos > 0 ? size_t(dbe::dbStruct()[size_t(gPos - 1)].width) : 42;
    // A text from the command line: printable, no pattern, no longer than a
    // card code, or it names nobody.
    if (!usrAbmeldenParamOk(user, cardWidth)) {
        if (before > 0) dbe::DBSELECTAREA(before);
        return;
    }
    const bool isId = user.size() <= 4;
    const std::string want = upper(xb::alltrim(user));
    const int order = dbe::ordSetFocus();
    bool found = false;
    if (isId) {
        dbe::ordSetFocus(1);
        found = dbe::DBSEEK(xb::Value(xb::padr(want, 4)), false) &&
                upper(xb::alltrim(dbe::fieldGet("ID").str())) == want;
    } else {
        // Card codes compare without regard to case and in full: a leading
        // part of a longer code is no match.
        dbe::ordSetFocus(3);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (upper(xb::alltrim(dbe::fieldGet("G").str())) == want) {
                found = true;
                break;
            }
    }
    dbe::ordSetFocus(order);
    if (!found) {
        if (before > 0) dbe::DBSELECTAREA(before);
        return;
    }
    const double userNr = dbe::fieldGet("B").num();
    const std::string id = xb::alltrim(dbe::fieldGet("ID").str());
    if (userNr <= 0 || id == "////" || !dbe::fieldGet("E").logical()) {
        if (before > 0) dbe::DBSELECTAREA(before);
        return;
    }

    // A booking table that does not open ends with -6, nothing written; a
    // lock or a write that fails ends with -7. Either way the terminal learns
    // by the exit status that the booking is still open, and the error log
    // says why.
    const std::string who = llr("STARTLOGOFF_I") + ": " + logSafe(xb::alltrim(user)) + ": ";
    // The status tells the cause: the lock of another workstation 2, a
    // damaged file 3, a full disk or a refused write 5.
    auto failed = [&](const std::string& why, int status) {
        const std::string line = who + why;
        std::fprintf(stderr, "PYX32: %s\n", xb::cp850ToUtf8(line).c_str());
        LOG2DBF(xb::Value(line), xb::Value(2), xb::Value(c_AppID));
        records::setExitStatus(status);
    };
    bool ok = false;
    bool opened = false;
    std::string why;
    int status = records::kExitLogoffFailed;
    try {
        int zeArea = 0;
        // Every index, as every writer of the table keeps them: today's part
        // of a night shift must be in the orders other programs walk.
        opened = ZE_USE(true, {.nArea = &zeArea}) > 0;
        if (opened) {
            // Every writer of this employee's bookings waits for the others
            // from its test of them until its booking is committed.
            const EmployeeBookingLock held{xb::Value(area)};
            if (!held.held()) {
                why = llr("LOGOFFLOCK_I");
            } else {
                // Date and time of one reading, so that at midnight they name
                // the same moment; the seconds are cut, never rounded.
                if (!oDZ) oDZ = std::make_unique<DatumZeit>();
                oDZ->aktDtZ();
                const xb::Date today = oDZ->datum;
                const std::string now = oDZ->zeit.substr(0, 5);
                dbe::DBSELECTAREA(zeArea);
                dbe::ordSetFocus(1);
                // Without a time: with no end of the night window a booking
                // open since the day before is left alone, never booked on to
                // now.
                const int state = SUOFFZE(UCod(userNr), DCOD(today));
                TimeBookingParts end;
                if (state == OZE_OPEN) {
                    if (REC_LOCK(5)) {
                        end.end = xb::Value(now);
                        ok = ZE_WRREC(true, end);
                        DBCU();
                    }
                } else if (state == OZE_NIGHT) {
                    const std::string subject = ZBUBEZCODAN();
                    const std::string rate = ZBUSSCOD();
                    if (REC_LOCK(5)) {
                        end.end = xb::Value("24:00");
                        const bool closed = ZE_WRREC(true, end);
                        DBCU();
                        // Today's part only once yesterday's booking is closed.
                        if (closed && ADD_REC(10)) {
                            TimeBookingParts p;
                            p.user = xb::Value(userNr);
                            p.date = xb::Value(today);
                            p.start = xb::Value("00:00");
                            p.end = xb::Value(now);
                            p.subject = xb::Value(subject);
                            p.rate = xb::Value(rate);
                            ok = ZE_WRREC(true, p);
                            DBCU();
                        }
                    }
                } else {
                    ok = true;  // nothing open today: nothing to write
                }
                if (!ok) why = llr("LOGOFFWRITE_I");
            }
        } else {
            why = llr("LOGOFFNOTAB_I");
            // Its file and what is wrong with it (another workstation's
            // exclusive use, a damaged header, ...).
            if (const std::string cause = lastOpenFailure(); !cause.empty()) {
                why += " (" + cause + ")";
                const OpenFailureCodes codes = lastOpenFailureCodes();
                if (codes.genCode || codes.osCode)
                    status = records::exitStatusOfEngineFailure(codes.genCode, codes.osCode);
            }
        }
    } catch (const xb::XbError& e) {
        // A damaged table or a write the file system refused.
        ok = false;
        const bool named = e.filename.empty() || e.description.find(e.filename) != std::string::npos;
        why = llr("LOGOFFWRITE_I") + " (" + e.description + (named ? "" : ": " + e.filename) + ")";
        status = records::exitStatusOfEngineFailure(e.genCode, e.osCode);
    }
    if (!opened || !ok) failed(why, status);
    QVEnde(xb::Value(!opened || ok ? records::kEndCancelled : records::kEndLogoffFailed));
}

namespace clock {

void registerCommands() {
    app::registerEntry("StUhrKom", [](app::EntryCall&) { return xb::Value(StUhrKom()); });
    app::registerEntry("StUhrGeh", [](app::EntryCall&) { return xb::Value(StUhrGeh()); });
    app::registerEntry("NurBuchen", [](app::EntryCall& c) {
        NurBuchen(!c.args.empty() && c.args[0].isLogical() && c.args[0].logical());
        return xb::Value();
    });
    app::registerEntry("USRABMELDEN", [](app::EntryCall& c) {
        const int area = !c.args.empty() && c.args[0].isNum() ? int(c.args[0].num()) : 2;
        const std::string user = c.args.size() > 1 && c.args[1].isText() ? c.args[1].str() : std::string();
        USRABMELDEN(area, user);
        return xb::Value();
    });
}

}  // namespace clock

}  // namespace pyx
