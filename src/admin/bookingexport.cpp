// The booking export.
#include "admin/bookingexport.h"

#include <algorithm>
#include <memory>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "bookings/bookinfo.h"
#include "common/sections.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/workstation.h"
#include "ui/busy.h"
#include "users/lookups.h"
#include "users/paramdlg.h"
#include "users/selection.h"

namespace pyx::admin {

using xb::Value;

// The 14 titles stand in the order of defaultExportFields, so a change to one list needs the same
// change in the other. The text carries its own line end because it is written to the file as it
// stands.
const std::string& defaultExportHeader() {
    static const std::string h = "DNNR;Mitarbeiter;Betreff;Datum;AnfZeit;EndZeit;Dauer;dezimal"
                                 ";SollGes;MStdSatz;Produktiv;PW1;PW2;PW3\r\n";
    return h;
}

// The expressions are evaluated once for each exported booking and find their records through the
// aliases XU and XB that XZB_USE gives. Where right 51 or 52 is missing, the rate or price becomes
// an empty text instead of being left out, so every line keeps its 14 columns.
const std::vector<std::string>& defaultExportFields() {
    static const std::vector<std::string> f = {
        "alltrim(str(XU->DNNR,5,0))",
        "ConvToAnsiCP(alltrim(XU->NAME)+' '+alltrim(XU->VORNAME))",
        "ConvToAnsiCP(alltrim(XB->BEZ))",
        "ZBuDtStrAn()",
        "ZBuAnfZAn()",
        "ZBuEndZAn()",
        "ZEITas(ZBuEndZAn(),'-',ZBuAnfZAn())",
        "ltrim(str(ZEITnDEZ(ZEITas(ZBuEndZAn(),'-',ZBuAnfZAn()))))",
        "ltrim( iif( !empty(XB->ZS), str(ZEITnDEZ(XB->ZS),9,2), '' ))",
        "iif( zErlaubt(51,3,.f.), ltrim(str(ZBuSSatz(),8,2)), '' )",
        "iif( XB->WERT, '1', '0' )",
        "iif( zErlaubt(52,3,.f.), ltrim(str(XB->PW1,8,2)), '' )",
        "iif( zErlaubt(52,3,.f.), ltrim(str(XB->PW2,8,2)), '' )",
        "iif( zErlaubt(52,3,.f.), ltrim(str(XB->PW3,8,2)), '' )",
    };
    return f;
}

// Has to run before an export evaluates the default fields, two of which call ConvToAnsiCP. A
// missing or non-text argument gives an empty text.
void registerExportFunctions() {
    xb::registerFunction("ConvToAnsiCP", [](std::vector<Value>& a) {
        return Value(a.empty() || !a[0].isText() ? std::string() : xb::cp850ToCp1252(a[0].str()));
    });
}

// Opens users, subjects and bookings under the aliases XU, XB and XZ, or closes them. An opening
// that fails half way falls through to the closing part, so the caller has nothing to clean up.
// The result is true only after a full opening; a normal close returns false as well.
bool XZB_USE(bool lOpen, int& nXU, int& nXB, int& nXZ) {
    bool ok = false;
    if (lOpen) {
        // Zero marks an area as not opened, and the closing part passes over such areas.
        nXU = nXB = nXZ = 0;
        OpenArgs u;
        u.nArea = &nXU;
        u.cAlias = std::string("XU");
        if (UD_USE(true, u) > 0) {
            OpenArgs b;
            // The subject table is chosen by the year in which the open period begins.
            b.cBase = std::to_string(xb::dateYear(PeriADat));
            b.nArea = &nXB;
            b.cAlias = std::string("XB");
            if (BZ_USE(true, b) > 0) {
                OpenArgs z;
                z.nArea = &nXZ;
                z.cAlias = std::string("XZ");
                ok = ZE_USE(true, z) > 0;
            }
        }
        if (ok) {
            dbe::DBSELECTAREA(nXB);
            dbe::ordSetFocus(3);
            dbe::DBSELECTAREA(nXZ);
            // Moving to a booking now also moves the subject table to the record matching the
            // first four characters of B, looked up in order 3 set above. That is how XB-> in an
            // expression means the subject of the current booking.
            dbe::workspace().area(nXZ).setRelation(nXB, xb::compile("substr(B,1,4)"), "substr(B,1,4)");
            return true;
        }
    }
    // The relation is removed while both tables are still open. The area is checked first because
    // clearing needs a table in use there.
    if (nXZ > 0 && dbe::workspace().findArea(nXZ) && dbe::workspace().area(nXZ).used())
        dbe::workspace().area(nXZ).clearRelations();
    auto close = [](int (*use)(bool, const OpenArgs&), int area) {
        if (area <= 0) return;
        OpenArgs c;
        c.nArea = area;
        use(false, c);
    };
    close(UD_USE, nXU);
    close(BZ_USE, nXB);
    close(ZE_USE, nXZ);
    return false;
}

// Fills the private variables the caller has declared; one that is not found is passed over.
// Without a [STEUERUNG] section the built-in file name, header, separator and fields apply,
// otherwise the definition text supplies the control values and the [FELDER] list.
bool XZB_DEF() {
    std::string text;
    app::IN_READ("ZBU.EDD", text);
    Value* aIXDef = xb::findPrivate("aIXDef");
    if (!EXINISECT("[STEUERUNG]", text)) {
        // This default applies only without a control section. A definition that has the section
        // but names no file leaves the caller's own start value, ZBX.TXT in exportBookings.
        if (Value* v = xb::findPrivate("ix_Dateiname")) *v = Value("ZBu.TXT");
        if (Value* v = xb::findPrivate("ix_Kennsatz")) *v = Value(defaultExportHeader());
        if (Value* v = xb::findPrivate("ix_Separator")) *v = Value(";");
        xb::Array a;
        for (const std::string& f : defaultExportFields()) a.push_back(Value(f));
        if (aIXDef) *aIXDef = Value::array(std::move(a));
        return true;
    }
    TXTINARR(text, "[STEUERUNG]", sections::definitionSandbox());
    xb::Array fields = TXTINARR(text, "[FELDER]", sections::definitionSandbox());
    if (aIXDef) *aIXDef = Value::array(std::move(fields));
    return true;
}

// Writes one line for each booking that passes the period, the user and the subject criterion. The
// three areas must already be open through XZB_USE. Mode 2 goes through all users; any other mode
// exports just the user record that is current on entry. Without a parent window no progress,
// error or summary box is shown.
ExportResult exportBookings(int nXU, int nXB, int nXZ, int userMode, const std::string& userCrit,
                            const std::string& subjectCrit, xb::Date dVon, xb::Date dBis, gui::XbpWindow* oParent,
                            bool askForExistingFile) {
    ExportResult res;
    const bool interactive = oParent != nullptr;
    // These variables are visible by name to the definition file and to every expression until the
    // function returns. The references taken here stay bound to them, so the values XZB_DEF sets
    // are read through the same names below.
    xb::PrivateScope scope;
    scope.declare("BufSize", Value(512));
    Value& buffer = scope.declare("Buffer", Value(std::string(512, ' ')));
    Value& ixDateiname = scope.declare("ix_Dateiname", Value("ZBX.TXT"));
    scope.declare("ix_ZielProgName", Value(c_AppID + " " + c_AppName));
    Value& ixSeparator = scope.declare("ix_Separator", Value(";"));
    Value& ixTerminator = scope.declare("ix_Terminator", Value(std::string("\r\n")));
    Value& ixBedingung = scope.declare("ix_Bedingung", Value(std::string()));
    Value& ixKennsatz = scope.declare("ix_Kennsatz", Value(std::string()));
    Value& ixSatzNr = scope.declare("ix_SatzNr", Value(0));
    scope.declare("ix_KennZeilen", Value(1));
    Value& aIXDef = scope.declare("aIXDef", Value::array(xb::Array(14)));
    Value& nUsrB = scope.declare("nUsrB", Value(0));
    scope.declare("dVon", Value(dVon));
    scope.declare("dBis", Value(dBis));
    Value& lOK = scope.declare("lOK", Value(false));
    Value& txt = scope.declare("TXT", Value(std::string()));
    oTbl_BI o_BI;

    const std::string title = llr("ZEEXPORT_FT");
    std::unique_ptr<InArb> arb;
    // Records the failure and takes the progress window down before the error box appears. It does
    // not end the export: each caller has to return or stop the loop itself.
    auto failed = [&](const std::string& why) {
        res.ok = false;
        res.message = why;
        if (arb) {
            arb->destroy();
            arb.reset();
        }
        if (interactive) Fehler(oParent, llr("IC_ERROR"), why);
    };

    dbe::Workspace& ws = dbe::workspace();
    // This counts the whole booking table, while the progress counts only bookings handled, so the
    // bar may stay low until the end: 500 of 20,000 show as 2.5 percent.
    const int64_t total = ws.area(nXZ).lastRec();
    dbe::DBSELECTAREA(nXB);
    dbe::ordSetFocus(3);
    dbe::DBSELECTAREA(nXU);
    const int userOrder = dbe::ordSetFocus(4);
    // In the other modes the record pointer must not move, because it marks the one user to
    // export.
    if (userMode == 2) dbe::DBGOTOP();
    if (interactive) {
        arb = std::make_unique<InArb>(nullptr, oParent);
        arb->create();
        arb->start(title, {});
    }
    XZB_DEF();

    // A stored condition never widens the period.
    const std::string period = "(dVon<=ZBuDatumAn() .and. dBis>=ZBuDatumAn())";
    const std::string stored = ixBedingung.isText() ? xb::alltrim(ixBedingung.str()) : std::string();
    // The brackets keep an .or. in the stored condition from getting past the period test. A
    // stored XB->WERT becomes (XB->WERT).and.(period); an empty condition or .T. leaves the period
    // alone.
    const std::string bookingCond =
        stored.empty() || xb::upper(stored) == ".T." ? period : "(" + stored + ").and.(" + period + ")";
    xb::ExprPtr eBooking, eUser, eSubject;
    std::vector<xb::ExprPtr> fields;
    std::string problem;
    // Everything is compiled before the output file is touched, so a faulty definition leaves an
    // existing file as it was.
    const bool compiled = xb::guarded(
        [&] {
            eBooking = xb::compile(bookingCond, sections::definitionSandbox());
            eUser = xb::compile(userCrit.empty() ? ".t." : userCrit, sections::definitionSandbox());
            eSubject = xb::compile(subjectCrit.empty() ? ".t." : subjectCrit, sections::definitionSandbox());
            // Entries that are blank or not text are dropped, and with them their columns. The 14
            // empty places aIXDef starts with therefore yield no fields.
            if (aIXDef.isArray())
                for (const Value& f : *aIXDef.arr())
                    if (f.isText() && !xb::alltrim(f.str()).empty())
                        fields.push_back(xb::compile(f.str(), sections::definitionSandbox()));
            return true;
        },
        [&](const xb::XbError& e) {
            problem = e.description;
            return false;
        });
    res.fileName = ixDateiname.isText() ? ixDateiname.str() : std::string();
    // Common ending of all paths: it removes the progress window if it is still there, releases
    // the booking info and gives the user table back its former order.
    auto finish = [&] {
        if (arb) {
            arb->zeige({}, {}, Value(1.0));
            arb->destroy();
            arb.reset();
        }
        o_BI.use();
        dbe::DBSELECTAREA(nXU);
        dbe::ordSetFocus(userOrder);
        return res;
    };
    if (!compiled) {
        failed(llr("ZEEXDEFF_I") + ": " + problem);
        return finish();
    }
    // From here on the count of lines written ends every interactive run, so
    // that a partial or missing file cannot go unnoticed.
    auto done = [&] {
        finish();
        if (interactive)
            INFO(oParent, title,
                 xb::alltrim(xb::str(double(res.lines), 10, 0)) + " " + llr("ZEEX4ADT") + " " + res.fileName + " " +
                     llr("ZEEX4BDT"));
        return res;
    };
    bool created = true;
    const std::string sep = ixSeparator.isText() ? ixSeparator.str() : ";";
    const std::string term = ixTerminator.isText() ? ixTerminator.str() : std::string("\r\n");
    const bool ask = interactive || askForExistingFile;
    const int h = EXDATEI(res.fileName, &created, {}, Value(!ask), Value(ask),
                          arb ? arb.get() : oParent, aXFileMsg);
    if (h <= 0) {
        failed(llr("ZEEXDATNI_I") + ": " + res.fileName);
        return done();
    }
    buffer = Value(std::string());
    // The header is written only when EXDATEI leaves created true, and a failed write ends the
    // export before any booking is read.
    if (created && ixKennsatz.isText() && !ixKennsatz.str().empty() && !INDATEI(h, ixKennsatz.str())) {
        failed(llr("ZEEXDATNI_I") + ": " + res.fileName);
        INDATEI(h, "");
        return done();
    }

    // Only a logical true counts. A condition that yields a number or a text rejects the record
    // instead of raising an error.
    auto isTrue = [](const xb::ExprPtr& e) {
        const Value v = xb::eval(e);
        return v.isLogical() && v.logical();
    };
    int64_t read = 0;
    bool stop = false;
    dbe::DBSELECTAREA(nXU);
    while (!dbe::Eof() && !stop) {
        dbe::DBSELECTAREA(nXU);
        bool wanted = false;
        // A user criterion that fails to evaluate leaves wanted false, so that user is passed over
        // and the export goes on.
        xb::guarded([&] { return (wanted = isTrue(eUser)), true; }, [](const xb::XbError&) { return false; });
        // Meeting the criterion is not enough, uErlaubt must also agree. In single-user mode a
        // refusal ends the loop with no lines written.
        if (!wanted || !app::uErlaubt(false, nXU, false)) {
            if (userMode != 2) break;
            dbe::DBSKIP();
            continue;
        }
        if (arb && arb->zeige({}, users::UsrName(nXU), Value(total > 0 ? double(read) / double(total) : 0)) < 1)
            break;
        // The id and number are read now, while the user table is still the selected area.
        const std::string id = xb::alltrim(dbe::fieldGet("ID").str());
        const double b = dbe::fieldGet("B").num();
        o_BI.use(id, dVon);
        nUsrB = Value(b);
        // The employee's bookings of the period, oldest first.
        const std::string user = UCod(b);
        dbe::DBSELECTAREA(nXZ);
        std::vector<int64_t> recs;
        // The walk runs from later days to earlier ones, so it starts one day past the period. For
        // 1 to 31 March it seeks 1 April: bookings of that day are skipped, those of March
        // collected, and the first one of February ends it.
        dbe::DBSEEK(Value(user + DCOD(xb::Date{dBis.jd + 1})), true);
        for (; !dbe::Eof(); dbe::DBSKIP()) {
            const std::string a = dbe::fieldGet("A").str();
            // The first three characters of A are the user code and the next four the day code. A
            // different user code means this user's bookings are through.
            if (a.compare(0, 3, user) != 0) break;
            const xb::Date day = DDEC(a.substr(3, 4));
            if (day > dBis) continue;
            if (day < dVon) break;
            // Only record numbers are kept. This allows the order to be reversed, and the
            // expressions evaluated later cannot disturb the walk through the index.
            recs.push_back(dbe::RECNO());
        }
        std::reverse(recs.begin(), recs.end());
        for (int64_t r : recs) {
            dbe::DBSELECTAREA(nXZ);
            // Going to the record also brings its subject into place through the relation.
            dbe::DBGOTO(r);
            std::string why;
            const bool ok = xb::guarded(
                [&] {
                    if (!isTrue(eBooking)) return true;
                    ixSatzNr = Value(ixSatzNr.num() + 1);
                    // The subject criterion names its fields without an alias, so the subject
                    // table must be selected while it runs. The output fields are then evaluated
                    // with the bookings selected again.
                    dbe::DBSELECTAREA(nXB);
                    lOK = Value(isTrue(eSubject));
                    dbe::DBSELECTAREA(nXZ);
                    if (!lOK.logical()) return true;
                    txt = Value(EXSATZ(fields, sep, term));
                    if (!INDATEI(h, txt.str())) {
                        why = llr("ZEEXDATNI_I") + ": " + res.fileName;
                        return false;
                    }
                    // Counted after the write has succeeded, so the closing message gives only
                    // lines handed to the file.
                    ++res.lines;
                    return true;
                },
                [&](const xb::XbError& e) {
                    why = llr("ZEEXDEFF_I") + ": " + e.description;
                    return false;
                });
            // Unlike an error in the user criterion, one in a booking condition or field ends the
            // whole export, as does a failed write.
            if (!ok) {
                failed(why);
                stop = true;
                break;
            }
            ++read;
            // A result below 1 stops both loops without marking a failure; the lines written so
            // far stay and are reported.
            if (arb && arb->zeige({}, {}, Value(total > 0 ? double(read) / double(total) : 1)) < 1) {
                stop = true;
                break;
            }
        }
        if (userMode != 2) break;
        dbe::DBSELECTAREA(nXU);
        dbe::DBSKIP();
    }
    // After a successful opening, every path ends with this call with an empty text. Its failure
    // is reported only if nothing failed before, so the first message is not replaced.
    if (!INDATEI(h, "") && res.ok) failed(llr("ZEEXDATNI_I") + ": " + res.fileName);
    return done();
}

// Right 41 at level 2 offers all users, otherwise only the logged-in one. The selected area and
// the focus are noted first and put back at the end.
void ZBuExDlg(gui::XbpWindow* oParent) {
    const int mode = app::zErlaubt(41, 2, Value(false)) ? 2 : 1;
    const int previous = dbe::SELECT();
    gui::XbpWindow* focus = gui::SetAppFocus();
    int xu = 0, xbA = 0, xz = 0;
    if (!XZB_USE(true, xu, xbA, xz)) {
        Fehler(oParent, llr("IC_FEHLER"), llr("IC_USEERROR"));
        dbe::DBSELECTAREA(previous);
        return;
    }
    const Value labels = Value::array({Value(llr("STZMITARB_I")), Value(llr("BZSDALLGRT_I")), Value(llr("IC_DATUM")),
                                       Value(llr("IC_MAAUSWAHL")), Value(llr("BZBETRSU_FT"))});
    const xb::Date today = xb::clock().today();
    // The one-user criterion holds the id as a quoted literal.
    const Value params = Value::array(
        {Value(mode), Value(mode == 2 ? llr("IC_ALLEMA") : vUserID),
         Value(mode == 2 ? std::string(".t.") : "ID==" + users::critLiteral(vUserID)), Value(1),
         Value(llr("IC_ALLEPRO")), Value(".t."), Value(2), Value(PeriADat), Value(std::min(PeriEDat, today)),
         Value(PeriADat), Value(PeriEDat), Value(), Value(llr("ZEEXPORT_FT")), Value(llr("ZEEXKOPIN_I")),
         Value(llr("IC_ABBRECHEN")), Value(llr("IC_EXPORT_TN"))});
    if (mode == 1) {
        dbe::DBSELECTAREA(xu);
        // Puts the user table on the logged-in user's record, which exportBookings in mode 1 takes
        // as the one to export.
        users::UsrSuchM(users::US_ID, Value(vUserID), true);
        (*params.arr())[1] = Value(users::UsrName(xu));
    }
    if (users::UPDDlg(oParent, xu, xbA, params, labels)) {
        const xb::Array& p = *params.arr();
        // An entry of the wrong type falls back to .t., or to the limits of the period for the
        // dates.
        auto text = [&](size_t i) { return p[i].isText() ? p[i].str() : std::string(".t."); };
        auto date = [&](size_t i, xb::Date def) { return p[i].isDate() ? p[i].date() : def; };
        exportBookings(xu, xbA, xz, mode, text(2), text(5), date(7, PeriADat), date(8, PeriEDat), oParent);
    }
    XZB_USE(false, xu, xbA, xz);
    dbe::DBSELECTAREA(previous);
    // The window may have gone while the dialog ran, so it gets the focus back only if it still
    // exists.
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
}

}  // namespace pyx::admin
