// The terminal clock-record import and the unattended start with "/IZ".
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "admin/terminalimport.h"
#include "admin/izbackups.h"
#include "admin/izbook.h"
#include "admin/izstages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "app/entries.h"
#include "common/sections.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/workstation.h"
#include "ui/busy.h"
#include "users/lookups.h"
#include "users/selection.h"

namespace pyx::admin {

using xb::Value;
using iz::kDefDatum, iz::kDefStartZ, iz::kDefSatzArt, iz::kDefUserID, iz::kEmpty;

namespace {

std::mutex gHookMu;
std::function<bool(int, int)> gStepHook;
std::function<void(const std::string&)> gLookupHook;

std::string num8(double n) { return xb::alltrim(xb::str(n, 8, 0)); }

struct Run {
    bool unattended;
    gui::XbpWindow* owner;
    int udArea = 0;
    TerminalImportCounts c;

    bool stepOn(InArb* arb, int row, int total) {
        std::function<bool(int, int)> hook;
        {
            std::lock_guard lock(gHookMu);
            hook = gStepHook;
        }
        if (hook && !hook(row, total)) return false;
        if (arb) return arb->zeige({}, {}, Value(total > 0 ? double(row) / total : 1.0)) >= 1;
        return true;
    }
    void writeLTE(xb::Date day) {
        dbe::DBSELECTAREA(udArea);
        if (dbe::Eof() || !REC_LOCK(5)) return;
        dbe::fieldPut("LTE", Value(day));
        DBCU();
    }
};

void lookingUp(const std::string& id) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(gHookMu);
        hook = gLookupHook;
    }
    if (hook) hook(id);
}


// Bookings without a user (an append whose run ended before its fields were
// written) are no bookings; one still locked is being written elsewhere.
void removeBlankBookings() {
    const int order = dbe::ordSetFocus(0);
    std::vector<int64_t> blank;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (!dbe::Deleted() && xb::alltrim(dbe::fieldGet("A").str()).empty()) blank.push_back(dbe::RECNO());
    for (int64_t r : blank) {
        dbe::DBGOTO(r);
        if (!dbe::DBRLOCK(r)) continue;
        dbe::DBDELETE();
        DBCU();
    }
    dbe::ordSetFocus(order);
}

// The report of an unattended run: into the error log, or where that cannot
// be written (a full disk) onto standard error.
void toStandardError(const std::string& text) {
    std::string out;
    for (char ch : xb::cp850ToUtf8(text))
        if (ch != '\r') out += ch;
    std::fprintf(stderr, "%s\n", out.c_str());
    std::fflush(stderr);
}

void logOrSay(const std::string& text) {
    if (LOG2DBF(Value(text), Value(2), Value(c_AppID)) > 0) return;
    toStandardError(text);
}

// A run a damaged or unreadable file ended: the operator who reads the
// scheduler's output learns which file to repair, as the log says.
void logAndSay(const std::string& text) {
    (void)LOG2DBF(Value(text), Value(2), Value(c_AppID));
    toStandardError(text);
}

// The cause of an engine error with the file it names.
std::string causeOf(const xb::XbError& e) {
    std::string text = e.description;
    if (!e.operation.empty() && text.find(e.operation) == std::string::npos) text = e.operation + ": " + text;
    if (!e.filename.empty() && text.find(e.filename) == std::string::npos) text += ": " + e.filename;
    return text;
}

// What an engine error that ended the run asks of the operator: room on a
// full disk, a repair of a damaged file, or only a later run.
int statusOf(const xb::XbError& e) { return records::exitStatusOfEngineFailure(e.genCode, e.osCode); }

}  // namespace

void setTerminalImportStepHook(std::function<bool(int, int)> hook) {
    std::lock_guard lock(gHookMu);
    gStepHook = std::move(hook);
}

void setTerminalImportLookupHook(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(gHookMu);
    gLookupHook = std::move(hook);
}

int ZBuImport(const std::string& cDefFile, gui::XbpWindow* oParent, TerminalImportCounts* counts) {
    Run run{oParent == nullptr, oParent};
    TerminalImportCounts& c = run.c;
    const std::string title = llr("Z3RT01");
    const int previous = dbe::SELECT();
    run.udArea = dbe::SELECT("UD");
    const int zeArea = dbe::SELECT("ZE");
    auto finish = [&](int result) {
        if (counts) *counts = c;
        dbe::DBSELECTAREA(previous);
        return result;
    };
    auto say = [&](const std::string& why) {
        c.report = why;
        if (run.unattended)
            logOrSay(title + " : " + why);
        else
            Fehler(oParent, title, why);
    };
    auto fail = [&](const std::string& why, int status = records::kExitFailed) {
        // A file or table that is there but cannot be used is a fault, said
        // where somebody sees it.
        c.fileOpenFailed = true;
        c.writeFaults = std::max(c.writeFaults, 1);
        c.status = status;
        say(why);
        return finish(c.writeFaults);
    };
    if (run.udArea == 0 || zeArea == 0) return fail(llr("IC_USEERROR") + (run.udArea == 0 ? "UD" : "ZE"));

    xb::PrivateScope scope;
    Value& ixDateiname = scope.declare("ix_Dateiname", Value("MELDUNG.BDE"));
    scope.declare("ix_Format", Value("TXT"));
    scope.declare("ix_Separator", Value(std::string()));
    Value& ixBedingung = scope.declare("ix_Bedingung", Value(".t."));
    scope.declare("ix_Kennsatz", Value(std::string()));
    Value& ixKennZeilen = scope.declare("ix_KennZeilen", Value(0));
    Value& ixModus = scope.declare("ix_Modus", Value(2));
    Value& ixUserIDTyp = scope.declare("ix_UserIDTyp", Value(4));
    scope.declare("ix_BetreffIDTyp", Value(0));
    Value& ixSatzArt = scope.declare("ix_SatzArt", Value(2));
    Value& ixSAKommt = scope.declare("ix_SA_Kommt", Value("B"));
    Value& ixSAGeht = scope.declare("ix_SA_Geht", Value("A"));
    Value& ixSAFehlt = scope.declare("ix_SA_Fehlt", Value("C"));
    Value& ixSADienst = scope.declare("ix_SA_Dienst", Value("D"));
    Value& ixSAKBetrNr = scope.declare("ix_SAK_BetrNr", Value(10));
    Value& ixSAFBetrNr = scope.declare("ix_SAF_BetrNr", Value(13));
    Value& ixSADBetrNr = scope.declare("ix_SAD_BetrNr", Value(14));
    Value& vDatum = scope.declare("ixDatum", Value(kDefDatum));
    Value& vStartZ = scope.declare("ixStartZ", Value(kDefStartZ));
    Value& vSatzArt = scope.declare("ixSatzArt", Value(kDefSatzArt));
    Value& vEndZ = scope.declare("ixEndZ", Value(kEmpty));
    Value& vUserID = scope.declare("ixUserID", Value(kDefUserID));
    Value& vBetreffID = scope.declare("ixBetreffID", Value(kEmpty));
    scope.declare("CRLF", Value(std::string("\r\n")));
    Value& datensatz = scope.declare("Datensatz", Value(std::string()));

    std::string definition;
    app::IN_READ(cDefFile, definition);
    iz::LineRules rules;
    iz::FieldExpr &eDatum = rules.date, &eStart = rules.start, &eKind = rules.kind, &eEnd = rules.end,
                  &eUser = rules.user, &eSubject = rules.subject;
    xb::ExprPtr& condition = rules.condition;
    std::string problem, setting;
    bool& skipAll = rules.skipAll;
    const bool prepared = xb::guarded(
        [&] {
            if (!xb::alltrim(definition).empty()) {
                TXTINARR(definition, "[STEUERUNG]", sections::definitionSandbox());
                TXTINARR(definition, "[FELDER]", sections::definitionSandbox());
            }
            eDatum.prepare(vDatum, kDefDatum);
            eStart.prepare(vStartZ, kDefStartZ);
            eKind.prepare(vSatzArt, kDefSatzArt);
            eEnd.prepare(vEndZ, kEmpty);
            eUser.prepare(vUserID, kDefUserID);
            eSubject.prepare(vBetreffID, kEmpty);
            setting = "ix_Bedingung";
            if (ixBedingung.isText()) {
                const std::string cond = xb::alltrim(ixBedingung.str());
                if (xb::upper(cond) != ".T.") condition = xb::compile(cond, sections::definitionSandbox());
            } else if (ixBedingung.isLogical()) {
                skipAll = !ixBedingung.logical();
            } else {
                throw xb::XbError(xb::EG_ARG, llr("Z3RT16"), "ix_Bedingung");
            }
            if (condition) {
                // Tried on an empty line: a condition that yields no logical
                // would skip every line and book nothing without a word.
                Value v;
                const bool evaluated = xb::guarded(
                    [&] {
                        v = xb::eval(condition);
                        return true;
                    },
                    [](const xb::XbError&) { return false; });
                if (evaluated && !v.isLogical())
                    throw xb::XbError(xb::EG_ARG, llr("Z3RT17") + ": " + ixBedingung.str());
            }
            setting = "ix_Modus";
            if (!ixModus.isNum() || ixModus.num() != std::floor(ixModus.num()) || ixModus.num() > 2)
                throw xb::XbError(xb::EG_ARG, llr("Z3RT18") + ": " +
                                                  (ixModus.isNum() ? xb::alltrim(xb::str(ixModus.num(), 12, 2))
                                                                   : std::string("?")) +
                                                  " (" + llr("Z3RT19") + ")");
            setting = "ix_Dateiname";
            if (!ixDateiname.isText()) throw xb::XbError(xb::EG_ARG, llr("Z3RT20"), "ix_Dateiname");
            return true;
        },
        [&](const xb::XbError& e) {
            problem = e.description;
            return false;
        });
    // A definition the run cannot follow books nothing: said, naming the
    // definition and its setting.
    if (!prepared) return fail(cDefFile + ": " + (setting.empty() ? problem : setting + ": " + problem));

    const std::string fileName = xb::alltrim(ixDateiname.str());
    const long headerLines = ixKennZeilen.isNum() ? long(ixKennZeilen.num()) : 0;
    const int modus = ixModus.isNum() ? int(ixModus.num()) : 2;
    const int satzArt = ixSatzArt.isNum() ? int(ixSatzArt.num()) : 2;
    const int userType = ixUserIDTyp.isNum() ? int(ixUserIDTyp.num()) : 4;
    auto text = [](const Value& v) { return v.isText() ? v.str() : std::string(); };
    auto number = [](const Value& v, double def) { return v.isNum() ? v.num() : def; };
    const std::string kindCome = text(ixSAKommt), kindGo = text(ixSAGeht), kindAbsent = text(ixSAFehlt),
                      kindDuty = text(ixSADienst);
    const double subjCome = number(ixSAKBetrNr, 10), subjAbsent = number(ixSAFBetrNr, 13),
                 subjDuty = number(ixSADBetrNr, 14);

    rules.headerLines = headerLines;
    rules.satzArt = satzArt;
    rules.kindCome = kindCome;
    rules.kindAbsent = kindAbsent;
    rules.kindDuty = kindDuty;
    rules.subjCome = subjCome;
    rules.subjAbsent = subjAbsent;
    rules.subjDuty = subjDuty;
    rules.fieldsArea = run.udArea;

    if (!safeFileName(fileName)) return fail(llr("Z3RT21") + ": " + fileName);
    const std::string original = dbe::resolveFile(fileName);
    // One import at a time on a data directory: a second one would book a
    // newer file while the first still books the older one. The lock lies
    // beside the terminal file and its backups, which is the data directory
    // on files and a local directory in server mode.
    const std::string inputDir = std::filesystem::path(original).parent_path().string();
    const iz::ImportLock lock(inputDir.empty() ? std::string() : inputDir + "/");
    if (lock.state() == iz::ImportLock::State::Refused)
        return fail(llr("Z3RT22") + ": " + lock.file() + " (" +
                    lock.cause() + ")");
    auto busy = [&] {
        c.status = records::kExitBusy;
        say(llr("Z3RT23") + ": " + fileName);
        return finish(0);
    };
    if (lock.state() == iz::ImportLock::State::Busy) return busy();
    // Backups whose run did not end (killed, a full disk, a cancel, a
    // locked employee): read again before the new file, so their lines are
    // not lost and are booked in the order they came.
    iz::HeldMarkers held;
    iz::Unfinished unfinished;
    if (modus > 0) unfinished = iz::unfinishedBackups(original, held);
    if (unfinished.busy) return busy();
    if (!unfinished.refused.empty())
        return fail(llr("Z3RT24") + ": " + unfinished.refused);
    const std::vector<std::string>& pending = unfinished.backups;
    const bool inputThere = ::access(original.c_str(), F_OK) == 0;
    if (!inputThere && pending.empty()) {
        if (!run.unattended) INFO(oParent, title, llr("IC_FILNFOUND") + ": " + fileName);
        return finish(0);
    }
    // Only a file with an end is read: a FIFO would block the run, a device
    // such as /dev/zero would never end it.
    std::vector<std::string> refused;
    bool readInput = inputThere;
    if (inputThere && !iz::regularFile(original)) {
        refused.push_back(llr("Z3RT14") + ": " + fileName);
        readInput = false;
        if (pending.empty()) return fail(refused.front());
    }

    int iz = 0;
    {
        OpenArgs a;
        a.cPath = c_TmpP;
        a.nArea = &iz;
        a.lExclusive = true;
        a.lRecreate = true;
        a.cDriver = "DBFNTX";
        int r = TOR_NOTOPEN;
        xb::guarded(
            [&] {
                r = IZ_USE(true, a);
                return true;
            },
            [](const xb::XbError&) { return false; });
        if (r < 1) return fail(llr("IC_USEERROR") + "IZ");
    }
    auto closeStaging = [&] {
        xb::guarded(
            [&] {
                OpenArgs cz;
                cz.nArea = iz;
                IZ_USE(false, cz);
                return true;
            },
            [](const xb::XbError&) { return false; });
    };

    // The file moves to a backup name first; a terminal may start a new one
    // at once. The backup's marker is made before the move, so a run that
    // ends anywhere after it leaves a backup the next run takes up.
    std::string toRead = original;
    bool moved = false;
    if (readInput && modus > 0) {
        const iz::Moved m = iz::moveToBackup(original, xb::clock().today(), held);
        moved = !m.backup.empty();
        if (moved) toRead = m.backup;
        if (!moved) {
            const std::string why = llr("Z3RT25") + ": " + m.cause;
            if (pending.empty()) {
                closeStaging();
                return fail(why);
            }
            refused.push_back(why);
            readInput = false;
        }
    }
    std::vector<std::string> files = pending;
    if (readInput) files.push_back(toRead);

    std::unique_ptr<InArb> arb;
    std::vector<std::string> read;  // the files staged, for the report and the end
    std::string broke;              // an engine error that ended the run
    int brokeStatus = 0;            // and the status it gives
    std::vector<std::string> unreadSaid;
    int total = 0, rowCount = 0;
    bool cancelled = false;

    // The id of an empty line stands for no employee: it is never looked up.
    std::string rememberedId;
    if (!eUser.isDefault)
        xb::guarded(
            [&] {
                if (const Value v = eUser.eval(); v.isText()) rememberedId = v.str();
                return true;
            },
            [](const xb::XbError&) { return false; });
    iz::Employee remembered;
    // One lookup per run of lines with the same id, found or not.
    auto employee = [&](const std::string& id) {
        if (id == rememberedId) return remembered;
        dbe::DBSELECTAREA(run.udArea);
        lookingUp(id);
        const bool found = xb::guarded([&] { return users::UsrSuchM(userType, Value(id), true); },
                                       [](const xb::XbError&) { return false; });
        remembered = found ? iz::Employee{int(dbe::fieldGet("B").num()), dbe::fieldGet("NR").num()} : iz::Employee{};
        rememberedId = id;
        return remembered;
    };

    // ---- Staging -------------------------------------------------------------------------------
    // Returns what followed the file's last CR LF: not read, kept.
    auto stage = [&](int h) {
        long lineNo = 0;
        std::string line;
        std::function<bool()> retried;
        if (!run.unattended) retried = [] { return LOCKED("A"); };
        while (LISATZ(h, line)) {
            iz::StagedLine row;
            switch (iz::readLine(rules, datensatz, ++lineNo, line, employee, row)) {
                case iz::LineVerdict::Skipped: continue;
                case iz::LineVerdict::Fault: ++c.writeFaults; continue;
                case iz::LineVerdict::OutsidePeriod: ++c.outsidePeriod; continue;
                case iz::LineVerdict::UserNotFound: ++c.userNotFound; continue;
                case iz::LineVerdict::Staged: break;
            }
            dbe::DBSELECTAREA(iz);
            if (!iz::stageLine(row, line, retried)) ++c.writeFaults;
        }
        return line;
    };

    // ---- Booking -------------------------------------------------------------------------------
    const iz::BookRules bookRules{.satzArt = satzArt, .kindCome = kindCome, .kindGo = kindGo,
                                  .subjCome = subjCome, .unattended = run.unattended};
    const iz::BookTables bookTables{.users = run.udArea, .bookings = zeArea};

    // The files staged, each with the last staging row it gave; rows kept
    // for the next run keep their file's marker.
    std::vector<int64_t> lastRowOf;
    std::vector<bool> keepFile;
    std::set<int> heldEmployees;
    auto keepRowOf = [&](int64_t izRec) {
        for (size_t i = 0; i < lastRowOf.size(); ++i)
            if (izRec <= lastRowOf[i]) {
                keepFile[i] = true;
                return;
            }
    };

    // ---- Processing ----------------------------------------------------------------------------
    auto process = [&] {
        dbe::DBSELECTAREA(iz);
        DBCU();
        total = int(dbe::LASTREC());
        int currentUser = 0;
        xb::Date lastDay;
        dbe::DBGOTOP();
        while (!dbe::Eof()) {
            const int b = int(dbe::fieldGet("B").num());
            const xb::Date day = dbe::fieldGet("Datum").date();
            const std::string time = dbe::fieldGet("Start").str();
            const std::string rowEnd = dbe::fieldGet("Ende").str();
            const double nr = dbe::fieldGet("Nr").num();
            const int64_t izRec = dbe::RECNO();
            if (b != currentUser) {
                if (currentUser > 0 && !lastDay.empty()) run.writeLTE(lastDay);
                users::USELNR(run.udArea, b);
                currentUser = b;
                lastDay = {};
            }
            // Another workstation holding the employee keeps the row, and his later rows.
            const iz::StagedLine row{b, day, time, rowEnd, nr};
            if (iz::bookRow(bookRules, row, bookTables, heldEmployees, c) == iz::RowResult::Kept) {
                keepRowOf(izRec);
            } else {
                lastDay = day;
            }
            ++rowCount;
            if (!run.stepOn(arb.get(), rowCount, total)) {
                c.writeFaults += total - rowCount;
                cancelled = true;
                break;
            }
            dbe::DBSELECTAREA(iz);
            dbe::DBGOTO(izRec);
            dbe::DBSKIP();
        }
        if (currentUser > 0 && !lastDay.empty()) run.writeLTE(lastDay);
    };

    // A write that fails (a full disk, a file-size limit) or a table the
    // engine cannot read ends the run here, with its report; the backups
    // keep their markers, so the next run books what is left.
    xb::guarded(
        [&] {
            for (const std::string& f : files) {
                const bool isNew = readInput && &f == &files.back();
                if (!iz::regularFile(f)) {
                    refused.push_back(llr("Z3RT14") + ": " + f);
                    continue;
                }
                const int h = OIDATEI(f, {}, Value(false), aXFileMsg);
                if (h < 1) {
                    if (isNew && moved && xb::renameNoReplace(f, original)) ::unlink(iz::runMarker(f).c_str());
                    refused.push_back(llr("Z3RT26") + ": " + f);
                    continue;
                }
                if (!arb && !run.unattended) {
                    arb = std::make_unique<InArb>(nullptr, oParent);
                    arb->create();
                    arb->start(title, llr("Z3RT02") + " " + f + " " + llr("Z3RT03") + "...");
                }
                read.push_back(f);
                const std::string unread = stage(h);
                FCLOSE(h);
                dbe::DBSELECTAREA(iz);
                lastRowOf.push_back(dbe::LASTREC());
                // Text after the last CR LF is no line (yet): a terminal may
                // still be writing it, or wrote LF alone. Kept and said.
                keepFile.push_back(!unread.empty());
                if (!unread.empty()) {
                    c.unread.push_back(f);
                    unreadSaid.push_back(
                        llr("Z3RT27") + ": " +
                        f + " (" + std::to_string(unread.size()) + " " + llr("Z3RT28") +
                        (unread.find('\n') != std::string::npos ? ", " + llr("Z3RT29") : std::string()) + ")");
                }
            }
            if (arb) arb->zeige(title, llr("Z3RT04") + "...", Value(0.0));
            if (!pending.empty()) {
                dbe::DBSELECTAREA(zeArea);
                // A write cut short (a kill, a full disk) can leave an index
                // file that looks sound but misses keys: the lines already
                // booked would not be found and SUOFFZE would miss open
                // bookings. The server keeps its own indexes.
                if (!c_oSession) {
                    const int order = dbe::ordSetFocus();
                    bool sound = true;
                    for (int i = 1; i <= dbe::ORDCOUNT() && sound; ++i) sound = dbe::ordCheck(i).ok;
                    if (!sound) dbe::DBREINDEX();
                    dbe::ordSetFocus(order);
                }
                // An append cut short by the end of an earlier run leaves a blank booking.
                removeBlankBookings();
            }
            process();
            return true;
        },
        [&](const xb::XbError& e) {
            broke = causeOf(e);
            brokeStatus = statusOf(e);
            return false;
        });
    // The rows the run did not reach are no faults: their backup keeps its
    // marker and the next run books them.
    if (!broke.empty()) c.notReached = std::max(0, total - rowCount);
    c.rows = rowCount;
    closeStaging();
    if (arb) {
        arb->zeige({}, {}, Value(1.0));
        arb->destroy();
        arb.reset();
    }
    if (!refused.empty()) {
        c.fileOpenFailed = true;
        c.writeFaults = std::max(c.writeFaults, 1);
    }
    // Every line of these files is booked or counted: their run has ended,
    // unless some of their text waits for the next run.
    const bool ended = broke.empty() && !cancelled;
    const bool faultFree = ended && refused.empty() && c.writeFaults == 0 && c.outsidePeriod == 0 &&
                           c.userNotFound == 0 && c.goWithoutCome == 0 && c.kept == 0 && c.unread.empty();
    if (ended) {
        for (size_t i = 0; i < read.size(); ++i) {
            if (read[i] == original || keepFile[i]) continue;  // read in place: nothing to mark
            iz::endBackup(read[i], faultFree && modus == 1);
        }
    }
    if (!broke.empty())
        c.status = brokeStatus;
    else if (c.writeFaults > 0 || !refused.empty())
        c.status = records::kExitFailed;
    else if (c.kept > 0 || !c.unread.empty())
        c.status = records::kExitKept;
    if (faultFree)
        for (const std::string& ext : {c_ExtD, c_ExtI}) ::unlink(dbe::resolveFile(c_TmpP + "IZ_tmp" + ext).c_str());

    const std::string rowsText = xb::alltrim(xb::str(double(rowCount), 8, 0));
    // Lines booked before are no fault, but the report says how many.
    if (faultFree && c.alreadyBooked == 0) {
        c.report = rowsText + " " + llr("Z3RT06") + "!";
        if (!run.unattended) INFO(oParent, title, c.report);
        return finish(0);
    }
    std::string report = rowsText + " " + llr("Z3RT06") + "!\r\n";
    if (modus == 2)
        for (const std::string& f : read) report += "\r\n" + llr("Z3RT07") + ": " + f + "\r\n";
    if (c.writeFaults > 0) report += "\r\n" + num8(c.writeFaults) + " " + xb::alltrim(llr("ZEXFILE06")) + "!";
    if (c.outsidePeriod > 0) report += "\r\n" + llr("Z3RT08") + ": " + num8(c.outsidePeriod);
    if (c.userNotFound > 0) report += "\r\n" + llr("Z3RT09") + ": " + num8(c.userNotFound);
    if (c.goWithoutCome > 0) report += "\r\n" + llr("Z3RT10") + ": " + num8(c.goWithoutCome);
    if (c.alreadyBooked > 0) report += "\r\n" + llr("Z3RT12") + ": " + num8(c.alreadyBooked);
    if (c.kept > 0)
        report += "\r\n" + llr("Z3RT30") + ": " +
                  num8(c.kept);
    for (const std::string& u : unreadSaid) report += "\r\n" + u;
    for (const std::string& r : refused) report += "\r\n" + r;
    if (!broke.empty()) {
        if (c.notReached > 0)
            report += "\r\n" + llr("Z3RT31") + ": " + num8(c.notReached);
        report += "\r\n" + broke + "\r\n" + llr("Z3RT13");
        if (brokeStatus == records::kExitNoRoom) report += "\r\n" + llr("Z3RT32");
    }
    c.aborted = !broke.empty();
    c.report = report;
    if (run.unattended && !broke.empty())
        logAndSay(title + " : " + report);
    else if (run.unattended)
        logOrSay(title + " : " + report);
    else if (faultFree)
        INFO(oParent, title, report);
    else
        Fehler(oParent, title, report);
    return finish(c.writeFaults);
}

int importYear(const std::string& cParam, int todayYear, int yesterdayYear) {
    const std::string up = xb::upper(cParam);
    const size_t at = up.find("/IZ");
    if (at == std::string::npos) return 0;
    const int year = int(xb::val(up.substr(at + 3, 4)));
    return year > 2000 && year <= todayYear ? year : yesterdayYear;
}

void NURZBUIMPORT(const std::string& cParam) {
    if (xb::upper(cParam).find("/IZ") == std::string::npos) return;
    const xb::Date savedFrom = PeriADat, savedTo = PeriEDat;
    const xb::Date today = xb::clock().today();
    const int year = importYear(cParam, xb::dateYear(today), xb::dateYear(xb::Date{today.jd - 1}));
    const Value period = EPERINAM(xb::makeDate(year, 1, 1));
    const std::string name = period.isText() ? period.str() : std::to_string(year);
    // Options a damaged system-parameter table did not give would book by
    // the wrong year window or period: nothing is read, the file stays.
    if (const std::string& fault = sysParamFault(); !fault.empty()) {
        logOrSay(llr("Z3RT01") + " : " + fault + "\r\n" + llr("Z3RT15"));
        records::setExitStatus(records::kExitError);
        QVEnde(Value(records::kEndCancelled));
        return;
    }
    int status = records::kExitOk;
    int opened = TOR_NOTOPEN;
    std::string broke;
    // A table that cannot be created or read, or a write that fails, ends
    // the run with its cause logged, never by a signal.
    xb::guarded(
        [&] {
            // The subjects are kept by year, the bookings by period.
            OpenArgs bz;
            bz.cBase = std::to_string(year);
            opened = BZ_USE(true, bz);
            if (opened > 0) {
                OpenArgs ze;
                ze.cBase = name;
                opened = ZE_USE(true, ze);
                if (opened > 0) {
                    TerminalImportCounts counts;
                    ZBuImport("ZBU.IDD", nullptr, &counts);
                    status = counts.status;
                    if (status == records::kExitOk && (counts.writeFaults > 0 || counts.fileOpenFailed))
                        status = records::kExitFailed;
                }
            }
            return true;
        },
        [&](const xb::XbError& e) {
            broke = causeOf(e);
            status = statusOf(e);
            return false;
        });
    if (!broke.empty()) {
        logAndSay(llr("Z3RT01") + " : " + broke + "\r\n" + llr("Z3RT13"));
    } else if (opened < 1) {
        // The table and why it did not open (a damaged file, a rebuild on a full disk).
        std::string cause = lastOpenFailure();
        // The status from the engine's codes, taken before the log's own
        // open forgets them.
        const OpenFailureCodes codes = lastOpenFailureCodes();
        if (cause.empty()) cause = llr("Z3RT33") + " " + std::to_string(opened);
        logAndSay(llr("Z3RT01") + " : " + llr("IC_USEERROR") + name + ": " + cause);
        status = codes.genCode || codes.osCode ? records::exitStatusOfEngineFailure(codes.genCode, codes.osCode)
                                               : records::kExitError;
    }
    PeriADat = savedFrom;
    PeriEDat = savedTo;
    if (status != records::kExitOk) records::setExitStatus(status);
    QVEnde(Value(records::kEndCancelled));
}

}  // namespace pyx::admin
