/*
 * Prints and designs labels from the records of the current work area through the report
 * generator. DBETIKETT runs the choice loop and calls DbEGestalten for a design and DbEDruck for a
 * print; both declare their variables through Declarations, so a project finds the same names in
 * either. The settings travel in one VykEtikett, whose preview flag a print may change, while the
 * record pointer of the work area moves as the print goes on. The Z functions fetch the template
 * and make sure of its file before the same work, and a design is stored back afterwards.
 */
#include "print/labeljob.h"

#include <unistd.h>

#include <algorithm>

#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "print/files.h"
#include "print/filestore.h"
#include "print/genericprint.h"
#include "print/reportjob.h"
#include "print/storeutil.h"
#include "system/winsvc.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/relations.h"
#include "tables/store.h"

namespace pyx {

namespace {

using xb::Value;

// A condition of the caller, "" meaning always; compiled in the sandbox of
// stored expressions.
xb::ExprPtr condition(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Text of blanks alone counts as empty too: "   " is compiled as ".T.", while " X > 1" goes to
    // the compiler as it stands, leading blank included.
    return xb::compile(first == std::string::npos ? std::string(".T.") : text, xb::Sandbox{});
}

// A result that is not logical counts as false. As the running condition it ends the print, as the
// print condition it skips the record.
bool isTrue(const xb::ExprPtr& e) {
    const Value v = xb::eval(e);
    return v.isLogical() && v.logical();
}

// The variable list of a label job: the fields of the current area and of
// the areas related to it, then the extra variables. Each extra variable's
// value is stored under its name: in the caller's variable when the caller
// declared one, else as a private of the job.
class Declarations {
public:
    Declarations(const VykEtikett& o, xb::PrivateScope& scope) {
        const Value rows = RELDBSTR(Value(), Value(true));
        // Rows with fewer than two elements are left out. Both lists grow together, because
        // define() pairs them by position and takes the count from names_ alone.
        if (rows.isArray())
            for (const Value& r : *rows.arr())
                if (r.isArray() && r.arr()->size() >= 2) {
                    names_.push_back((*r.arr())[0].str());
                    types_.push_back((*r.arr())[1].str());
                }
        if (o.aZusatzVar.isArray())
            for (const Value& r : *o.aZusatzVar.arr()) {
                // An extra row without a text name or with fewer than three elements is dropped
                // whole; a wrong type or expression only falls back to a default.
                if (!r.isArray() || r.arr()->size() < 3 || !(*r.arr())[0].isText()) continue;
                const std::string name = (*r.arr())[0].str();
                names_.push_back(name);
                types_.push_back((*r.arr())[1].isText() ? (*r.arr())[1].str() : std::string("C"));
                // Compiled once here and evaluated again for each printed record.
                extras_.push_back({name, xb::compile((*r.arr())[2].isText() ? (*r.arr())[2].str() : std::string("''"),
                                                     xb::Sandbox{})});
                Value existing;
                // The private lives in the job's scope, so the job has to be built before this
                // object and still be open whenever evaluate() runs.
                if (!xb::getVariable(name, existing)) scope.declare(name, Value());
            }
    }
    // The extra variables evaluated on the current record.
    void evaluate() const {
        // The rows run in their order, and each value is stored before the next expression is
        // evaluated.
        for (const auto& [name, expr] : extras_) xb::setVariable(name, xb::eval(expr));
    }
    void define() const { DEFINEDATA(false, names_, types_, int(names_.size())); }
    bool hasExtras() const { return !extras_.empty(); }

private:
    std::vector<std::string> names_, types_;
    std::vector<std::pair<std::string, xb::ExprPtr>> extras_;
};

}  // namespace

// ---- The job object ----------------------------------------------------------------------

void VykEtikett::init(gui::XbpWindow* owner) {
    oOwner = owner;
    hWnd = 0;
    // The default is a mask, so a job whose caller names no template asks for one in a file
    // dialog, and DBETIKETT skips its test for a missing file.
    cVorlage = "*.LBL";
    cVorlagename.clear();
    acBtnTxt = Value();
    lVorschau = true;
    lAusgabewahl = true;
    lGestaltbar = true;
    Druckbedingung = ".t.";
    Laufbedingung = ".t.";
    nKopien = 1;
    copyBlock = nullptr;
    skipBlock = nullptr;
    aZusatzVar = Value();
    cargo = Value();
}

void VykEtikett::skip(bool lInit) {
    if (skipBlock) {
        // The block replaces DBSKIP altogether. If it leaves the record pointer where it is, the
        // loop in DbEDruck meets the same record again.
        skipBlock(lInit, *this);
        return;
    }
    if (!lInit) dbe::DBSKIP();
}

// ---- Design ------------------------------------------------------------------------------

void DbEGestalten(VykEtikett& o) {
    gui::XbpWindow* focus = gui::SetAppFocus();
    const std::string title = o.cVorlagename.empty() ? std::string("Designer") : o.cVorlagename + " gestalten";
    {
        // The block closes the job's scope before the focus is given back below.
        ReportJob job;
        const int h = job.handle;
        ll::LLSETOPTION(h, ll::LL_OPTION_20, 1);
        ll::LLSETOPTION(h, ll::LL_OPTION_10, 1);
        std::string buffer = padded(o.cVorlage);
        const bool mask = o.cVorlage.find('*') != std::string::npos;
        // Without a mask no dialog opens and the buffer already holds the template. When the user
        // aborts the dialog, nothing is declared and the designer stays closed.
        if (!mask ||
            ll::LLSELECTFILEDLGTITLEEX(h, o.hWnd, to1252(xb::T("Etiketten-Druckvorlage öffnen")),
                                       ll::LL_PROJECT_LABEL_NEW, buffer, kPathBuffer) != ll::LL_ERR_USER_ABORTED) {
            ll::LLDEFINEVARIABLESTART(h);
            ll::LLDEFINEFIELDSTART(h);
            Declarations decl(o, job.scope());
            // The extra variables need their values before define() runs, as the designer shows
            // the current record as its sample.
            decl.evaluate();
            decl.define();
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            ll::LLDEFINELAYOUT(h, o.hWnd, to1252(title), ll::LL_PROJECT_LABEL, unpadded(buffer));
        }
    }
    // The window that had the focus may have been destroyed while the designer was open.
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
}

// ---- Print -------------------------------------------------------------------------------

void DbEDruck(VykEtikett& o) {
    if (NOSTDDPRINTER()) return;
    const int64_t records = dbe::USED() ? dbe::LASTREC() : 0;
    std::string buffer = o.cVorlage;
    const xb::ExprPtr printIf = condition(o.Druckbedingung);
    const xb::ExprPtr runWhile = condition(o.Laufbedingung);
    ReportJob job;
    const int h = job.handle;
    // The last return code is kept as a variable of the job's scope under this name; the reference
    // stays in use until finish().
    Value& nRet = job.scope().declare("nRet", Value(-1));
    auto ret = [&] { return int(nRet.num()); };
    ll::LLDEFINEVARIABLESTART(h);
    if (o.cVorlage.find('*') != std::string::npos) {
        buffer = padded(o.cVorlage);
        nRet = Value(ll::LLSELECTFILEDLGTITLEEX(h, o.hWnd, to1252(xb::T("Etiketten-Vorlage öffnen")),
                                                ll::LL_PROJECT_LABEL, buffer, kPathBuffer));
        if (ret() == ll::LL_ERR_USER_ABORTED) return;
        buffer = unpadded(buffer);
    }
    const Declarations decl(o, job.scope());
    decl.evaluate();
    decl.define();
    // The declarations above only make the names known before the print starts. A skipBlock may
    // move to its first record here, so the loop declares the values again.
    o.skip(true);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    // The user's choice wins over the preview flag: with both set the mode is LL_PRINT_USERSELECT,
    // and the flag only proposes the destination further down.
    const int mode = o.lAusgabewahl ? ll::LL_PRINT_USERSELECT : o.lVorschau ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL;
    nRet = Value(ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LABEL, buffer, mode, ll::LL_BOXTYPE_CANCEL, o.hWnd,
                                         o.lVorschau ? "Vorschau" : "Druck"));
    const int copies = std::max(o.nKopien, 1);
    if (ret() == ll::LL_OK) ll::LLPRINTSELECTOFFSETEX(h, o.hWnd);
    if (o.lVorschau) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
    if (o.lAusgabewahl && ret() == ll::LL_OK) {
        // Asked for a preview, the choice proposes it.
        if (o.lVorschau) ll::LLPRINTSETOPTION(h, ll::LL_PRNOPT_PRINTDLG_DEST, ll::LL_DESTINATION_PRV);
        // Any result but LL_OK, such as a cancelled dialog, keeps the loop below from starting;
        // finish() then receives that code.
        nRet = Value(ll::LLPRINTOPTIONSDIALOG(h, o.hWnd, std::string(1, '\0')));
        o.lVorschau = ll::LLPRINTGETOPTION(h, ll::LL_PRNOPT_PRINTDLG_DEST) == ll::LL_DESTINATION_PRV;
        if (o.lVorschau) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
    }

    int64_t visited = 0;
    // The first record that fails the running condition ends the print, whereas one that fails the
    // print condition is passed over and still counts as visited.
    while (isTrue(runWhile) && ret() == ll::LL_OK && !dbe::Eof()) {
        if (isTrue(printIf)) {
            if (decl.hasExtras()) decl.evaluate();
            decl.define();
            // The block is asked once per printed record, and 0 from it prints no label; nKopien,
            // in contrast, is raised to at least 1.
            const int labels = o.copyBlock ? o.copyBlock() : copies;
            for (int i = 0; i < labels && ret() == ll::LL_OK; ++i) {
                nRet = Value(ll::LLPRINT(h));
                // A full sheet: the layer began a new one and prints the
                // label when it is asked again.
                while (ret() == ll::LL_WRN_REPEAT_DATA) nRet = Value(ll::LLPRINT(h));
            }
        }
        ++visited;
        // With 8 records, the third visited gives 300 / 8 = 37 percent. The cap holds when a
        // skipBlock visits more records than the table has, and an empty count shows 100.
        const int percent = records > 0 ? int(std::min<int64_t>(visited * 100 / records, 100)) : 100;
        if (ll::LLPRINTSETBOXTEXT(h, "Drucke...", percent) != 0) {
            INFO(o.oOwner, "Abbruch", "Der Druck wurde vom Anwender abgebrochen!");
            nRet = Value(-1);
            break;
        }
        o.skip(false);
    }
    job.finish(ret(), {.project = buffer, .preview = o.lVorschau, .table = false, .window = o.hWnd});
}

// ---- Choice ------------------------------------------------------------------------------

int DBETIKETT(VykEtikett& o) {
    const std::string cwd = AKTPFAD();
    OwnerState owner(o.oOwner);
    // The caller's texts are taken only when the first one is a non-empty text; missing ones are
    // then filled up with empty strings so that c[3] exists.
    const bool own = o.acBtnTxt.isArray() && !o.acBtnTxt.arr()->empty() && (*o.acBtnTxt.arr())[0].isText() &&
                     !(*o.acBtnTxt.arr())[0].str().empty();
    if (o.cVorlage.empty()) return 1;
    int result = 0;
    // A missing file is designed first, and the choice box follows with result still 0.
    if (o.cVorlage.find('*') == std::string::npos && !print::fileExists(o.cVorlage)) {
        if (o.lGestaltbar)
            DbEGestalten(o);
        else
            result = 2;
    }
    if (result == 0) {
        std::vector<std::string> c = {"Vorschau", "Drucken", "Gestalten", "Abbrechen"};
        if (own) {
            c.clear();
            for (const Value& v : *o.acBtnTxt.arr()) c.push_back(v.isText() ? v.str() : std::string());
            c.resize(4);
        }
        int choice = 1;
        while (true) {
            if (o.lGestaltbar) {
                const Value buttons =
                    Value::array({Value(o.lVorschau ? c[0] : c[1]), Value(c[2]), Value(c[3])});
                // The print works on the selected area, so it is selected again after the box has
                // run.
                const int area = dbe::SELECT();
                const Value answer = SICHER({}, {}, Value(o.cVorlagename), Value("Was wollen Sie tun?"),
                                            Value(choice), {}, buttons, Value(1), o.oOwner);
                dbe::DBSELECTAREA(area);
                choice = answer.isNum() ? int(answer.num()) : 0;
            } else {
                choice = 1;
            }
            if (choice == 1) {
                DbEDruck(o);
                break;
            }
            // Of the three buttons, 1 prints or previews, 2 designs and asks again, and everything
            // else, including an answer that is no number (0), ends the loop.
            if (choice != 2) break;
            DbEGestalten(o);
        }
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        // The directory may be gone; the one a file dialog chose stays.
    }
    owner.restore();
    return result;
}

// ---- With the template store -------------------------------------------------------------

namespace print {

std::string shippedLabel() {
    const std::string path = ll::llDefaultProject("PRET.LBL");
    std::string content;
    if (path.empty() || !readWhole(path, content)) return {};
    return content;
}

bool ensureLabelFile(const std::string& id) {
    // The id becomes part of a path below, so an invalid one is refused before any file is
    // touched.
    if (!validStoreId(id)) return false;
    const std::string path = c_UsrP + id;
    std::string have;
    // A non-empty local file wins over the store's content, so this never overwrites one.
    if (readWhole(path, have) && !have.empty()) return true;
    std::string stored;
    if (IN_READ(id, stored) != 1 || stored.empty()) stored = shippedLabel();
    return !stored.empty() && writeWhole(path, stored);
}

}  // namespace print

namespace {

// Without a server the store is not fetched and not stored back by the
// copies functions (the user directory is the data directory); a design is
// then stored here when its stamp differs from the stored one, so a copy of
// the template elsewhere finds it in the store.
void storeLocalDesign(const std::string& id) {
    std::string content;
    if (!print::readWhole(c_UsrP + id, content) || content.empty()) return;
    std::string stored;
    // Only a template the store already has is updated; none is added here.
    if (IN_READ(id, stored) != 1) return;
    const std::string stamp = LLVERSION(content);
    // The contents are compared, so a design closed without a change writes nothing.
    if (stored != content) IN_SAVE(id, content, "", stamp);
}

}  // namespace

void ZDbEGestalten(VykEtikett& o) {
    const std::string id = FILE2IID(o.cVorlage);
    // The fetch has to come before ensureLabelFile, which fills in only a file that is still
    // missing or empty. The answer decides afterwards how the design is stored.
    const std::string kept = VCTRL(id);
    print::ensureLabelFile(id);
    DbEGestalten(o);
    if (kept == VCTRL_LOCAL)
        storeLocalDesign(id);
    else
        VSAVE(id, kept, c_UsrP + id);
}

void ZDBEDRUCK(VykEtikett& o) {
    const std::string id = FILE2IID(o.cVorlage);
    VCTRL(id);
    print::ensureLabelFile(id);
    DbEDruck(o);
}

}  // namespace pyx
