// Definition-driven import of a text file into a work area.
#include "dialogs/txtimport.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "common/progress.h"
#include "common/sections.h"
#include "dialogs/filenames.h"
#include "dialogs/filequestion.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"

namespace pyx {

namespace {

using xb::Array;
using xb::Value;

// Field numbers asked for beyond the end of the line since the import reset
// it (a line too short for its definition).
thread_local long tMissingField = 0;

// A variable that is missing or holds no text gives the default, so FELD also works outside a
// running import.
std::string variableText(const char* name, const std::string& def) {
    Value v;
    if (xb::getVariable(name, v) && v.isText()) return v.str();
    return def;
}

// The fields of a line. A field that begins with a double quote and has its
// closing quote right before a separator (or the end) is taken without the
// quotes, a doubled quote inside it standing for one.
std::vector<std::string> splitFields(const std::string& line, const std::string& sep) {
    std::vector<std::string> out;
    // An empty separator would be found at every position without moving i on, and the loop below
    // would never end.
    if (sep.empty()) {
        out.push_back(line);
        return out;
    }
    size_t i = 0;
    // Example: a;"b;c";d gives a, then b;c from the quoted part, then d. A separator at the very
    // end adds an empty last field, so a; has two fields, and an empty line has one empty field.
    for (;;) {
        if (i < line.size() && line[i] == '"') {
            std::string content;
            size_t j = i + 1;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        content += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                content += line[j++];
            }
            // A quote that is never closed, or one followed by other text, drops the collected
            // content and falls through to the plain search from the same i. So "ab"c;d gives
            // "ab"c with its quotes, then d.
            if (closed) {
                const size_t after = j + 1;
                if (after == line.size()) {
                    out.push_back(content);
                    return out;
                }
                if (line.compare(after, sep.size(), sep) == 0) {
                    out.push_back(content);
                    i = after + sep.size();
                    continue;
                }
            }
            // Not a quoted field after all: taken as it stands.
        }
        const size_t at = line.find(sep, i);
        if (at == std::string::npos) {
            out.push_back(line.substr(i));
            return out;
        }
        out.push_back(line.substr(i, at - i));
        i = at + sep.size();
    }
}

bool truthy(const Value& v) { return v.isLogical() && v.logical(); }

// A number text as a number: sign, digits, one point or comma, digits.
std::optional<double> numberText(const std::string& raw) {
    const std::string s = xb::alltrim(raw);
    // A blank text is the number 0, not an error, so an empty column fills a numeric field with
    // zero.
    if (s.empty()) return 0.0;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') i = 1;
    bool digits = false, point = false;
    std::string clean = s.substr(0, i);
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            clean += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            clean += '.';
        } else {
            return std::nullopt;
        }
    }
    // Catches a sign or a point standing alone, which would otherwise go to val as a number.
    if (!digits) return std::nullopt;
    return xb::val(clean);
}

// The value as the field takes it; nullopt and the reason when it does not suit.
std::optional<Value> fitValue(const Value& v, const dbe::FieldSpec& f, std::string& why) {
    const std::string shown = v.isText() ? "'" + v.str() + "'" : xb::toText(v);
    switch (f.type) {
        case 'C':
        case 'M':
            // Only a text suits a text or memo field. A number is not converted, so the definition
            // has to turn it into text itself.
            if (v.isText()) return Value(v.str());
            why = xb::T("kein Text für ") + f.name + ": " + shown;
            return std::nullopt;
        case 'N': {
            std::optional<double> n;
            if (v.isNum())
                n = v.num();
            else if (v.isText())
                n = numberText(v.str());
            if (!n) {
                why = xb::T("keine Zahl für ") + f.name + ": " + shown;
                return std::nullopt;
            }
            // str answers a number that does not fit with asterisks. With width 5 and 2 decimals
            // 12.5 gives "12.50", while 123.456 would need the six characters of "123.46" and is
            // refused.
            const std::string s = xb::str(*n, f.width, f.dec);
            if (int(s.size()) != f.width || s.find('*') != std::string::npos) {
                why = xb::T("Zahl zu groß für ") + f.name + ": " + shown;
                return std::nullopt;
            }
            return Value::number(*n, f.width, f.dec);
        }
        case 'D':
            if (v.isDate()) return v;
            if (v.isText()) {
                // ctod gives the empty date for a text it cannot read. Blank text is therefore
                // dealt with first, so that an empty result further down can only mean an error.
                if (xb::alltrim(v.str()).empty()) return Value(xb::Date{});
                const xb::Date d = xb::ctod(v.str());
                if (!d.empty()) return Value(d);
            }
            why = xb::T("kein gültiges Datum für ") + f.name + ": " + shown;
            return std::nullopt;
        case 'L':
            if (v.isLogical()) return v;
            if (v.isText()) {
                // Case and outer blanks do not matter, and blank text means false. Other words are
                // refused, and so is a number: the text "1" is true, the numeric value 1 is an
                // error.
                const std::string s = xb::upper(xb::alltrim(v.str()));
                if (s == "1" || s == "T" || s == ".T." || s == "J" || s == "Y") return Value(true);
                if (s.empty() || s == "0" || s == "F" || s == ".F." || s == "N") return Value(false);
            }
            why = xb::T("kein Wahrheitswert für ") + f.name + ": " + shown;
            return std::nullopt;
        default:
            why = xb::T("Feldtyp nicht unterstützt: ") + f.name;
            return std::nullopt;
    }
}

bool fileThere(const std::string& path) {
    struct stat st {};
    // Whatever makes stat fail counts as not there. A directory of that name counts as there,
    // which also keeps its name from being taken for a backup.
    return ::stat(dbe::resolveFile(path).c_str(), &st) == 0;
}

std::string count7(int n) { return xb::alltrim(xb::str(double(n), 7, 0)); }
std::string count10(int n) { return xb::alltrim(xb::str(double(n), 10, 0)); }

std::string shortLine(const std::string& s) { return s.size() > 200 ? s.substr(0, 200) + "..." : s; }

}  // namespace

std::string FELD(long n) {
    const std::string line = variableText("DATENSATZ", "");
    const std::string sep = variableText("ix_Separator", ";");
    // A number below 1 gives an empty text without being noted as a missing field.
    if (n < 1) return {};
    // The line is split anew on each call, so a change to DATENSATZ or ix_Separator takes effect
    // at once.
    const std::vector<std::string> fields = splitFields(line, sep);
    if (size_t(n) > fields.size()) {
        // The empty text alone could not be told from an empty column, so the highest missing
        // number is noted for run() to refuse the line. With three fields, FELD(5) and then
        // FELD(4) leave 5.
        tMissingField = std::max(tMissingField, n);
        return {};
    }
    return fields[size_t(n) - 1];
}

bool HATFELD(const Value& name, const Value& type, const Value& length, const Value& decimals) {
    // Arguments of the wrong type mean no such field instead of raising an error.
    if (!name.isText() || !type.isText() || !length.isNum() || !decimals.isNum()) return false;
    const std::string n = xb::upper(xb::alltrim(name.str()));
    const std::string t = xb::upper(xb::alltrim(type.str()));
    for (const dbe::FieldSpec& f : dbe::dbStruct())
        if (xb::upper(xb::alltrim(f.name)) == n && t == std::string(1, f.type) && f.width == length.num() &&
            f.dec == decimals.num())
            return true;
    return false;
}

bool POSDS(const Value& area, const Value& order, const Value& key) {
    const int previous = dbe::SELECT();
    struct Back {
        int area;
        ~Back() { dbe::DBSELECTAREA(area); }
    } back{previous};
    if (area.isNum())
        dbe::DBSELECTAREA(int(area.num()));
    else if (area.isText())
        dbe::DBSELECTAREA(xb::alltrim(area.str()));
    // The order is set in the area just selected. On leaving, the destructors run in reverse:
    // first the former order comes back in the searched area, then the former area is selected.
    // Swapping the two structs would put the order into the wrong area.
    const int formerOrder = order.isText() ? dbe::ordSetFocus(xb::alltrim(order.str()))
                                           : dbe::ordSetFocus(int(order.num()));
    struct Order {
        int n;
        ~Order() { dbe::ordSetFocus(n); }
    } putBack{formerOrder};
    // An exact search. The searched area stays on the position the seek gave it, as only its order
    // and the selection are put back.
    return dbe::DBSEEK(key, false);
}

std::string importBackupName(const std::string& file, const std::string& id, xb::Date day, int number) {
    // Example: id "IZ", 5 March 2024 and number 7 give "20240305", of which "240305" is used, and
    // "  7" becomes "007", so the name ends in IZ240305.007. Numbers above 999 do not fit the
    // three places.
    const std::string digits = xb::dtos(day);
    std::string n = xb::str(double(number), 3, 0);
    for (char& c : n)
        if (c == ' ') c = '0';
    return PFAD(file) + id + digits.substr(2, 6) + "." + n;
}

namespace {

// Holds the state of one import. The definition, messages and options are references to the
// caller's objects, so a run must not outlive the call that made it.
struct ImportRun {
    const std::string& definition;
    std::string section;
    ImportFind find;
    ImportCheck check;
    std::string title;
    gui::XbpWindow* owner;
    const Value& msgs;
    const ImportOptions& options;
    ImportCounts counts;
    std::string skippedText;

    // Only counts and logs the line; the import goes on, and the caller has to leave the line
    // itself. The line number includes the header lines.
    void faulty(long lineNo, const std::string& file, const std::string& reason, const std::string& line) {
        ++counts.faulty;
        DBG2FILE("F1: Import DS:" + xb::str(double(lineNo), 10, 0));
        logFileError("Import " + file + xb::T(", Zeile ") + std::to_string(lineNo) + ": " + reason + " [" +
                     shortLine(line) + "]");
    }

    int run();
};

// Returns the number of faulty lines. An import that ends before reading also returns 0, so 0
// alone does not show that anything was read.
int ImportRun::run() {
    xb::PrivateScope scope;
    Value& ixDateiname = scope.declare("ix_Dateiname", Value("IMPORT.TXT"));
    scope.declare("ix_Separator", Value(";"));
    Value& ixCrlf = scope.declare("ix_CRLF", Value(kCRLF));
    Value& ixBedingung = scope.declare("ix_Bedingung", Value(".t."));
    Value& ixBedInfo = scope.declare("ix_BedInfo", Value("Alles wird importiert"));
    Value& ixKennZeilen = scope.declare("ix_KennZeilen", Value(0));
    Value& ixModus = scope.declare("ix_Modus", Value(2));
    Value& ixBackupID = scope.declare("ix_BackupID", Value("IZ"));
    Value& ixAutoInkr = scope.declare("ix_AutoInkr", Value(false));
    scope.declare("ix_Format", Value("TXT"));
    scope.declare("ix_KennSatz", Value(std::string()));
    scope.declare("ix_ZielProgName", Value(std::string()));
    for (int i = 0; i <= 9; ++i) scope.declare("ix_Usr" + std::to_string(i));
    Value& datensatz = scope.declare("DATENSATZ", Value(std::string()));
    scope.declare("CRLF", Value(kCRLF));
    Value& aDbS = scope.declare("aDbS", Value::array());
    Value& ixFeld = scope.declare("ix_Feld", Value(std::string()));
    // Set before the definition is read, so that its entries can still override these values. A
    // name that is no private variable is passed over.
    for (const auto& [name, value] : options.controlDefaults)
        if (Value* v = xb::findPrivate(name)) *v = value;

    const bool withArray = msgs.isArray() && msgs.arr() && !msgs.arr()->empty() && !(*msgs.arr())[0].empty();
    // The texts carry no blanks of their own; the messages set them.
    auto word = [&](int n) { return xb::alltrim(fileMessage(msgs, n)); };
    auto report = [&](const std::string& message) {
        logFileError("Import: " + message);
        OK(title, message, Value(0), owner);
    };

    if (definition.empty()) {
        FileQuestion q;
        q.title = title;
        const std::string id = xb::alltrim(options.definitionId);
        q.text = word(5) + (id.empty() ? "" : " " + id) + " " + word(6);
        q.buttons = {xb::padc("OK", 12)};
        q.tone = 9;
        q.owner = owner;
        askFileQuestion(q);
        return 0;
    }

    // The target fields, their expression variables, the section.
    const dbe::Structure structure = dbe::dbStruct();
    // Each field gets an empty variable, for example ixNAME for NAME, which the definition may
    // fill with an expression text.
    for (const dbe::FieldSpec& f : structure) scope.declare("ix" + f.name);
    std::vector<dbe::FieldSpec> targets;
    std::vector<xb::ExprPtr> exprs;
    std::vector<std::string> exprTexts;
    xb::ExprPtr condition;
    const bool prepared = xb::guarded(
        [&] {
            TXTINARR(definition, section, sections::definitionSandbox());
            Array rows;
            for (const dbe::FieldSpec& f : structure) {
                const Value* v = xb::findPrivate("ix" + f.name);
                // A field the definition left alone is no target, and its content in the table
                // stays untouched.
                if (!v || !v->isText()) continue;
                const bool isProtected =
                    std::any_of(options.protectedFields.begin(), options.protectedFields.end(),
                                [&](const std::string& p) { return xb::upper(xb::alltrim(p)) == xb::upper(f.name); });
                // A protected field is left out without a message, even if the definition assigns
                // it.
                if (isProtected) continue;
                targets.push_back(f);
                exprTexts.push_back(v->str());
                exprs.push_back(xb::compile(v->str(), sections::definitionSandbox()));
                // targets, exprTexts, exprs and rows grow together and share one index. The second
                // element starts as the field type and is replaced by the fitted value for each
                // line.
                rows.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.width), Value(f.dec)}));
            }
            aDbS = Value::array(std::move(rows));
            // These four are read with str() further down, outside this guard, so another type has
            // to be stopped here.
            if (!ixBedingung.isText() || !ixDateiname.isText() || !ixCrlf.isText() || !ixBackupID.isText())
                throw xb::XbError(xb::EG_ARG, "a control variable of the definition is no text", "TXTINDBF");
            condition = xb::compile(ixBedingung.str(), sections::definitionSandbox());
            return true;
        },
        [&](const xb::XbError& e) {
            report(xb::T("Die Importdefinition ist fehlerhaft: ") + e.description);
            return false;
        });
    if (!prepared) return 0;

    const std::string fileName = ixDateiname.str();
    if (!safeFileName(fileName)) {
        report(xb::T("Ungültiger Dateiname: ") + fileName);
        return 0;
    }
    const std::string original = dbe::resolveFile(fileName);
    if (!fileThere(fileName)) {
        OK(title, word(11) + " " + xb::alltrim(fileName) + " " + word(6), Value(0), owner);
        return 0;
    }

    // The file moves to its backup name before it is read.
    const int modus = ixModus.isNum() ? int(ixModus.num()) : 2;
    std::string toRead = original;
    bool moved = false;
    if (modus > 0) {
        const std::string id = ixBackupID.str();
        // The identifier comes from the definition and becomes part of a file name, so it is
        // checked before a name is built from it.
        if (!safeNamePart(id)) {
            report(xb::T("Ungültige Sicherungskennung: ") + id);
            return 0;
        }
        std::string backup;
        // Takes the first free number of the day: with .001 and .002 present it is .003. A name
        // may appear between the test and the rename; renameNoReplace then fails with EEXIST and
        // the next number is tried, while another error ends the search.
        for (int n = 1; n <= 999 && !moved; ++n) {
            backup = importBackupName(original, id, xb::today(), n);
            if (fileThere(backup)) continue;
            if (xb::renameNoReplace(original, backup))
                moved = true;
            else if (errno != EEXIST)
                break;
        }
        if (!moved) {
            report(xb::T("Die Datei kann nicht gesichert werden: ") + fileName);
            return 0;
        }
        toRead = backup;
    }

    // OIDATEI reports its own error here, so the failure branch shows nothing further.
    const int h = OIDATEI(toRead, {}, Value(true), aXFileMsg);
    if (h < 1) {
        // Not read: it gets its own name back, unless a new file took it meanwhile.
        if (moved) xb::renameNoReplace(toRead, original);
        return 0;
    }

    std::unique_ptr<Progress> progress = makeProgress(owner);
    const std::string busy = withArray ? fileMessage(msgs, 1) + toRead + " " + fileMessage(msgs, 22) + "..."
                                       : "Import " + toRead + " ...";
    progress->start(title, busy);

    const bool autoInkr = truthy(ixAutoInkr);
    const long headerLines = ixKennZeilen.isNum() ? long(ixKennZeilen.num()) : 0;
    const std::string terminator = ixCrlf.str();
    if (autoInkr) dbe::DBGOTOP();
    long lineNo = 0;
    std::string line;
    bool more = true;
    // more stays true when the loop is left by a cancel, which is how the check after the loop
    // knows whether line holds a remainder from the end of the file.
    while ((more = LISATZ(h, line, terminator))) {
        // Stands before the header and condition checks, so lines that are not imported move the
        // record pointer as well.
        if (autoInkr) dbe::DBSKIP(1);
        ++lineNo;
        if (!progress->step(std::to_string(lineNo))) {
            counts.cancelled = true;
            break;
        }
        // Header lines do not count as skipped and so do not keep the backup from being dropped.
        if (lineNo <= headerLines) continue;
        // Has to be set before the condition is evaluated, since FELD takes its line from
        // DATENSATZ.
        datensatz = Value(line);
        std::string problem;
        const bool wanted = xb::guarded([&] { return truthy(xb::eval(condition)); },
                                        [&](const xb::XbError& e) {
                                            problem = e.description;
                                            return false;
                                        });
        if (!problem.empty()) {
            faulty(lineNo, fileName, problem, line);
            continue;
        }
        // Unwanted lines are collected for the closing message. Any skipped line, even a blank
        // one, makes mode 1 keep its backup.
        if (!wanted || xb::alltrim(line).empty()) {
            ++counts.skipped;
            skippedText += line + kCRLF;
            continue;
        }

        // The values of the line, each fitted to its field before the table is touched.
        Array& rows = *aDbS.arr();
        // The condition may have called FELD too. Only fields missing for the target expressions
        // count against the line.
        tMissingField = 0;
        for (size_t i = 0; i < targets.size() && problem.empty(); ++i) {
            ixFeld = Value(exprTexts[i]);
            const Value v = xb::guarded([&] { return xb::eval(exprs[i]); },
                                        [&](const xb::XbError& e) {
                                            problem = targets[i].name + ": " + e.description;
                                            return Value();
                                        });
            if (!problem.empty()) break;
            std::optional<Value> fitted = fitValue(v, targets[i], problem);
            // Goes into the array behind aDbS, through which the callbacks receive the values of
            // the line.
            if (fitted) (*rows[i].arr())[1] = *fitted;
        }
        if (problem.empty() && tMissingField > 0)
            problem = xb::T("zu wenige Felder, Feld ") + std::to_string(tMissingField) + xb::T(" fehlt");
        if (!problem.empty()) {
            faulty(lineNo, fileName, problem, line);
            continue;
        }

        bool exists = false;
        // Takes precedence over find. A negative answer or an error refuses the line, 0 adds a
        // record, and a positive number changes the current one. With neither callback every line
        // is added.
        if (options.findOrRefuse) {
            std::string reason;
            const int answer = xb::guarded([&] { return options.findOrRefuse(aDbS, reason); },
                                           [&](const xb::XbError& e) {
                                               problem = e.description;
                                               return -1;
                                           });
            if (answer < 0) {
                faulty(lineNo, fileName, problem.empty() ? reason : problem, line);
                continue;
            }
            exists = answer > 0;
        } else if (find) {
            // When this answers true, the table has to stand on the matching record, because the
            // lock and the field writes below act on the current one.
            exists = xb::guarded([&] { return find(aDbS); },
                                 [&](const xb::XbError& e) {
                                     problem = e.description;
                                     return false;
                                 });
            if (!problem.empty()) {
                faulty(lineNo, fileName, problem, line);
                continue;
            }
        }
        // LOCKED is asked only when the first attempt fails, and a true answer from it counts as
        // success. Without a lock or a new record nothing is written and the line is faulty.
        const bool held = exists ? (REC_LOCK(5) || LOCKED("R")) : (ADD_REC(10) || LOCKED("A"));
        if (!held) {
            faulty(lineNo, fileName,
                   exists ? xb::T("Datensatz gesperrt, nicht geändert") : xb::T("kein Datensatz angefügt"), line);
            continue;
        }
        exists ? ++counts.changed : ++counts.added;

        // An existing record keeps what it held unless the whole line goes in.
        std::vector<Value> before;
        // Copies the whole record, not only the targets, so that changes made by the check
        // callback in this record can be undone as well.
        if (exists) before = dbe::workspace().area().record();
        bool accepted = xb::guarded(
            [&] {
                for (size_t i = 0; i < targets.size(); ++i) {
                    if (exists && std::any_of(options.newOnlyFields.begin(), options.newOnlyFields.end(),
                                              [&](const std::string& p) {
                                                  return xb::upper(xb::alltrim(p)) == xb::upper(targets[i].name);
                                              }))
                        continue;
                    // New-only fields are passed over above for an existing record; in a new one
                    // every target is written.
                    dbe::fieldPut(targets[i].name, (*rows[i].arr())[1]);
                }
                return true;
            },
            [&](const xb::XbError& e) {
                problem = e.description;
                return false;
            });
        if (accepted && check) {
            // Runs after the fields are written, so the callback can judge the record as it would
            // stand. Its second argument is true for a new record.
            accepted = xb::guarded([&] { return check(aDbS, !exists); },
                                   [&](const xb::XbError& e) {
                                       problem = e.description;
                                       return false;
                                   });
            if (!accepted && problem.empty()) problem = xb::T("von der Prüfung abgewiesen");
        }
        if (!accepted) {
            xb::guarded(
                [&] {
                    // Takes back a half-written line: an existing record gets its old values by
                    // position, counted from 1, and a new one is marked as deleted. If this fails
                    // too, its reason is added to the first one.
                    if (exists) {
                        dbe::WorkArea& a = dbe::workspace().area();
                        for (size_t i = 0; i < before.size(); ++i) a.put(int(i + 1), before[i]);
                    } else {
                        dbe::DBDELETE();
                    }
                    return 0;
                },
                [&](const xb::XbError& e) {
                    problem += "; " + e.description;
                    return 0;
                });
            faulty(lineNo, fileName, problem, line);
        }
        // Reached by accepted and taken-back lines alike; lines refused before the lock have
        // already gone on to the next one.
        DBCU();
    }
    // Text after the last terminator is no line; it is not lost unseen.
    if (!more && !counts.cancelled && !xb::alltrim(line).empty()) {
        // Counting the remainder as skipped also keeps the backup in mode 1, so the text can still
        // be found there.
        ++counts.skipped;
        skippedText += line + xb::T(" (ohne Zeilenende)") + kCRLF;
        logFileError("Import " + fileName + xb::T(": letzte Zeile ohne Zeilenende nicht eingelesen [") +
                     shortLine(line) + "]");
    }
    FCLOSE(h);
    progress->finish();

    // Only a run that took every line may drop its backup.
    if (moved && modus == 1 && counts.faulty == 0 && counts.skipped == 0 && !counts.cancelled)
        ::unlink(toRead.c_str());

    std::string summary = " " + word(7) + ":" + count7(counts.added) + "  " + word(8) + ":" + count7(counts.changed);
    // Without faults text 9 stands before text 10; with two faulty lines it is "2:" instead.
    summary += counts.faulty == 0 ? "  " + word(9) : "  " + count7(counts.faulty) + ":";
    summary += " " + word(10);
    if (counts.skipped > 0)
        summary += std::string(kCRLF) + word(10) + ": " + count10(counts.skipped) + " (" +
                   (ixBedInfo.isText() ? ixBedInfo.str() : std::string()) + ")" + kCRLF + skippedText;
    datensatz = Value(summary);
    OK(title, summary, Value(1), owner);
    return counts.faulty;
}

}  // namespace

int TXTINDBF(const std::string& definition, const Value& section, ImportFind find, ImportCheck check,
             const Value& title, gui::XbpWindow* owner, const Value& msgs, const ImportOptions& options) {
    ImportRun run{definition,
                  section.isText() ? section.str() : std::string("[IMPORT]"),
                  std::move(find),
                  std::move(check),
                  title.isText() ? title.str() : fileMessage(msgs, 4),
                  owner,
                  msgs,
                  options,
                  {},
                  {}};
    // run() finishes before the counts are copied, so the caller gets them after an early return
    // as well, then all zero.
    const int result = run.run();
    if (options.counts) *options.counts = run.counts;
    return result;
}

}  // namespace pyx
