/*
 * Turns the rows of UG, joined with BZ and UD, into lines of a text file whose columns, filter,
 * separators and name come from a stored definition. UgaXport first publishes defaults as named
 * values, then runs the definition over them and compiles its expressions, so a broken definition
 * ends the export before a file is opened. It then links the work areas, settles the file name and
 * the overwrite question, and walks UG to its end. BlockWriter carries the bytes and remembers the
 * first write error, which finish() brings to light before the outcome is reported.
 */
#include "reports/project/export.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/entries.h"
#include "common/sections.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/filedialog.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

namespace pyx::reports::project {

using xb::Value;

namespace {

// Guards gChooser; UgaXport copies the function under this lock and calls the copy after releasing
// it.
std::mutex gChooserMu;
std::function<std::optional<std::string>(const std::string&)> gChooser;

// A name the definition gave: a plain file name in the current directory.
bool plainName(const std::string& name) {
    // Surrounding blanks are ignored here, so the caller must trim the name before opening it: "
    // PROJEKT.TXT " passes, "sub/PROJEKT.TXT" and ".." do not.
    const std::string t = xb::alltrim(name);
    return !t.empty() && t.find('/') == std::string::npos && t.find('\\') == std::string::npos && t != "." &&
           t != ".." && safeFileName(t);
}

// Writes in blocks of 512 bytes; every write and the close are checked.
class BlockWriter {
public:
    // Takes over the open file; nobody else may close it afterwards.
    explicit BlockWriter(std::FILE* f) : f_(f) {}
    // Closes the file when finish() was not reached, for instance when an exception leaves the
    // export.
    ~BlockWriter() {
        if (f_) std::fclose(f_);
    }
    // Collects text and writes full blocks: with 1300 bytes collected, two blocks of 512 go out
    // and 276 bytes wait for the next call or finish(). After a failed write it keeps returning
    // false and writes no more.
    bool put(const std::string& text) {
        buf_ += text;
        while (ok_ && buf_.size() >= kBufSize) {
            ok_ = std::fwrite(buf_.data(), 1, kBufSize, f_) == size_t(kBufSize);
            // errno is saved at once because later library calls may change it.
            if (!ok_) err_ = errno;
            buf_.erase(0, kBufSize);
        }
        return ok_;
    }
    // Writes the incomplete last block, flushes and closes. The close happens even after an
    // earlier failure, while the ok_ tests keep the first error code from being overwritten. Call
    // it once, as the file is gone afterwards.
    bool finish() {
        if (ok_ && !buf_.empty()) {
            ok_ = std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
            if (!ok_) err_ = errno;
        }
        if (ok_ && std::fflush(f_) != 0) {
            ok_ = false;
            err_ = errno;
        }
        const int rc = std::fclose(f_);
        // Tells the destructor that nothing is left to close.
        f_ = nullptr;
        if (ok_ && rc != 0) {
            ok_ = false;
            err_ = errno;
        }
        return ok_;
    }
    int error() const { return err_; }

private:
    std::FILE* f_;
    std::string buf_;
    bool ok_ = true;
    int err_ = 0;
};

// The definition may have given a variable a value of another type; that counts as empty text.
std::string textOf(const Value& v) { return v.isText() ? v.str() : std::string(); }

}  // namespace

// Passing an empty function brings the file dialog back.
void setExportFileChooser(std::function<std::optional<std::string>(const std::string&)> chooser) {
    std::lock_guard lock(gChooserMu);
    gChooser = std::move(chooser);
}

ExportResult UgaXport(ProjectReportState& oDlg, xb::Date vDt, xb::Date bDt, bool lAusgabeWahl) {
    gui::XbpWindow* owner = oDlg.window();
    const std::string title = llr("AWPXFENTIT_I");
    // The named values last until this scope ends, and the references below stay tied to them, so
    // reading a reference after the definition ran yields what the definition set, or else the
    // default given here.
    xb::PrivateScope scope;
    scope.declare("PYX_VonDat", Value(vDt));
    scope.declare("PYX_BisDat", Value(bDt));
    scope.declare("ix_ZielProgName", Value("VYK-Standard"));
    Value& ixDateiname = scope.declare("ix_Dateiname", Value("PROJEKT.TXT"));
    Value& ixKennsatz = scope.declare("ix_Kennsatz", Value(std::string()));
    Value& ixSeparator = scope.declare("ix_Separator", Value(";"));
    Value& ixTerminator = scope.declare("ix_Terminator", Value(std::string(kCRLF)));
    Value& ixBedingung = scope.declare("ix_Bedingung", Value(std::string()));
    scope.declare("ix_Ausnahmen", Value(std::string()));
    Value& nDSgesamt = scope.declare("nDSgesamt", Value(0.0));
    Value& nDSfertig = scope.declare("nDSfertig", Value(0.0));
    Value& nDSverarb = scope.declare("nDSverarb", Value(0.0));

    std::string definition;
    app::IN_READ("PRJBER.EDD", definition);
    if (xb::alltrim(definition).empty()) {
        Fehler(owner, title, llr("IC_FILNFOUND") + ": PRJBER.EDD");
        return ExportResult::Failed;
    }
    if (oDlg.UG <= 0) return ExportResult::Failed;
    // Sections are read by CR LF lines; a definition saved with bare line
    // feeds reads the same.
    {
        // Puts a CR before each bare LF and leaves existing pairs alone: "a\nb\r\n" becomes
        // "a\r\nb\r\n". The test for i == 0 keeps the look back inside the text.
        std::string crlf;
        for (size_t i = 0; i < definition.size(); ++i) {
            if (definition[i] == '\n' && (i == 0 || definition[i - 1] != '\r')) crlf += '\r';
            crlf += definition[i];
        }
        definition.swap(crlf);
    }

    const std::string udAlias = dbe::ALIAS(oDlg.UD), bzAlias = dbe::ALIAS(oDlg.BZ), ugAlias = dbe::ALIAS(oDlg.UG);
    std::vector<xb::ExprPtr> fields;
    xb::ExprPtr condition;
    const bool prepared = xb::guarded(
        [&] {
            // Stored text: through the definition sandbox, which lets it set
            // only the definition variables and call registered functions.
            TXTINARR(definition, "[STEUERUNG]", sections::definitionSandbox());
            // Read after [STEUERUNG]; each entry returned is the text of one column expression.
            xb::Array list = TXTINARR(definition, "[FELDER]", sections::definitionSandbox());
            if (list.empty()) {
                // Default columns for a definition without fields. str() pads on the left, so
                // ltrim turns "   7" into "7".
                list = {Value("ltrim(str(" + udAlias + "->DNNR,4,0))"),
                        Value("alltrim(" + udAlias + "->NAME)+' '+alltrim(" + udAlias + "->VORNAME)"),
                        Value("ltrim(str(ZeitNDez(" + ugAlias + "->Dauer),10,2))"),
                        Value("ltrim(str(" + bzAlias + "->UGNR,8,0))")};
            }
            for (const Value& f : list) {
                if (!f.isText()) throw xb::XbError(xb::EG_ARG, "a field expression is no text", "UgaXport");
                // A blank entry compiles to an empty text, which keeps its column and so the
                // position of those after it.
                fields.push_back(xb::compile(xb::alltrim(f.str()).empty() ? "''" : f.str(),
                                             sections::definitionSandbox()));
            }
            const std::string cond = textOf(ixBedingung);
            // A stored condition is appended to ".t." and must therefore begin with its own
            // operator: " .and. Dauer>0" becomes ".t. .and. Dauer>0". An empty one accepts every
            // row.
            condition = xb::compile(xb::alltrim(cond).empty() ? ".t." : ".t." + cond, sections::definitionSandbox());
            return true;
        },
        [&](const xb::XbError& e) {
            Fehler(owner, llr("IC_ERROR"), "PRJBER.EDD: " + e.description);
            return false;
        });
    if (!prepared) return ExportResult::Failed;

    dbe::Workspace& ws = dbe::workspace();
    // A relation seeks in the active order of the linked area, so these orders have to match the
    // keys NR and B used below.
    ws.area(oDlg.UD).ordSetFocus(2);
    ws.area(oDlg.BZ).ordSetFocus(1);
    dbe::DBSELECTAREA(oDlg.UG);
    dbe::WorkArea& ug = ws.area(oDlg.UG);
    ug.ordSetFocus(2);
    ug.clearRelations();
    ug.setRelation(oDlg.BZ, xb::compile("NR"), "NR");
    ug.setRelation(oDlg.UD, xb::compile("B"), "B");
    nDSgesamt = Value(double(ug.lastRec()));
    nDSfertig = Value(0.0);
    // Comes after the relations are set, so that BZ and UD already stand on the records belonging
    // to the first row.
    ug.goTop();

    std::string fileName = textOf(ixDateiname);
    bool chosenByUser = false;
    if (lAusgabeWahl) {
        std::optional<std::string> picked;
        std::function<std::optional<std::string>(const std::string&)> chooser;
        {
            std::lock_guard lock(gChooserMu);
            chooser = gChooser;
        }
        const std::string proposed = fileName.empty() ? std::string("*.CSV") : fileName;
        if (chooser) {
            picked = chooser(proposed);
        } else {
            gui::XbpFileDialog dlg(nullptr, owner);
            dlg.fileFilters = {{llr("IC_TXTFILE") + " (*.txt)", "*.TXT"}, {llr("IC_CSVFILE") + " (*.csv)", "*.CSV"}};
            dlg.restoreDir = true;
            dlg.validatePath = true;
            dlg.defExtension = "CSV";
            dlg.title = title;
            dlg.create();
            picked = dlg.saveAs(proposed);
        }
        if (picked && !picked->empty()) {
            fileName = *picked;
            chosenByUser = true;
            ixDateiname = Value(fileName);
            // A CSV file chosen by the user gets ";" even when the definition set another
            // separator; other extensions keep the definition's.
            if (xb::upper(DATEIERW(fileName)) == "CSV") ixSeparator = Value(";");
        }
    }
    if (!chosenByUser && !plainName(fileName)) {
        // Stored text names no place to write to: only the user picks one.
        std::error_code cwdErr;
        const std::string here = std::filesystem::current_path(cwdErr).string();
        Fehler(owner, title,
               llr("PRJXPFAD1_I") + kCRLF + xb::alltrim(fileName) + kCRLF + kCRLF + llr("PRJXPFAD2_I") + kCRLF +
                   here + kCRLF + kCRLF + llr("PRJXPFAD3_I"));
        return ExportResult::Failed;
    }
    fileName = chosenByUser ? fileName : xb::alltrim(fileName);

    bool newFile = true;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec)) {
        const Value answer =
            SICHER({}, {}, Value(llr("IC_ACHTUNG")),
                   Value(llr("AWPXDTEIDT_I") + " " + fileName + " " + llr("AWPXEXISDT_I")), Value(1), {},
                   Value::array({Value(llr("IC_UEBERSCHREIB")), Value(llr("IC_HINZUFUEGEN")),
                                 Value(llr("IC_ABBRECHEN"))}),
                   Value(8), owner);
        // An answer that is no number counts as 0 and thus cancels.
        const int a = answer.isNum() ? int(answer.num()) : 0;
        // Esc or the close box cancel as the third button does.
        if (a == 3 || a == 0) return ExportResult::Cancelled;
        // Answer 1 overwrites, answer 2 appends.
        newFile = a == 1;
    }

    // Binary mode writes the CR LF pairs unchanged; text mode on Windows would add another CR.
    std::FILE* f = std::fopen(fileName.c_str(), newFile ? "wb" : "ab");
    if (!f) {
        Fehler(owner, llr("IC_ERROR"), fileName + llr("ZEEX5DT_I") + xb::str(double(errno), 3, 0));
        return ExportResult::Failed;
    }
    BlockWriter out(f);
    bool ok = true;
    const std::string header = textOf(ixKennsatz);
    // When appending, the header is left out, as it would land between data rows.
    if (newFile && !header.empty()) ok = out.put(header + kCRLF);

    const std::string sep = textOf(ixSeparator), term = textOf(ixTerminator);
    nDSverarb = Value(0.0);
    std::string problem;
    if (ok) {
        problem = xb::guarded(
            [&]() -> std::string {
                while (!ug.eof()) {
                    // Selected anew for each row, since evaluating an expression may leave another
                    // area selected and names without an alias refer to the selected one.
                    dbe::DBSELECTAREA(oDlg.UG);
                    if (xb::eval(condition).logical()) {
                        // A failed write ends the walk with an empty problem text; the error is
                        // reported from out.error() below.
                        if (!out.put(EXSATZ(fields, sep, term))) return {};
                        nDSverarb = Value(nDSverarb.num() + 1);
                    }
                    ug.skip(1);
                    // Counts rejected rows too: with 10 rows of which 7 meet the condition,
                    // nDSfertig ends at 10 and nDSverarb at 7.
                    nDSfertig = Value(nDSfertig.num() + 1);
                }
                return {};
            },
            [&](const xb::XbError& e) { return "PRJBER.EDD: " + e.description; });
    }
    // finish() must stand on the left: after "ok &&" it would be skipped on a failure and its
    // error code never settled here.
    ok = out.finish() && ok;
    // An expression error is reported ahead of a write error; rows written before it stay in the
    // file.
    if (!problem.empty()) {
        Fehler(owner, llr("IC_ERROR"), problem);
        return ExportResult::Failed;
    }
    if (!ok) {
        Fehler(owner, llr("IC_ERROR"), fileName + llr("ZEEX5DT_I") + xb::str(double(out.error()), 3, 0));
        return ExportResult::Failed;
    }
    OK(title + " " + llr("AWPXABGEDT_I"),
       xb::ltrim(xb::str(nDSverarb.num(), 10, 0)) + " " + llr("ZEEX4ADT_I") + fileName + llr("ZEEX4BDT_I"), Value(1),
       owner);
    return ExportResult::Written;
}

}  // namespace pyx::reports::project
