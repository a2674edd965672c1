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
#include <map>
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

// A run that did not end 0: the operator who reads the scheduler's output
// learns what to do and with which file, as the log says.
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

namespace {

// One run of the import, stage by stage: each stage that ends the run
// leaves its report and status in the counts and returns false. The run
// shows nothing itself but its busy window; its caller shows or logs the
// report.
class ImportRun {
public:
    ImportRun(const std::string& defFile, gui::XbpWindow* owner)
        : defFile_(defFile), owner_(owner), unattended_(owner == nullptr), title_(llr("Z3RT01")) {}

    TerminalImportCounts run() {
        const int previous = dbe::SELECT();
        if (openTables() && readDefinition() && takeLock() && takeUpBackups() && openStaging()) {
            // A write that fails (a full disk, a file-size limit) or a table
            // the engine cannot read ends the run here, with its report; the
            // backups keep their markers, so the next run books what is left.
            xb::guarded(
                [&] {
                    stageFiles();
                    bookRows();
                    return true;
                },
                [&](const xb::XbError& e) {
                    broke_ = causeOf(e);
                    brokeStatus_ = statusOf(e);
                    return false;
                });
            finish();
        }
        dbe::DBSELECTAREA(previous);
        return c;
    }

private:
    // ---- The end of a run ----------------------------------------------------------------------
    // A file or table that is there but cannot be used is a fault, said
    // where somebody sees it.
    bool refuse(const std::string& why, int status = records::kExitFailed) {
        c.fileOpenFailed = true;
        c.writeFaults = std::max(c.writeFaults, 1);
        c.status = status;
        c.report = why;
        c.says = TerminalImportCounts::Says::Fault;
        return false;
    }
    bool busy() {
        c.status = records::kExitBusy;
        c.report = llr("Z3RT23") + ": " + fileName_;
        c.says = TerminalImportCounts::Says::Fault;
        return false;
    }

    // ---- Open the tables -----------------------------------------------------------------------
    bool openTables() {
        udArea_ = dbe::SELECT("UD");
        zeArea_ = dbe::SELECT("ZE");
        if (udArea_ == 0 || zeArea_ == 0) return refuse(llr("IC_USEERROR") + (udArea_ == 0 ? "UD" : "ZE"));
        return true;
    }

    // ---- The definition ------------------------------------------------------------------------
    bool readDefinition() {
        Value& ixDateiname = scope_.declare("ix_Dateiname", Value("MELDUNG.BDE"));
        scope_.declare("ix_Format", Value("TXT"));
        scope_.declare("ix_Separator", Value(std::string()));
        Value& ixBedingung = scope_.declare("ix_Bedingung", Value(".t."));
        scope_.declare("ix_Kennsatz", Value(std::string()));
        Value& ixKennZeilen = scope_.declare("ix_KennZeilen", Value(0));
        Value& ixModus = scope_.declare("ix_Modus", Value(2));
        Value& ixUserIDTyp = scope_.declare("ix_UserIDTyp", Value(4));
        scope_.declare("ix_BetreffIDTyp", Value(0));
        Value& ixSatzArt = scope_.declare("ix_SatzArt", Value(2));
        Value& ixSAKommt = scope_.declare("ix_SA_Kommt", Value("B"));
        Value& ixSAGeht = scope_.declare("ix_SA_Geht", Value("A"));
        Value& ixSAFehlt = scope_.declare("ix_SA_Fehlt", Value("C"));
        Value& ixSADienst = scope_.declare("ix_SA_Dienst", Value("D"));
        Value& ixSAKBetrNr = scope_.declare("ix_SAK_BetrNr", Value(10));
        Value& ixSAFBetrNr = scope_.declare("ix_SAF_BetrNr", Value(13));
        Value& ixSADBetrNr = scope_.declare("ix_SAD_BetrNr", Value(14));
        Value& vDatum = scope_.declare("ixDatum", Value(kDefDatum));
        Value& vStartZ = scope_.declare("ixStartZ", Value(kDefStartZ));
        Value& vSatzArt = scope_.declare("ixSatzArt", Value(kDefSatzArt));
        Value& vEndZ = scope_.declare("ixEndZ", Value(kEmpty));
        Value& vUserID = scope_.declare("ixUserID", Value(kDefUserID));
        Value& vBetreffID = scope_.declare("ixBetreffID", Value(kEmpty));
        scope_.declare("CRLF", Value(std::string("\r\n")));
        datensatz_ = &scope_.declare("Datensatz", Value(std::string()));
        Value& datensatz = *datensatz_;

        std::string definition;
        app::IN_READ(defFile_, definition);
        iz::FieldExpr &eDatum = rules_.date, &eStart = rules_.start, &eKind = rules_.kind, &eEnd = rules_.end,
                      &eUser = rules_.user, &eSubject = rules_.subject;
        xb::ExprPtr& condition = rules_.condition;
        std::string problem, setting;
        bool& skipAll = rules_.skipAll;
        const bool prepared = xb::guarded(
            [&] {
                if (!xb::alltrim(definition).empty()) {
                    TXTINARR(definition, "[STEUERUNG]", sections::definitionSandbox());
                    TXTINARR(definition, "[FELDER]", sections::definitionSandbox());
                }
                // The field expressions, each named by its setting.
                struct Field {
                    const char* name;
                    iz::FieldExpr& expr;
                    const Value& text;
                    const char* byDefault;
                };
                const Field fields[] = {{"ixDatum", eDatum, vDatum, kDefDatum},
                                        {"ixStartZ", eStart, vStartZ, kDefStartZ},
                                        {"ixSatzArt", eKind, vSatzArt, kDefSatzArt},
                                        {"ixEndZ", eEnd, vEndZ, kEmpty},
                                        {"ixUserID", eUser, vUserID, kDefUserID},
                                        {"ixBetreffID", eSubject, vBetreffID, kEmpty}};
                for (const Field& f : fields) {
                    setting = f.name;
                    f.expr.prepare(f.text, f.byDefault);
                }
                // An expression that fails on an empty line and on one of blanks
                // fails on every line: each would be a fault and nothing booked.
                // The field expressions read the user table, as for a line.
                if (udArea_) dbe::DBSELECTAREA(udArea_);
                for (const Field& f : fields) {
                    setting = f.name;
                    if (!f.expr.isDefault) iz::failsOnEveryLine(f.expr.expr, datensatz, llr("Z3RT40"));
                }
                setting = "ix_Bedingung";
                if (ixBedingung.isText()) {
                    const std::string cond = xb::alltrim(ixBedingung.str());
                    if (xb::upper(cond) == ".F.") skipAll = true;
                    else if (xb::upper(cond) != ".T.") condition = xb::compile(cond, sections::definitionSandbox());
                } else if (ixBedingung.isLogical()) {
                    skipAll = !ixBedingung.logical();
                } else {
                    throw xb::XbError(xb::EG_ARG, llr("Z3RT16"), "ix_Bedingung");
                }
                // A condition false for every line reads nothing: the file would
                // move to its backup and no line of it be booked.
                if (skipAll) throw xb::XbError(xb::EG_ARG, llr("Z3RT39"), "ix_Bedingung");
                if (condition) {
                    // A condition that yields no logical would skip every line
                    // and book nothing without a word.
                    const Value v = iz::failsOnEveryLine(condition, datensatz, llr("Z3RT40"));
                    if (!v.isLogical())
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
        if (!prepared) return refuse(defFile_ + ": " + (setting.empty() ? problem : setting + ": " + problem));

        fileName_ = xb::alltrim(ixDateiname.str());
        modus_ = ixModus.isNum() ? int(ixModus.num()) : 2;
        userType_ = ixUserIDTyp.isNum() ? int(ixUserIDTyp.num()) : 4;
        auto text = [](const Value& v) { return v.isText() ? v.str() : std::string(); };
        auto number = [](const Value& v, double def) { return v.isNum() ? v.num() : def; };
        rules_.headerLines = ixKennZeilen.isNum() ? long(ixKennZeilen.num()) : 0;
        rules_.satzArt = ixSatzArt.isNum() ? int(ixSatzArt.num()) : 2;
        rules_.kindCome = text(ixSAKommt);
        rules_.kindAbsent = text(ixSAFehlt);
        rules_.kindDuty = text(ixSADienst);
        rules_.subjCome = number(ixSAKBetrNr, 10);
        rules_.subjAbsent = number(ixSAFBetrNr, 13);
        rules_.subjDuty = number(ixSADBetrNr, 14);
        rules_.fieldsArea = udArea_;
        bookRules_ = iz::BookRules{.satzArt = rules_.satzArt, .kindCome = rules_.kindCome, .kindGo = text(ixSAGeht),
                                   .subjCome = rules_.subjCome, .unattended = unattended_};
        return true;
    }

    // ---- Take the lock -------------------------------------------------------------------------
    bool takeLock() {
        if (!safeFileName(fileName_)) return refuse(llr("Z3RT21") + ": " + fileName_);
        original_ = dbe::resolveFile(fileName_);
        // One import at a time on a data directory: a second one would book a
        // newer file while the first still books the older one. The lock lies
        // beside the terminal file and its backups, which is the data directory
        // on files and a local directory in server mode.
        const std::string inputDir = std::filesystem::path(original_).parent_path().string();
        lock_ = std::make_unique<iz::ImportLock>(inputDir.empty() ? std::string() : inputDir + "/");
        if (lock_->state() == iz::ImportLock::State::Refused)
            return refuse(llr("Z3RT22") + ": " + lock_->file() + " (" + lock_->cause() + ")");
        if (lock_->state() == iz::ImportLock::State::Busy) return busy();
        return true;
    }

    // ---- Take up the backups -------------------------------------------------------------------
    bool takeUpBackups() {
        // Backups whose run did not end (killed, a full disk, a cancel, a
        // locked employee): read again before the new file, so their lines are
        // not lost and are booked in the order they came.
        iz::Unfinished unfinished;
        if (modus_ > 0) unfinished = iz::unfinishedBackups(original_, held_);
        if (unfinished.busy) return busy();
        if (!unfinished.refused.empty()) return refuse(llr("Z3RT24") + ": " + unfinished.refused);
        pending_ = unfinished.backups;
        const bool inputThere = ::access(original_.c_str(), F_OK) == 0;
        if (!inputThere && pending_.empty()) {
            c.report = llr("IC_FILNFOUND") + ": " + fileName_;
            c.says = TerminalImportCounts::Says::Info;
            return false;
        }
        // Only a file with an end is read: a FIFO would block the run, a device
        // such as /dev/zero would never end it.
        readInput_ = inputThere;
        if (inputThere && !iz::regularFile(original_)) {
            refused_.push_back(llr("Z3RT14") + ": " + fileName_);
            readInput_ = false;
            if (pending_.empty()) return refuse(refused_.front());
        }
        return true;
    }

    // ---- Stage the files -----------------------------------------------------------------------
    bool openStaging() {
        OpenArgs a;
        a.cPath = c_TmpP;
        a.nArea = &iz_;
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
        if (r < 1) return refuse(llr("IC_USEERROR") + "IZ");

        // The file moves to a backup name first; a terminal may start a new one
        // at once. The backup's marker is made before the move, so a run that
        // ends anywhere after it leaves a backup the next run takes up.
        std::string toRead = original_;
        if (readInput_ && modus_ > 0) {
            const iz::Moved m = iz::moveToBackup(original_, xb::clock().today(), held_);
            moved_ = !m.backup.empty();
            if (moved_) toRead = m.backup;
            if (!moved_) {
                const std::string why = llr("Z3RT25") + ": " + m.cause;
                if (pending_.empty()) {
                    closeStaging();
                    return refuse(why);
                }
                refused_.push_back(why);
                readInput_ = false;
            }
        }
        files_ = pending_;
        if (readInput_) files_.push_back(toRead);

        // The id of an empty line stands for no employee: it is never looked up.
        if (!rules_.user.isDefault)
            xb::guarded(
                [&] {
                    if (const Value v = rules_.user.eval(); v.isText()) rememberedId_ = v.str();
                    return true;
                },
                [](const xb::XbError&) { return false; });
        return true;
    }

    void closeStaging() {
        xb::guarded(
            [&] {
                OpenArgs cz;
                cz.nArea = iz_;
                IZ_USE(false, cz);
                return true;
            },
            [](const xb::XbError&) { return false; });
    }

    // One lookup per run of lines with the same id, found or not.
    iz::Employee employee(const std::string& id) {
        if (id == rememberedId_) return remembered_;
        dbe::DBSELECTAREA(udArea_);
        lookingUp(id);
        const bool found = xb::guarded([&] { return users::UsrSuchM(userType_, Value(id), true); },
                                       [](const xb::XbError&) { return false; });
        remembered_ = found ? iz::Employee{int(dbe::fieldGet("B").num()), dbe::fieldGet("NR").num()} : iz::Employee{};
        rememberedId_ = id;
        return remembered_;
    }
    iz::LineVerdict readLine(long lineNo, const std::string& line, iz::StagedLine& out) {
        return iz::readLine(rules_, *datensatz_, lineNo, line, [this](const std::string& id) { return employee(id); },
                            out);
    }

    // A line ends with CR LF. A line that holds LF alone is no line a
    // terminal wrote: none of its records is staged, and an employee of one
    // of them books nothing at or after it until the file is repaired, so
    // that no leave is booked before its arrival.
    void holdEmployeesOf(const std::string& line, long lineNo) {
        size_t from = 0;
        while (from <= line.size()) {
            const size_t lf = std::min(line.find('\n', from), line.size());
            iz::StagedLine piece;
            if (readLine(lineNo, line.substr(from, lf - from), piece) == iz::LineVerdict::Staged) {
                const std::string at = xb::dtos(piece.day) + piece.start;
                auto [it, added] = waitFrom_.emplace(piece.user, at);
                if (!added && at < it->second) it->second = at;
            }
            from = lf + 1;
        }
    }

    struct Staged {
        std::string tail;           // what followed the last CR LF, an end mark dropped
        std::vector<long> damaged;  // the lines that hold LF alone
        bool joined = false;        // the cut line before began the first line
    };
    // Stages the lines of an open file. carry: the cut last line of the file
    // before, which the terminal may have ended at the start of this one.
    Staged stage(int h, const std::string& carry) {
        Staged out;
        long lineNo = 0;
        std::string line;
        std::function<bool()> retried;
        if (!unattended_) retried = [] { return LOCKED("A"); };
        auto take = [&](const std::string& text) {
            ++lineNo;
            if (text.find('\n') != std::string::npos) {
                out.damaged.push_back(lineNo);
                holdEmployeesOf(text, lineNo);
                return;
            }
            iz::StagedLine row;
            switch (readLine(lineNo, text, row)) {
                case iz::LineVerdict::Skipped: return;
                case iz::LineVerdict::Fault: ++c.writeFaults; return;
                case iz::LineVerdict::OutsidePeriod: ++c.outsidePeriod; return;
                case iz::LineVerdict::UserNotFound: ++c.userNotFound; return;
                case iz::LineVerdict::Staged: break;
            }
            dbe::DBSELECTAREA(iz_);
            if (!iz::stageLine(row, text, retried)) ++c.writeFaults;
        };
        for (bool first = true;; first = false) {
            const bool whole = LISATZ(h, line);
            if (first) {
                iz::dropByteOrderMark(line);
                iz::StagedLine probe;
                if (carry.empty()) {
                } else if (carry.back() == '\r' && line.rfind('\n', 0) == 0) {
                    // The cut fell between CR and LF: the cut line is whole.
                    take(carry.substr(0, carry.size() - 1));
                    line.erase(0, 1);
                    out.joined = true;
                } else if (!whole || (readLine(1, line, probe) != iz::LineVerdict::Staged &&
                                      readLine(1, carry + line, probe) == iz::LineVerdict::Staged)) {
                    // Joined when the line does not read as a record by
                    // itself but does after the cut text.
                    line = carry + line;
                    out.joined = true;
                }
            }
            if (!whole) break;
            take(line);
        }
        if (!iz::isEndMark(line)) out.tail = line;
        return out;
    }

    // A cut line no later file of the run continues waits for the next run.
    void keepCut() {
        if (carry_.empty()) return;
        keepFile_[carryOf_] = true;
        c.unread.push_back(read_[carryOf_]);
        unreadSaid_.push_back(llr("Z3RT27") + ": " + read_[carryOf_] + " (" + std::to_string(carry_.size()) + " " +
                              llr("Z3RT28") + ")");
        carry_.clear();
    }

    void stageFiles() {
        for (const std::string& f : files_) {
            const bool isNew = readInput_ && &f == &files_.back();
            if (!iz::regularFile(f)) {
                keepCut();
                refused_.push_back(llr("Z3RT14") + ": " + f);
                continue;
            }
            const int h = OIDATEI(f, {}, Value(false), aXFileMsg);
            if (h < 1) {
                keepCut();
                if (isNew && moved_ && xb::renameNoReplace(f, original_)) ::unlink(iz::runMarker(f).c_str());
                refused_.push_back(llr("Z3RT26") + ": " + f);
                continue;
            }
            if (!arb_ && !unattended_) {
                arb_ = std::make_unique<InArb>(nullptr, owner_);
                arb_->create();
                arb_->start(title_, llr("Z3RT02") + " " + f + " " + llr("Z3RT03") + "...");
            }
            read_.push_back(f);
            const Staged st = stage(h, carry_);
            FCLOSE(h);
            dbe::DBSELECTAREA(iz_);
            lastRowOf_.push_back(dbe::LASTREC());
            keepFile_.push_back(!st.damaged.empty());
            joinedInto_.push_back(-1);
            if (!carry_.empty()) {
                if (st.joined) {
                    joinedInto_[carryOf_] = int(read_.size() - 1);
                } else {
                    // The terminal began a new file with a line of its
                    // own: the cut text will never be whole.
                    ++c.writeFaults;
                    linesSaid_.push_back(llr("Z3RT36") + ": " + read_[carryOf_] + ": " + carry_);
                }
                carry_.clear();
            }
            if (!st.damaged.empty()) {
                c.damagedLines += int(st.damaged.size());
                std::string which;
                for (size_t i = 0; i < st.damaged.size() && i < 10; ++i)
                    which += (i ? ", " : "") + std::to_string(st.damaged[i]);
                if (st.damaged.size() > 10) which += ", ...";
                linesSaid_.push_back(llr("Z3RT34") + ": " + f + " (" + llr("Z3RT35") + " " + which + ")");
            }
            // Text after the last CR LF is no line (yet): a terminal may
            // still be writing it, here or at the start of its next
            // file. Text with LF alone is no line a terminal wrote: kept
            // until the file is repaired.
            if (st.tail.find('\n') != std::string::npos) {
                keepFile_.back() = true;
                ++c.damagedLines;
                unreadSaid_.push_back(llr("Z3RT27") + ": " + f + " (" + std::to_string(st.tail.size()) + " " +
                                      llr("Z3RT28") + ", " + llr("Z3RT29") + "), " + llr("Z3RT37"));
            } else if (!st.tail.empty()) {
                carry_ = st.tail;
                carryOf_ = read_.size() - 1;
            }
        }
        keepCut();
    }

    // ---- Book the rows -------------------------------------------------------------------------
    // Rows kept for the next run keep their file's marker.
    void keepRowOf(int64_t izRec) {
        for (size_t i = 0; i < lastRowOf_.size(); ++i)
            if (izRec <= lastRowOf_[i]) {
                keepFile_[i] = true;
                return;
            }
    }
    bool stepOn(int row, int total) {
        std::function<bool(int, int)> hook;
        {
            std::lock_guard lock(gHookMu);
            hook = gStepHook;
        }
        if (hook && !hook(row, total)) return false;
        if (arb_) return arb_->zeige({}, {}, Value(total > 0 ? double(row) / total : 1.0)) >= 1;
        return true;
    }
    void writeLTE(xb::Date day) {
        dbe::DBSELECTAREA(udArea_);
        if (dbe::Eof() || !REC_LOCK(5)) return;
        dbe::fieldPut("LTE", Value(day));
        DBCU();
    }

    void bookRows() {
        if (arb_) arb_->zeige(title_, llr("Z3RT04") + "...", Value(0.0));
        if (!pending_.empty()) {
            dbe::DBSELECTAREA(zeArea_);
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
        const iz::BookTables tables{.users = udArea_, .bookings = zeArea_};
        std::set<int> heldEmployees;
        dbe::DBSELECTAREA(iz_);
        DBCU();
        total_ = int(dbe::LASTREC());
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
                if (currentUser > 0 && !lastDay.empty()) writeLTE(lastDay);
                users::USELNR(udArea_, b);
                currentUser = b;
                lastDay = {};
            }
            // Another workstation holding the employee keeps the row, and his later rows.
            const iz::StagedLine row{b, day, time, rowEnd, nr};
            const auto waits = waitFrom_.find(b);
            if (waits != waitFrom_.end() && xb::dtos(day) + time >= waits->second) {
                // After a record of his in a line to repair: booked once it is.
                ++c.waiting;
                keepRowOf(izRec);
            } else if (iz::bookRow(bookRules_, row, tables, heldEmployees, c) == iz::RowResult::Kept) {
                keepRowOf(izRec);
            } else {
                lastDay = day;
            }
            ++rowCount_;
            if (!stepOn(rowCount_, total_)) {
                c.writeFaults += total_ - rowCount_;
                cancelled_ = true;
                break;
            }
            dbe::DBSELECTAREA(iz_);
            dbe::DBGOTO(izRec);
            dbe::DBSKIP();
        }
        if (currentUser > 0 && !lastDay.empty()) writeLTE(lastDay);
    }

    // ---- Finish --------------------------------------------------------------------------------
    void finish() {
        using Says = TerminalImportCounts::Says;
        // The rows the run did not reach are no faults: their backup keeps its
        // marker and the next run books them.
        if (!broke_.empty()) c.notReached = std::max(0, total_ - rowCount_);
        c.rows = rowCount_;
        closeStaging();
        if (arb_) {
            arb_->zeige({}, {}, Value(1.0));
            arb_->destroy();
            arb_.reset();
        }
        if (!refused_.empty()) {
            c.fileOpenFailed = true;
            c.writeFaults = std::max(c.writeFaults, 1);
        }
        // Every line of these files is booked or counted: their run has ended,
        // unless some of their text waits for the next run.
        const bool ended = broke_.empty() && !cancelled_;
        const bool faultFree = ended && refused_.empty() && c.writeFaults == 0 && c.outsidePeriod == 0 &&
                               c.userNotFound == 0 && c.goWithoutCome == 0 && c.kept == 0 && c.appendRefused == 0 &&
                               c.unread.empty() &&
                               c.damagedLines == 0 && c.waiting == 0;
        // A file whose cut last line the next one ends is kept while that one is:
        // the next run joins them again.
        for (size_t i = joinedInto_.size(); i-- > 0;)
            if (joinedInto_[i] >= 0 && keepFile_[size_t(joinedInto_[i])]) keepFile_[i] = true;
        if (ended) {
            for (size_t i = 0; i < read_.size(); ++i) {
                if (read_[i] == original_ || keepFile_[i]) continue;  // read in place: nothing to mark
                iz::endBackup(read_[i], faultFree && modus_ == 1);
            }
        }
        // A run that read lines and could not book some asks for the file's
        // repair; only a run that read nothing is a refused call.
        if (!broke_.empty())
            c.status = brokeStatus_;
        else if (c.writeFaults > 0 || !refused_.empty() || c.damagedLines > 0)
            c.status = read_.empty() && c.writeFaults == 0 && c.damagedLines == 0 ? records::kExitFailed
                                                                                   : records::kExitError;
        else if (c.kept > 0 || c.appendRefused > 0 || !c.unread.empty())
            c.status = records::kExitKept;
        if (faultFree)
            for (const std::string& ext : {c_ExtD, c_ExtI})
                ::unlink(dbe::resolveFile(c_TmpP + "IZ_tmp" + ext).c_str());

        const std::string rowsText = xb::alltrim(xb::str(double(rowCount_), 8, 0));
        // Lines booked before are no fault, but the report says how many.
        if (faultFree && c.alreadyBooked == 0) {
            c.report = rowsText + " " + llr("Z3RT06") + "!";
            c.says = Says::Info;
            return;
        }
        std::string report = rowsText + " " + llr("Z3RT06") + "!\r\n";
        // The backups that stay, to be found and repaired.
        if (modus_ == 2 || (modus_ == 1 && !faultFree))
            for (const std::string& f : read_) report += "\r\n" + llr("Z3RT07") + ": " + f + "\r\n";
        if (c.writeFaults > 0) report += "\r\n" + num8(c.writeFaults) + " " + xb::alltrim(llr("ZEXFILE06")) + "!";
        if (c.outsidePeriod > 0) report += "\r\n" + llr("Z3RT08") + ": " + num8(c.outsidePeriod);
        if (c.userNotFound > 0) report += "\r\n" + llr("Z3RT09") + ": " + num8(c.userNotFound);
        if (c.goWithoutCome > 0) report += "\r\n" + llr("Z3RT10") + ": " + num8(c.goWithoutCome);
        if (c.alreadyBooked > 0) report += "\r\n" + llr("Z3RT12") + ": " + num8(c.alreadyBooked);
        if (c.kept > 0) report += "\r\n" + llr("Z3RT30") + ": " + num8(c.kept);
        if (c.appendRefused > 0) report += "\r\n" + llr("Z3RT41") + ": " + num8(c.appendRefused);
        if (c.waiting > 0) report += "\r\n" + llr("Z3RT38") + ": " + num8(c.waiting);
        for (const std::string& u : unreadSaid_) report += "\r\n" + u;
        for (const std::string& l : linesSaid_) report += "\r\n" + l;
        for (const std::string& r : refused_) report += "\r\n" + r;
        if (!broke_.empty()) {
            if (c.notReached > 0) report += "\r\n" + llr("Z3RT31") + ": " + num8(c.notReached);
            report += "\r\n" + broke_ + "\r\n" + llr("Z3RT13");
            if (brokeStatus_ == records::kExitNoRoom) report += "\r\n" + llr("Z3RT32");
        }
        c.aborted = !broke_.empty();
        c.report = report;
        c.says = faultFree ? Says::Note : Says::Fault;
    }

    const std::string defFile_;
    gui::XbpWindow* const owner_;
    const bool unattended_;
    const std::string title_;
    TerminalImportCounts c;

    xb::PrivateScope scope_;      // the definition's variables, private to the run
    Value* datensatz_ = nullptr;  // the line the expressions read
    iz::LineRules rules_;
    iz::BookRules bookRules_;
    std::string fileName_, original_;
    int modus_ = 2, userType_ = 4;
    int udArea_ = 0, zeArea_ = 0, iz_ = 0;

    std::unique_ptr<iz::ImportLock> lock_;
    iz::HeldMarkers held_;
    std::vector<std::string> pending_;   // the backups taken up
    std::vector<std::string> files_;     // those and the new file, in their order
    std::vector<std::string> refused_;   // files not read, with the cause
    bool readInput_ = false, moved_ = false;

    std::unique_ptr<InArb> arb_;
    std::string rememberedId_;
    iz::Employee remembered_;
    std::vector<std::string> read_;        // the files staged, for the report and the end
    std::vector<int64_t> lastRowOf_;       // per file staged: its last staging row
    std::vector<bool> keepFile_;           // per file staged: its marker stays for the next run
    std::vector<int> joinedInto_;          // per file staged: the file whose first line ends its cut line, or -1
    std::string carry_;                    // the cut last line of the file staged before
    size_t carryOf_ = 0;                   // that file's place in read_
    std::map<int, std::string> waitFrom_;  // employee: date and time of his first record in a line to repair
    std::vector<std::string> unreadSaid_;
    std::vector<std::string> linesSaid_;   // lines not booked: cut without their rest, with LF alone

    std::string broke_;      // an engine error that ended the run
    int brokeStatus_ = 0;    // and the status it gives
    int total_ = 0, rowCount_ = 0;
    bool cancelled_ = false;
};

}  // namespace

int ZBuImport(const std::string& cDefFile, gui::XbpWindow* oParent, TerminalImportCounts* counts) {
    // The run's lock and markers are held until its report has been seen.
    ImportRun run(cDefFile, oParent);
    const TerminalImportCounts c = run.run();
    if (counts) *counts = c;
    // Shown or logged here alone: a window's owner sees a box, an
    // unattended run writes the error log, and standard error too when it
    // did not end 0 (a scheduler mails what a run writes there).
    const std::string title = llr("Z3RT01");
    using Says = TerminalImportCounts::Says;
    if (oParent) {
        if (c.says == Says::Fault)
            Fehler(oParent, title, c.report);
        else if (c.says != Says::Nothing)
            INFO(oParent, title, c.report);
    } else if (c.says == Says::Fault || c.says == Says::Note) {
        if (c.status != records::kExitOk)
            logAndSay(title + " : " + c.report);
        else
            logOrSay(title + " : " + c.report);
    }
    return c.writeFaults;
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
        logAndSay(llr("Z3RT01") + " : " + fault + "\r\n" + llr("Z3RT15"));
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
                        status = records::kExitError;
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
        // The status from the engine's codes, taken before the log's own
        // open forgets them.
        const OpenFailureCodes codes = lastOpenFailureCodes();
        std::string cause = lastOpenFailure();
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
