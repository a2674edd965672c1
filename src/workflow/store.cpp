/*
 * Stores one message or request as several mailbox rows: a copy marked "S" for the sender and one
 * marked "R" for each recipient whose append succeeds. storeSend checks the entries first and
 * writes nothing when they are refused. Then it selects the mailbox area, appends and fills the
 * rows, commits them together and puts the old selection back. A closing report gives the number
 * of copies and names the recipients missed.
 */
#include "workflow/store.h"

#include "app/mainvars.h"
#include "common/texthelp.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "system/dateinput.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "users/lookups.h"
#include "workflow/context.h"
#include "workflow/records.h"

namespace pyx::workflow {

using xb::Value;

namespace {
const std::string kCRLF = "\r\n";
}

namespace {

// The row is appended in the selected area, so storeSend has to select the mailbox before calling
// this.
bool append(dbe::WorkArea&) { return ADD_REC(10) || LOCKED("A"); }

void put(dbe::WorkArea& a, const char* f, const Value& v) { a.put(f, v); }

// Seeks by number in the second order and then puts the former order back; an unknown number is
// shown as its digits, 17 as "17".
std::string nameOf(Workflow& w, double nr) {
    dbe::WorkArea& u = dbe::workspace().area(w.UD_);
    const int prev = u.ordSetFocus(2);
    std::string n = u.seek(Value(nr)) ? users::UsrName(w.UD_) : xb::alltrim(xb::str(nr, 4, 0));
    u.ordSetFocus(prev);
    return n;
}

}  // namespace

SendOutcome storeSend(gui::XbpWindow* owner, Workflow& wfl, const SendEntries& e) {
    SendOutcome out;
    xb::Date from, to;
    double nTANr = 0;
    std::optional<SendRefusal> refused;
    if (e.request) {
        const DatumInt dt;
        from = dt.c2d(xb::alltrim(e.from));
        to = dt.c2d(xb::alltrim(e.to));
        const std::optional<RequestKind> kind = requestKindOf(WFL_Antraege, e.subjects, e.subject);
        refused = requestRefusal(kind, from, to, !wfl.aAktEmpfNrn.empty(), wfl.anyDeciding(), xb::clock().today());
        // When no kind matches, nTANr stays 0; requestRefusal has been given the empty kind as
        // well.
        if (kind) nTANr = kind->nr;
    } else {
        refused = messageRefusal(!wfl.aAktEmpfNrn.empty(), e.subject, e.text);
    }
    if (refused) {
        Fehler(owner, "Falsche oder fehlende Eingabe", sendRefusalText(*refused));
        return out;
    }

    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(wfl.NA_);
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    // The user expected to settle a request: the first one who decides. A
    // message names its second recipient when it has several; else its one
    // recipient when he is not only informed.
    double processor = 0;
    if (e.request)
        processor = wfl.firstDeciding();
    else if (wfl.aAktEmpfNrn.size() > 1)
        processor = wfl.aAktEmpfNrn[1].nr;
    std::string ymd, hms;
    // The sender's copy comes first: if it cannot be appended, no recipient gets one and stored
    // stays false, which keeps the dialog open.
    out.stored = append(a);
    if (out.stored) {
        stampNow(ymd, hms);
        put(a, "MsgO", Value(wfl.nAbsender));
        put(a, "MsgDate", Value(ymd));
        put(a, "MsgTime", Value(hms));
        put(a, "MsgP", Value(wfl.aAktEmpfNrn.front().nr));
        put(a, "MsgD", Value("S"));
        put(a, "MsgType", Value(e.request ? 1 : 0));
        put(a, "MsgTitle", Value(e.subject));
        put(a, "MsgText", Value(e.text));
        put(a, "TANr", Value(nTANr));
        if (e.request) {
            put(a, "TAADt", Value(from));
            put(a, "TAEDt", Value(to));
        }
        put(a, "MsgStatus", Value("1"));
        put(a, "StatusDate", Value(xb::stod(ymd)));
        put(a, "StatusTime", Value(hms));
        put(a, "StatusP", Value(processor));
        for (const Recipient& r : wfl.aAktEmpfNrn) {
            if (!append(a)) {
                // One failed append does not stop the copies for the other recipients.
                out.missed.push_back(nameOf(wfl, r.nr));
                continue;
            }
            // For a message to one recipient processor is still 0 here and becomes his number,
            // unless he is only informed.
            if (processor == 0 && !r.infoOnly) processor = r.nr;
            stampNow(ymd, hms);
            std::string t = e.subject;
            // An informed recipient's copy has type 0, so the period goes into its title. With
            // ten-character dates that adds 25, so a subject of up to 39 characters keeps it whole
            // within the 64 allowed below.
            if (e.request && r.infoOnly) t = xb::rtrim(t) + ", " + xb::dtoc(from) + " - " + xb::dtoc(to);
            put(a, "MsgO", Value(r.nr));
            put(a, "MsgDate", Value(ymd));
            put(a, "MsgTime", Value(hms));
            put(a, "MsgP", Value(wfl.nAbsender));
            put(a, "MsgD", Value("R"));
            put(a, "MsgType", Value(e.request && !r.infoOnly ? 1 : 0));
            put(a, "MsgTitle", Value(t.substr(0, std::min<size_t>(t.size(), 64))));
            put(a, "MsgText", Value(e.text));
            put(a, "TANr", Value(nTANr));
            if (e.request) {
                put(a, "TAADt", Value(from));
                put(a, "TAEDt", Value(to));
            }
            // MsgStatus is not written on a received copy; a blank status is what leaves it open
            // for a decision.
            put(a, "StatusP", Value(processor));
            ++out.copies;
        }
        DBCU();
    }
    dbe::DBSELECTAREA(prev);

    std::string rep = "Es wurden " + std::to_string(out.copies) + " Nachrichten gesendet." + kCRLF;
    for (long n = 1;; ++n) {
        const std::string name = SEPSTR(wfl.cAktEmpfaenger, n);
        if (name.empty()) break;
        rep += kCRLF + xb::alltrim(name);
        // Without a comma there is just one name, so the loop ends here whatever SEPSTR would give
        // for n = 2.
        if (wfl.cAktEmpfaenger.find(',') == std::string::npos) break;
    }
    if (!out.missed.empty()) {
        rep += kCRLF + kCRLF + xb::T("Keine Nachricht erhielten:");
        for (const std::string& m : out.missed) rep += kCRLF + m;
        std::string log = "Workflow: no copy for";
        for (const std::string& m : out.missed) log += " " + m;
        LOG2TXT(log);
    }
    out.report = rep;
    INFO(owner, "Senden", rep);
    return out;
}

}  // namespace pyx::workflow
