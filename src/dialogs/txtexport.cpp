// Definition-driven export of a work area to a text file.
#include "dialogs/txtexport.h"

#include <deque>

#include "common/progress.h"
#include "common/sections.h"
#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

using xb::Value;

// Pads to three characters, so a numeric field PREIS of width 10 with 2 decimals becomes
// "str(PREIS, 10, 2)" in EXFLDDEF. The blanks only stand between the arguments of that expression
// text.
std::string num3(int n) { return xb::str(double(n), 3, 0); }
std::string num2(int n) { return xb::str(double(n), 2, 0); }

// A blank expression text contributes an empty value.
xb::ExprPtr compileField(const std::string& text) {
    // EXFLDDEF gives an empty text for a field type it does not export. The literal '' keeps that
    // column in the line, so the columns stay in step with the names in the header line.
    return xb::compile(xb::alltrim(text).empty() ? "''" : text, sections::definitionSandbox());
}

std::string writeFailedText(const std::string& file) {
    std::string t = llr("ZEXSCHREIB_I");
    if (t.empty()) t = xb::T("Fehler beim Schreiben der Datei ");
    return t + file;
}

bool truthy(const Value& v) { return v.isLogical() && v.logical(); }

}  // namespace

Value EXFLDDEF(const Value& fixedArg) {
    const bool fixed = truthy(fixedArg);
    xb::Array out;
    for (const dbe::FieldSpec& f : dbe::dbStruct()) {
        const std::string& n = f.name;
        std::string e;
        switch (f.type) {
            case 'C': e = fixed ? n : "alltrim(" + n + ")"; break;
            case 'N':
                e = fixed ? "str(" + n + "," + num3(f.width) + "," + num2(f.dec) + ")"
                          : "ltrim(str(" + n + "," + num3(f.width) + "," + num2(f.dec) + "))";
                break;
            case 'L': e = "iif(" + n + ",'1','0')"; break;
            case 'D': e = "dtoc(" + n + ")"; break;
            default: e = ""; break;
        }
        out.push_back(Value(e));
    }
    return Value::array(std::move(out));
}

namespace detail {

int exportTable(const std::string& definition, const Value& titleArg, const Value& extraCond, const Value& fixedArg,
                gui::XbpWindow* owner, const Value& msgs, const Value& interactiveArg, ExportOutcome* outcome,
                bool silentOverwriteAllowed) {
    ExportOutcome local;
    ExportOutcome& result = outcome ? *outcome : local;
    // Clears what a struct reused by the caller still holds from an earlier run.
    result = {};
    const int64_t startRec = dbe::RECNO();
    struct Back {
        int64_t rec;
        // Runs on every return, after the private variables declared below are gone. The goto is
        // guarded because an exception leaving a destructor would end the program.
        ~Back() { xb::guarded([&] { dbe::DBGOTO(rec); return 0; }, [](const xb::XbError&) { return 0; }); }
    } back{startRec};

    xb::PrivateScope scope;
    // The variables have to exist before the definition is read, because its entries assign them
    // by name. The references are read afterwards and so show what the definition set.
    Value& datensatz = scope.declare("DATENSATZ", Value(std::string()));
    Value& acFelder = scope.declare("acFelder", Value::array());
    Value& buffer = scope.declare("BUFFER", Value(xb::space(kBufSize)));
    scope.declare("BUFsize", Value(kBufSize));
    Value& ixDateiname = scope.declare("ix_Dateiname", Value("QVExport.TXT"));
    Value& ixSeparator = scope.declare("ix_Separator", Value(";"));
    Value& ixTerminator = scope.declare("ix_Terminator", Value(kCRLF));
    Value& ixBedingung = scope.declare("ix_Bedingung", Value(".t."));
    Value& ixKennSatz = scope.declare("ix_KennSatz", Value(std::string()));
    Value& ixKennZeilen = scope.declare("ix_KennZeilen", Value(0));
    scope.declare("ix_Ausnahmen", Value(std::string()));
    scope.declare("ix_ZielProgName", Value(std::string()));

    const std::string title = titleArg.isText() ? titleArg.str() : fileMessage(msgs, 1);
    const bool fixed = truthy(fixedArg);
    const bool interactive = interactiveArg.isLogical() ? interactiveArg.logical() : true;

    // The file name is tested for text because the definition may have assigned another type, and
    // this also runs when the preparation fails on exactly that.
    auto failed = [&](const std::string& message) {
        result.ok = false;
        result.message = message;
        logFileError("Export " + (ixDateiname.isText() ? ixDateiname.str() : std::string()) + ": " + message);
        if (interactive) Fehler(owner, title, message);
    };
    // Throws instead of converting; the calls sit inside the guarded preparation below, which
    // turns the error into a failed export before any file is opened.
    auto textOf = [](const Value& v, const char* name) {
        if (!v.isText()) throw xb::XbError(xb::EG_ARG, std::string(name) + " is no text", "DBFINTXT");
        return v.str();
    };

    std::vector<xb::ExprPtr> fields;
    xb::ExprPtr condition;
    std::string fileName, separator, terminator, header;
    const bool prepared = xb::guarded(
        [&] {
            if (!definition.empty()) {
                // Only the assignments to the ix_ variables matter here, so the returned array is
                // dropped.
                TXTINARR(definition, "[STEUERUNG]", sections::definitionSandbox());
                xb::Array felder = TXTINARR(definition, "[FELDER]", sections::definitionSandbox());
                for (const Value& f : felder) textOf(f, "a field expression");
                acFelder = Value::array(std::move(felder));
            } else {
                // Without a definition the field names become the first line, and a fixed layout
                // runs its columns together without a separator.
                ixKennZeilen = Value(1);
                if (fixed) ixSeparator = Value(std::string());
            }
            separator = textOf(ixSeparator, "ix_Separator");
            // A blank separator selects the fixed-width expressions, since trimmed values could
            // not be told apart without one.
            if (acFelder.arr()->empty()) acFelder = EXFLDDEF(Value(xb::alltrim(separator).empty()));
            std::string cond = textOf(ixBedingung, "ix_Bedingung");
            // The extra condition is joined as plain text and has to bring its own operator: ".t."
            // and ".and. PLZ='1'" give ".t..and. PLZ='1'".
            if (extraCond.isText()) cond += extraCond.str();
            ixBedingung = Value(cond);
            condition = xb::compile(cond, sections::definitionSandbox());
            for (const Value& f : *acFelder.arr()) fields.push_back(compileField(textOf(f, "a field expression")));
            fileName = textOf(ixDateiname, "ix_Dateiname");
            terminator = textOf(ixTerminator, "ix_Terminator");
            header = textOf(ixKennSatz, "ix_KennSatz");
            return true;
        },
        [&](const xb::XbError& e) {
            failed(e.description);
            return false;
        });
    if (!prepared) return 0;
    if (!safeFileName(fileName)) {
        failed(xb::T("Ungültiger Dateiname: ") + fileName);
        return 0;
    }

    // Without a question an existing file is overwritten only where the
    // caller may do so (never from a stored expression).
    const bool overwrite = !interactive && silentOverwriteAllowed;
    const int h = EXDATEI(fileName, nullptr, {}, Value(overwrite), Value(interactive), owner, msgs);
    // EXDATEI shows its own boxes when interactive, so the outcome is filled in directly; failed()
    // would show a second one.
    if (h < 1) {
        result.ok = false;
        result.message = fileMessage(msgs, 18) + fileName;
        return 0;
    }
    // BUFFER starts as 512 blanks. They must go before the first put, or they would be written
    // ahead of the text and the subtraction in put would run below zero.
    buffer = Value(std::string());

    // Lines count as written once all their bytes left the buffer.
    uint64_t appended = 0;
    std::deque<uint64_t> lineEnds;
    int written = 0;
    bool writeOk = true;
    auto put = [&](const std::string& text, bool isRecord) {
        appended += text.size();
        if (isRecord) lineEnds.push_back(appended);
        writeOk = INDATEI(h, text);
        const uint64_t flushed = appended - buffer.str().size();
        while (!lineEnds.empty() && lineEnds.front() <= flushed) {
            lineEnds.pop_front();
            ++written;
        }
        return writeOk;
    };

    // A header text from the definition takes precedence over the field names. Either one ends
    // with CR LF whatever ix_Terminator says, and is not counted as a record.
    if (!header.empty()) {
        put(header + kCRLF, false);
    } else if (ixKennZeilen.isNum() && ixKennZeilen.num() == 1) {
        // Names of a fixed-width layout (also one the definition chose by an
        // empty separator) are joined by blanks.
        const std::string joint = fixed || xb::alltrim(separator).empty() ? std::string(" ") : separator;
        std::string names;
        for (const dbe::FieldSpec& f : dbe::dbStruct()) names += joint + f.name;
        put(names.substr(names.empty() ? 0 : 1) + kCRLF, false);
    }

    std::unique_ptr<Progress> progress = makeProgress(owner);
    progress->start(title, fileName);
    std::string problem;
    int built = 0;
    if (writeOk) {
        problem = xb::guarded(
            [&]() -> std::string {
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
                    // A condition that yields something other than a logical counts as false. The
                    // continue still reaches the DBSKIP in the loop head.
                    if (!truthy(xb::eval(condition))) continue;
                    std::string line = EXSATZ(fields, separator, terminator);
                    datensatz = Value(line);
                    ++built;
                    if (!put(line, true)) return writeFailedText(fileName);
                    // The progress is asked after every 100th exported line, not every 100th
                    // record read. A false answer ends the loop without a problem text, so the
                    // lines built so far are still flushed and counted.
                    if (built % 100 == 0 && !progress->step(std::to_string(built))) break;
                }
                return {};
            },
            [&](const xb::XbError& e) { return xb::T("Datensatz ") + std::to_string(dbe::RECNO()) + ": " + e.description; });
    } else {
        problem = writeFailedText(fileName);
    }
    progress->finish();

    if (writeOk) {
        // The rest of the buffer, then the close.
        const bool closed = INDATEI(h, "");
        if (closed) {
            // The queued lines were waiting for this last flush, so a successful close completes
            // them all.
            written += int(lineEnds.size());
            lineEnds.clear();
        } else if (problem.empty()) {
            problem = writeFailedText(fileName);
        }
    } else {
        // After a failed write the unwritten text is still in BUFFER; the handle is only closed,
        // without trying that text again.
        FCLOSE(h);
    }

    if (!problem.empty()) {
        failed(problem);
    } else if (interactive) {
        OK(title, std::to_string(written) + " " + fileMessage(msgs, 2) + " " + fileName + " " + fileMessage(msgs, 3),
           Value(1), owner);
    }
    return written;
}

}  // namespace detail

int DBFINTXT(const std::string& definition, const Value& title, const Value& extraCond, const Value& fixed,
             gui::XbpWindow* owner, const Value& msgs, const Value& interactive, ExportOutcome* outcome) {
    // The last argument permits overwriting an existing file without a question, which takes
    // effect only when interactive is .F..
    return detail::exportTable(definition, title, extraCond, fixed, owner, msgs, interactive, outcome, true);
}

}  // namespace pyx
