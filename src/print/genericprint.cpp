/*
 * Prints or designs two kinds of list reports: the records of the current table and the lines of a
 * text variable. DBAUSGABE and TXTAUSGABE declare the titles as private variables, open the
 * designer for a missing project, ask whether to print or design, and hand over to DBADRUCK or
 * TXADRUCK. These compile the conditions, open a job and declare the data by name before each row
 * is sent. ZDBAUSGABE and ZTXTAUSGABE wrap this for projects kept in the store. Data passes
 * between the levels through named variables such as DbaBn or TxaZeile, so these must be declared
 * first.
 */
#include "print/genericprint.h"

#include <unistd.h>


#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "print/files.h"
#include "print/reportjob.h"
#include "system/winsvc.h"
#include "tables/dirs.h"
#include "tables/rechelp.h"
#include "tables/relations.h"

namespace pyx {

namespace {

using xb::Value;

// The project a print run uses: a name with "*" lets the user choose the
// file. False when he cancels; the choice's result is in nRet.
bool projectToPrint(int h, const std::string& cVorlage, Value& nRet, std::string& buffer) {
    buffer = cVorlage;
    if (cVorlage.find('*') == std::string::npos) return true;
    // The dialog returns the chosen path in this buffer, hence the padding before and the trimming
    // after it.
    buffer = padded(cVorlage);
    nRet = Value(ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(xb::T("Listen-Definitionsdatei öffnen")), ll::LL_PROJECT_LIST,
                                            buffer, kPathBuffer));
    if (int(nRet.num()) == ll::LL_ERR_USER_ABORTED) return false;
    buffer = unpadded(buffer);
    return true;
}

std::string textOf(const std::string& name) {
    Value v;
    return xb::getVariable(name, v) && v.isText() ? v.str() : std::string();
}

bool holds(const Value& v, bool dflt) { return v.isLogical() ? v.logical() : dflt; }

// A condition of the caller, "" meaning always.
xb::ExprPtr condition(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return xb::compile(first == std::string::npos ? std::string(".T.") : text, xb::Sandbox{});
}

// Both conditions compiled, or a box that names the one that is not and
// false: a malformed condition prints nothing and ends nothing else.
bool conditions(const std::string& printIfText, const std::string& runWhileText, xb::ExprPtr& printIf,
                xb::ExprPtr& runWhile) {
    const std::string* current = &printIfText;
    try {
        printIf = condition(printIfText);
        current = &runWhileText;
        runWhile = condition(runWhileText);
        return true;
    } catch (const std::exception& e) {
        gui::MsgBox(xb::T("Die Bedingung ist fehlerhaft: ") + *current + " (" + e.what() + ")", xb::T("Fehler"));
        return false;
    }
}

// A result that is not logical counts as false: a run condition that yields a number stops the
// loop at once.
bool isTrue(const xb::ExprPtr& e) {
    const Value v = xb::eval(e);
    return v.isLogical() && v.logical();
}

// Names and type letters at the same index belong together; add keeps both lists equally long.
// Only names are held, so each define reads the variables and fields afresh, which is how a new
// record's contents reach the layer.
struct Decl {
    std::vector<std::string> names, types;
    void add(const std::string& n, const std::string& t) {
        names.push_back(n);
        types.push_back(t);
    }
    void addStructure(const Value& rows) {
        if (!rows.isArray()) return;
        for (const Value& r : *rows.arr())
            if (r.isArray() && r.arr()->size() >= 2) add((*r.arr())[0].str(), (*r.arr())[1].str());
    }
    void define(bool lField) const { DEFINEDATA(lField, names, types, int(names.size())); }
};

// The table structure joins the four title variables only when nVarBereich is not empty: a number
// is passed on as the area, any other value leaves the area argument empty.
Decl dbaVariables(const Value& nVarBereich) {
    Decl d;
    for (const char* n : {"DbaBn", "DbaT1", "DbaT2", "DbaFz"}) d.add(n, "C");
    if (!nVarBereich.empty()) {
        if (nVarBereich.isNum())
            d.addStructure(RELDBSTR(nVarBereich, Value(true)));
        else
            d.addStructure(RELDBSTR(Value(), Value(true)));
    }
    return d;
}

Decl dbaFields(const Value& aWechBed) {
    Decl d;
    d.addStructure(RELDBSTR(Value(), Value(true)));
    const size_t n = aWechBed.isArray() ? aWechBed.arr()->size() : 0;
    // One logical flag per group condition: two conditions give Wechsel1 and Wechsel2, the names
    // DBADRUCK sets before each printed row.
    for (size_t i = 1; i <= n; ++i) d.add("Wechsel" + std::to_string(i), "L");
    return d;
}

Decl txaVariables() {
    Decl d;
    for (const char* n : {"TxaBn", "TxaT1", "TxaT2", "TxaFz"}) d.add(n, "C");
    return d;
}

Decl txaFields() {
    Decl d;
    d.add("TxaZeile", "C");
    return d;
}

void setCwd(const std::string& dir) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
        // The directory may be gone; the one the file dialog chose stays.
    }
}

void abortMessage() { gui::MsgBox("Der Druck wurde vom Anwender abgebrochen!", "Abbruch"); }

// Returns three captions in the order start, design, cancel, which the callers read back as
// choices 1, 2 and anything else. The caller's array holds preview, print, design, cancel; with
// {"V", "D", "G", "A"} and preview false the result is D, G, A.
Value captions(const Value& acBtnTxt, bool preview, bool tableList) {
    std::vector<std::string> own;
    if (acBtnTxt.isArray())
        for (const Value& v : *acBtnTxt.arr()) own.push_back(v.isText() ? v.str() : std::string());
    own.resize(4);
    Value out = Value::array();
    auto push = [&](const std::string& s) { out.arr()->push_back(Value(s)); };
    if (tableList) {
        const bool mine = acBtnTxt.isArray() && !acBtnTxt.arr()->empty() && !(*acBtnTxt.arr())[0].empty();
        if (mine) {
            push(preview ? own[0] : own[1]);
            push(own[2]);
            push(own[3]);
        } else {
            push(preview ? "Vorschau" : "Drucken");
            push("Gestalten");
            push("Abbruch");
        }
    } else {
        std::vector<std::string> c = {"Vorschau", "Drucken", "Gestalten", "Abbrechen"};
        if (acBtnTxt.isArray() && !acBtnTxt.arr()->empty()) c = own;
        push(preview ? c[0] : c[1]);
        push(c[2]);
        push(c[3]);
    }
    return out;
}

}  // namespace

// ---- Default printer, bare job -------------------------------------------------------

bool NOSTDDPRINTER(const Value& cTitel, const Value& cText) {
    if (ll::llHasDefaultPrinter()) return false;
    const std::string title = cTitel.isText() ? cTitel.str() : xb::T("Druck nicht möglich!");
    const std::string text = cText.isText() ? cText.str() : "Es ist kein Standarddrucker definiert!";
    gui::MsgBox(text, title);
    return true;
}

int LLDUMMYJOB() {
    ll::LLMODULEINIT();
    return ll::LLJOBOPEN(0);
}

// ---- Table list -------------------------------------------------------------------------

void DBAGESTALTEN(const std::string& cVorlage, const Value& nVarBereich, const Value&, const Value& aWechBed) {
    ReportJob job;
    const int h = job.handle;
    ll::LLSETOPTION(h, ll::LL_OPTION_20, 1);
    ll::LLSETOPTION(h, ll::LL_OPTION_10, 1);
    std::string buffer = padded(cVorlage);
    if (cVorlage.find('*') != std::string::npos &&
        ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(xb::T("Listen-Definitionsdatei öffnen")), ll::LL_PROJECT_LIST_NEW,
                                   buffer, kPathBuffer) == ll::LL_ERR_USER_ABORTED)
        return;
    // The declaration lists are begun before anything is declared, since beginning a list empties
    // it.
    ll::LLDEFINEVARIABLESTART(h);
    ll::LLDEFINEFIELDSTART(h);
    dbaVariables(nVarBereich).define(false);
    dbaFields(aWechBed).define(true);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    const std::string bn = textOf("DbaBn");
    ll::LLDEFINELAYOUT(h, 0, to1252(bn.empty() ? std::string("Designer") : bn + " gestalten"), ll::LL_PROJECT_LIST,
                       unpadded(buffer));
}

// Prints the current table from its current record on. The inner loop sends rows until the page is
// full, the run ends or the user cancels; the outer loop goes on once the row that did not fit has
// been repeated on the next page.
void DBADRUCK(const std::string& cVorlage, const Value& lVorschau, bool lAusgabewahl,
              const std::string& cDruckbedingung, const std::string& cLaufbedingung, const Value& nVarBereich,
              const Value& nKopien, const Value& aWechBed) {
    const int64_t records = dbe::USED() ? dbe::LASTREC() : 0;
    bool preview = holds(lVorschau, true);
    if (NOSTDDPRINTER()) return;
    xb::ExprPtr printIf, runWhile;
    if (!conditions(cDruckbedingung, cLaufbedingung, printIf, runWhile)) return;
    ReportJob job;
    const int h = job.handle;
    // A variable as well as a local: expressions evaluated during the run can read the result
    // under the name nRet.
    Value& nRet = job.scope().declare("nRet", Value(-1));
    auto ret = [&] { return int(nRet.num()); };
    ll::LLSETOPTION(h, ll::LL_OPTION_20, 1);
    ll::LLDEFINEVARIABLESTART(h);
    ll::LLDEFINEFIELDSTART(h);
    std::string buffer;
    if (!projectToPrint(h, cVorlage, nRet, buffer)) return;
    const Decl vars = dbaVariables(nVarBereich);
    const Decl fields = dbaFields(aWechBed);
    // Variables are declared once, here, so they keep the contents of the starting record; fields
    // are declared again for each printed row.
    vars.define(false);
    fields.define(true);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    const int destination = lAusgabewahl ? ll::LL_PRINT_USERSELECT : preview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL;
    nRet = Value(ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, buffer, destination, ll::LL_BOXTYPE_CANCEL, 0,
                                         preview ? "Vorschau" : "Druck"));
    const int copies = nKopien.isNum() ? int(nKopien.num()) : 1;
    if (copies > 1) ll::LLPRINTSETOPTION(h, ll::LL_PRNOPT_COPIES, copies);
    if (lAusgabewahl) {
        // Asked for a preview, the choice proposes it.
        if (preview) ll::LLPRINTSETOPTION(h, ll::LL_PRNOPT_PRINTDLG_DEST, ll::LL_DESTINATION_PRV);
        nRet = Value(ll::LLPRINTOPTIONSDIALOG(h, 0, std::string(1, '\0')));
        // The dialog may have changed the destination, and both the temporary path and finish
        // depend on the one really chosen.
        preview = ll::LLPRINTGETOPTION(h, ll::LL_PRNOPT_PRINTDLG_DEST) == ll::LL_DESTINATION_PRV;
    }
    if (ret() == ll::LL_OK && preview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
    if (ret() == ll::LL_OK) nRet = Value(ll::LLPRINT(h));

    // Compiled once, as they are evaluated for each printed row; index i belongs to pair i of
    // aWechBed and to the flag numbered i + 1.
    std::vector<xb::ExprPtr> groups;
    if (aWechBed.isArray())
        for (const Value& pair : *aWechBed.arr())
            groups.push_back(xb::compile(pair.isArray() && !pair.arr()->empty() ? (*pair.arr())[0].str() : ".T.",
                                         xb::Sandbox{}));
    int64_t visited = 0;
    auto going = [&] { return isTrue(runWhile) && ret() == ll::LL_OK && !dbe::Eof(); };
    while (going()) {
        while (going()) {
            if (isTrue(printIf)) {
                for (size_t i = 0; i < groups.size(); ++i) {
                    // A reference into aWechBed: assigning now to it makes this row the comparison
                    // for the next printed one. Rows that printIf rejects do not take part. Values
                    // A, A, B in turn set the flag to false on the second and true on the third.
                    Value& last = (*(*aWechBed.arr())[i].arr())[1];
                    const Value now = xb::eval(groups[i]);
                    const bool changed = now.type() != last.type() || !xb::valuesEqual(now, last, true);
                    xb::setVariable("Wechsel" + std::to_string(i + 1), Value(changed));
                    last = now;
                }
                fields.define(true);
                nRet = Value(ll::LLPRINTFIELDS(h));
            }
            // Rejected rows count too, so the bar follows the position in the table: 50 visited of
            // 200 records show 25.
            ++visited;
            const int percent = records > 0 ? int(visited * 100 / records) : 100;
            // A result other than 0 is taken as the user's cancel; -1 in nRet then ends the outer
            // loop as well.
            if (ll::LLPRINTSETBOXTEXT(h, "Drucke...", percent) != 0) {
                abortMessage();
                nRet = Value(-1);
                break;
            }
            // Moving on is possible even when the row did not fit: the layer still holds its
            // declared contents, and the loop below sends those without declaring again.
            dbe::DBSKIP();
        }
        while (ret() == ll::LL_WRN_REPEAT_DATA) {
            // Ends the full page and begins the next, then sends the same row again, until it fits
            // or an error ends it.
            ll::LLPRINT(h);
            nRet = Value(ll::LLPRINTFIELDS(h));
        }
    }
    nRet = Value(job.finish(ret(), {.project = buffer, .preview = preview}));
}

// Returns -1 without a project name, -2 when the project is missing and may not be designed, 1
// when the designer was called for, else 0. So 0 covers both a print and a cancelled choice.
int DBAUSGABE(const TablePrintArgs& a) {
    const std::string cwd = AKTPFAD();
    OwnerState owner(a.oOwner);
    xb::PrivateScope scope;
    auto orDefault = [](const std::string& s, const char* d) { return s.empty() ? std::string(d) : s; };
    scope.declare("DbaBn", Value(orDefault(a.cBerichtname, "<Berichtname>")));
    scope.declare("DbaT1", Value(orDefault(a.cTitel, "<Titel>")));
    scope.declare("DbaT2", Value(orDefault(a.cUntertitel, "<Untertitel>")));
    scope.declare("DbaFz", Value(orDefault(a.cFusszeile, "<Fusszeile>")));
    Value aWechBed = Value::array();
    if (a.aWechsel.isArray()) {
        int i = 0;
        for (const Value& e : *a.aWechsel.arr()) {
            if (++i > 99) break;
            const std::string text = e.isText() ? e.str() : std::string(".T.");
            // Evaluated on the starting record to seed the pair of condition text and comparison
            // value that DBADRUCK updates.
            const Value now = xb::evalText(text, xb::Sandbox{});
            aWechBed.arr()->push_back(Value::array({Value(text), SetDiffVal(now)}));
            scope.declare("Wechsel" + std::to_string(i), Value(true));
        }
    }
    scope.declare("aWechBed", aWechBed);
    if (a.cVorlage.empty()) return -1;

    int result = 0;
    bool designed = false;
    const bool mask = a.cVorlage.find('*') != std::string::npos;
    if (!mask && !print::fileExists(a.cVorlage)) {
        if (a.lGestaltbar) {
            DBAGESTALTEN(a.cVorlage, a.nVarBereich, a.nKopien, aWechBed);
            designed = true;
        } else {
            result = -2;
        }
    }
    if (result == 0) {
        // Without the right to design nobody is asked: choice 1 prints straight away.
        int choice = 1;
        while (true) {
            if (a.lGestaltbar) {
                // The dialog may select another work area, but the print reads the current one, so
                // it is put back.
                const int area = dbe::SELECT();
                const Value answer = SicherW({}, {}, Value(a.cBerichtname), Value(a.cTitel), Value(choice), {},
                                             captions(a.acBtnTxt, holds(a.lVorschau, true), true), Value(1), a.oOwner);
                choice = answer.isNum() ? int(answer.num()) : 0;
                dbe::DBSELECTAREA(area);
            }
            if (choice == 1) {
                DBADRUCK(a.cVorlage, a.lVorschau, a.lAusgabewahl, a.cDruckbedingung, a.cLaufbedingung, a.nVarBereich,
                         a.nKopien, aWechBed);
                break;
            }
            // After designing, the question comes again, so a project can be changed several times
            // before it is printed.
            if (choice != 2) break;
            DBAGESTALTEN(a.cVorlage, a.nVarBereich, a.nKopien, aWechBed);
            owner.restore();
            designed = true;
        }
        if (designed) result = 1;
    }
    setCwd(cwd);
    owner.restore();
    return result;
}

int ZDBAUSGABE(TablePrintArgs a) {
    const std::string id = a.cVorlage;
    // The result of VCTRL from before the run is handed to VSAVE after it; the run itself designs
    // and prints the file under c_UsrP.
    const std::string kept = VCTRL(id);
    a.cVorlage = c_UsrP + id;
    const int r = DBAUSGABE(a);
    // A designer closed without saving leaves no file: an empty project in
    // the store would reach every workstation.
    if (r == 1 && print::fileExists(c_UsrP + id)) VSAVE(id, kept, c_UsrP + id);
    return r;
}

// ---- Text lines -------------------------------------------------------------------------

namespace print {

// Only CR LF separates lines; a lone LF stays inside its line. "a\r\n\r\nb" gives a, an empty line
// and b, while a CR LF at the very end adds no line.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.size() > 255) {
            // The search includes index 255, so a blank right after 255 characters still gives a
            // full line. A blank at 0 would cut off an empty piece, so such a line is cut hard,
            // like one without blanks: 300 characters then become 255 and 45.
            size_t cut = line.rfind(' ', 255);
            if (cut == std::string::npos || cut == 0) cut = 255;
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        }
        out.push_back(line);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

}  // namespace print

// True when the project file exists afterwards: also for an existing file closed unchanged, but
// not for a new one that was never saved or a cancelled file dialog.
bool TXAGESTALTEN(const std::string& cVorlage) {
    ReportJob job;
    const int h = job.handle;
    ll::LLSETOPTION(h, ll::LL_OPTION_20, 1);
    ll::LLSETOPTION(h, ll::LL_OPTION_10, 1);
    std::string buffer = padded(cVorlage);
    if (cVorlage.find('*') != std::string::npos &&
        ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(xb::T("Listen-Definitionsdatei öffnen")), ll::LL_PROJECT_LIST_NEW,
                                   buffer, kPathBuffer) == ll::LL_ERR_USER_ABORTED)
        return false;
    ll::LLDEFINEVARIABLESTART(h);
    ll::LLDEFINEFIELDSTART(h);
    txaVariables().define(false);
    txaFields().define(true);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    const std::string bn = textOf("TxaBn");
    const std::string file = unpadded(buffer);
    ll::LLDEFINELAYOUT(h, 0, to1252(bn.empty() ? std::string("Designer") : bn + " gestalten"), ll::LL_PROJECT_LIST,
                       file);
    return print::fileExists(file);
}

// Works like DBADRUCK, with the lines of AusgabeTxt as rows, a counter in place of the record
// position, and TxaZeile carrying the current line to the declared field.
void TXADRUCK(const std::string& cVorlage, const Value& lVorschau, const std::string& cDruckbedingung,
              const std::string& cLaufbedingung) {
    // A form feed in a line starts a new page before it; it is not printed.
    struct Line {
        std::string text;
        bool formFeed = false;
    };
    std::vector<Line> lines;
    for (std::string& t : print::textLines(textOf("AusgabeTxt"))) {
        Line l;
        l.formFeed = t.find('\f') != std::string::npos;
        std::erase(t, '\f');
        l.text = std::move(t);
        lines.push_back(std::move(l));
    }
    const int n = int(lines.size());
    const bool preview = holds(lVorschau, true);
    if (NOSTDDPRINTER()) return;
    xb::ExprPtr printIf, runWhile;
    if (!conditions(cDruckbedingung, cLaufbedingung, printIf, runWhile)) return;
    ReportJob job;
    const int h = job.handle;
    Value& nRet = job.scope().declare("nRet", Value(-1));
    auto ret = [&] { return int(nRet.num()); };
    ll::LLSETOPTION(h, ll::LL_OPTION_20, 1);
    ll::LLDEFINEVARIABLESTART(h);
    ll::LLDEFINEFIELDSTART(h);
    std::string buffer;
    if (!projectToPrint(h, cVorlage, nRet, buffer)) return;
    txaVariables().define(false);
    const Decl fields = txaFields();
    fields.define(true);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    nRet = Value(ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, buffer,
                                         preview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL, ll::LL_BOXTYPE_CANCEL, 0,
                                         preview ? "Vorschau" : "Druck"));
    if (preview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
    // Until here TxaZeile holds the whole text that TXTAUSGABE gave it; the first line has to
    // replace it before the fields are declared again in the loop.
    xb::setVariable("TxaZeile", Value(n > 0 ? lines[0].text : std::string()));
    nRet = Value(ll::LLPRINT(h));
    int counter = 0;
    // With no lines the loop is never entered, so the division by n below never meets 0.
    auto going = [&] { return isTrue(runWhile) && ret() == ll::LL_OK && counter < n; };
    while (going()) {
        while (going()) {
            if (isTrue(printIf)) {
                fields.define(true);
                nRet = Value(ll::LLPRINTFIELDS(h));
            }
            ++counter;
            if (ll::LLPRINTSETBOXTEXT(h, "Drucke...", counter * 100 / n) != 0) {
                abortMessage();
                nRet = Value(-1);
                break;
            }
            if (counter < n) {
                // The next line is only put into the variable; the layer keeps the old contents
                // until fields.define, so a repeat still prints the line that did not fit.
                xb::setVariable("TxaZeile", Value(lines[size_t(counter)].text));
                if (lines[size_t(counter)].formFeed) {
                    // The line that did not fit is printed first, then the page ends.
                    while (ret() == ll::LL_WRN_REPEAT_DATA) {
                        ll::LLPRINT(h);
                        nRet = Value(ll::LLPRINTFIELDS(h));
                    }
                    ll::LLPRINT(h);
                    // Back to the outer loop, which starts the flagged line on the new page: for A
                    // and then a form feed with B, A ends its page and B opens the next.
                    break;
                }
            }
        }
        while (ret() == ll::LL_WRN_REPEAT_DATA) {
            ll::LLPRINT(h);
            nRet = Value(ll::LLPRINTFIELDS(h));
        }
    }
    nRet = Value(job.finish(ret(), {.project = buffer, .preview = preview}));
}

// Returns -1 without a project name, 2 when the project is missing and may not be designed, 1 when
// the last design left a project file, else 0.
int TXTAUSGABE(const TextPrintArgs& a) {
    if (a.cVorlage.empty()) return -1;
    const std::string cwd = AKTPFAD();
    OwnerState owner(a.oOwner);
    xb::PrivateScope scope;
    auto orDefault = [](const std::string& s, const char* d) { return s.empty() ? std::string(d) : s; };
    scope.declare("TxaBn", Value(orDefault(a.cBerichtname, "Berichtname")));
    scope.declare("TxaT1", Value(orDefault(a.cTitel, "Titel")));
    scope.declare("TxaT2", Value(orDefault(a.cUntertitel, "Untertitel")));
    scope.declare("TxaFz", Value(orDefault(a.cFusszeile, "Fusszeile")));
    scope.declare("TxaZeile", Value(textOf("AusgabeTxt")));

    int result = 0;
    bool designed = false;
    const bool mask = a.cVorlage.find('*') != std::string::npos;
    if (!mask && !print::fileExists(a.cVorlage)) {
        if (a.lGestaltbar)
            designed = TXAGESTALTEN(a.cVorlage);
        else
            result = 2;
    }
    if (result == 0) {
        int choice = 1;
        while (true) {
            if (a.lGestaltbar) {
                const Value answer = SICHER({}, {}, Value(a.cBerichtname), Value(a.cTitel), Value(choice), {},
                                            captions(a.acBtnTxt, holds(a.lVorschau, true), false), Value(1), a.oOwner);
                choice = answer.isNum() ? int(answer.num()) : 0;
            }
            if (choice == 1) {
                TXADRUCK(a.cVorlage, a.lVorschau, a.cDruckbedingung, a.cLaufbedingung);
                break;
            }
            if (choice != 2) break;
            designed = TXAGESTALTEN(a.cVorlage);
            owner.restore();
        }
        if (designed) result = 1;
    }
    setCwd(cwd);
    owner.restore();
    return result;
}

int ZTXTAUSGABE(TextPrintArgs a) {
    const std::string id = a.cVorlage;
    const std::string kept = VCTRL(id);
    a.cVorlage = c_UsrP + id;
    const int r = TXTAUSGABE(a);
    // A result of 1 already means that the file was there after the design, so it needs no check
    // of its own here.
    if (r == 1) VSAVE(id, kept, c_UsrP + id);
    return r;
}

}  // namespace pyx
