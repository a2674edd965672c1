#pragma once
// The table engine: DBF data files (dBase III layout, DBT memos) with NTX
// index files, opened into numbered work areas of a workspace.
//
// Each thread has its own current workspace (work areas, aliases, selection,
// settings); the free functions below act on the current work area of the
// current thread's workspace, with the xBase names and meanings.
//
// Locks are open-file-description locks on byte ranges beyond the data, so
// they exclude other processes and other threads (each work area has its
// own descriptor) alike:
//   shared/exclusive open mark, header lock (appends), one byte per record,
//   the file lock over every record byte; the index file has its own lock.
//
// Errors are thrown as xb::XbError with genCode and osCode (the operating
// system codes the callers test: 2 missing file, 3 missing directory,
// 5 access denied, 32 sharing conflict, 33 lock conflict). An open that
// meets the other kind of open (shared against exclusive) raises no error:
// it sets NETERR() and leaves the area empty; so does a refused append.
//
// Writes: a field of a shared table can only be written while the record
// (or the file) is locked (else EG_UNLOCKED); the record goes to the file,
// and its keys into every open order, when the area leaves the record, is
// unlocked or committed. DBCOMMIT also flushes to the disk (fdatasync).
//
// Orders: ORDLISTADD rebuilds an index whose number of keys no longer
// matches the table's records, or whose last writer died mid-way, when it
// can take the file lock; ordCheck() compares an index with its table in
// full and DBREINDEX() rebuilds. Index files are rebuilt under a temporary
// name and moved into place; areas holding the old file change over.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/value.h"

namespace pyx::dbe {

// ---- Error codes --------------------------------------------------------
// genCodes of the engine beyond those of error.h.
enum DbeGenCode : int {
    EG_NOALIAS = 17,      // no work area of that alias
    EG_DUPALIAS = 18,     // alias already in use
    EG_UNSUPPORTED = 30,  // unknown driver, unknown field type
    EG_DATATYPE = 33,     // value of the wrong type for a field
    EG_DATAWIDTH = 34,    // value too wide for a field
    EG_NOTABLE = 35,      // no table open in the work area
    EG_NOORDER = 36,      // no such order
    EG_UNLOCKED = 38,     // write to a shared record that is not locked
    EG_READONLY = 39,     // write to a table opened read-only
    EG_CORRUPTION = 42,   // damaged data or index file
};
// osCodes (the values callers test).
enum OsCode : int {
    OS_NOTFOUND = 2,
    OS_PATHNOTFOUND = 3,
    OS_ACCESS = 5,
    OS_SHARING = 32,
    OS_LOCKED = 33,
    OS_NETLOST = 64,  // the database server's connection is gone
    OS_EXISTS = 80,
    OS_DISKFULL = 112,
};

// ---- Structures ---------------------------------------------------------
// One field: {name, type letter C/N/D/L/M, width, decimals}.
struct FieldSpec {
    std::string name;
    char type = 'C';
    int width = 0;
    int dec = 0;
    friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
};
using Structure = std::vector<FieldSpec>;

// Structure array <-> field list ({name, type, width, decimals} rows).
Structure structureFromArray(const xb::Value& a);  // throws XbError(EG_ARG) on a bad row
xb::Value structureToArray(const Structure& s);

// Order creation conditions (ORDCONDSET); they apply to the next ORDCREATE
// or DBCREATEINDEX of the work area and are used up by it.
struct OrdCond {
    std::string forText;    // FOR condition as text ("" none); stored in the index
    bool descending = false;
    int64_t start = 0;      // start record (accepted; an index is always built over all records)
};

enum Scope : int { SCOPE_TOP = 0, SCOPE_BOTTOM = 1, SCOPE_BOTH = 2 };

// Result of checking an index against its table.
struct IndexCheck {
    bool ok = true;
    std::string problem;  // first problem found, empty when ok
};

class Workspace;
struct AreaImpl;

// ---- Work area ----------------------------------------------------------
// A numbered slot holding one open table under an alias. All members act on
// this area whatever area is current.
class WorkArea {
public:
    WorkArea(Workspace& ws, int number);
    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    int number() const;
    bool used() const;                   // a table is open here
    const std::string& alias() const;    // "" when not used
    const std::string& fileName() const; // the data file's path as opened

    // Open / close. On a sharing conflict neterr() is true and nothing is open.
    void open(std::string_view file, std::string_view alias, bool shared, bool readOnly);
    void close();
    bool neterr() const;
    bool shared() const;
    bool readOnly() const;
    // A temporary table: closing erases the data file, its memo file and
    // every index file opened or created in this area.
    void setTemporary(bool on);

    // Structure and fields (positions 1-based).
    const Structure& structure() const;
    int fieldCount() const;
    int fieldPos(std::string_view name) const;  // 0 when not a field
    std::string fieldName(int pos) const;
    xb::Value get(int pos);
    void put(int pos, const xb::Value& v);
    xb::Value get(std::string_view name);        // throws XbError(EG_NOVAR) when not a field
    void put(std::string_view name, const xb::Value& v);
    std::vector<xb::Value> record();             // every field of the current record

    // Position.
    int64_t recNo() const;
    int64_t lastRec();   // record count in the header (read afresh when shared)
    bool eof() const;
    bool bof() const;
    bool found() const;
    bool deleted() const;
    void goTo(int64_t recno);
    void goTop();
    void goBottom();
    void skip(int64_t n = 1);
    int64_t skipper(int64_t n);  // moves up to n visible records; returns records moved
    bool seek(const xb::Value& key, std::optional<bool> soft = std::nullopt, bool last = false);
    double position();           // relative position 0..100 in the controlling order
    void goPosition(double percent);
    int64_t keyNo();             // logical position in the controlling order (1-based, 0 at eof)
    int64_t keyCount();          // visible records in the controlling order and scope

    // Changes.
    void append(bool releaseLocks = true);  // sets neterr() on failure
    void commit();                          // writes buffers, fsyncs data and index files
    void del();
    void recall();
    // Needs exclusive use. The kept records go into a new file that replaces
    // the old one only once fully written; then the open orders are rebuilt.
    void pack();
    void zap();    // needs exclusive use
    xb::Date lastUpdate();  // the header date

    // Locks.
    bool rlock();                 // releases the other record locks, locks the current record
    bool rlock(int64_t recno);    // adds one record lock
    bool flock();
    void unlock();                // every lock of this area
    void unlock(int64_t recno);   // one record lock
    std::vector<int64_t> lockList() const;
    bool isLocked(int64_t recno) const;
    bool fileLocked() const;

    // Orders.
    void ordListAdd(std::string_view file);
    void ordListClear();
    void ordCondSet(const OrdCond& c);
    void ordCreate(std::string_view file, std::string_view tag, std::string_view keyText,
                   const xb::ExprPtr& key = nullptr, bool unique = false);
    int ordSetFocus(int order);    // 0: natural order; returns the previous number
    int ordSetFocus(std::string_view name);  // by tag or file base name
    int ordNumber() const;         // controlling order, 0 none
    int ordCount() const;
    std::string ordKey(int order = 0) const;       // key expression text
    std::string ordFor(int order = 0) const;
    bool ordDescend(int order = 0) const;
    bool ordUnique(int order = 0) const;
    std::string ordBagName(int order = 0) const;   // index file path
    std::string ordName(int order = 0) const;      // tag (file base name)
    void reindex();                                 // rebuilds every open order
    IndexCheck ordCheck(int order = 0);             // does the index match the table?

    // Scopes of the controlling order (key prefixes; nil clears).
    void setScope(int which, const xb::Value& v);
    void clearScope(int which = SCOPE_BOTH);
    xb::Value scope(int which) const;

    // Filter (an expression evaluated in this area; empty clears).
    void setFilter(const xb::ExprPtr& e, std::string_view text);
    void setFilter(std::string_view text);
    void clearFilter();
    const std::string& filterText() const;

    // Locate: from the top of the controlling order, the first visible record
    // for which the condition holds; continueLocate() goes on after the
    // current record with the condition this area keeps from its last locate
    // (none: nothing is found and nothing moves). Both set found(); without a
    // match the area stands at its end. The condition is evaluated with this
    // area current.
    bool locate(std::function<bool()> cond);
    bool locate(const xb::ExprPtr& e, std::string_view text);
    bool continueLocate();
    bool hasLocate() const;

    // Relations: moving this area positions the target area on the key.
    void setRelation(int target, const xb::ExprPtr& key, std::string_view keyText);
    void clearRelations();
    std::string relationText(int n) const;   // "" beyond the last
    int relationTarget(int n) const;         // 0 beyond the last
    int relationCount() const;

    AreaImpl& impl() { return *d_; }

private:
    std::unique_ptr<AreaImpl> d_;
};

// ---- Workspace ------------------------------------------------------------
struct Settings {
    bool deleted = false;    // SET DELETED: hide deleted records
    bool softSeek = false;   // SET SOFTSEEK
};

class Workspace : public xb::FieldProvider {
public:
    Workspace();
    ~Workspace() override;  // closes every area
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    Settings settings;
    bool netErr = false;  // NETERR(): the last open or append of this workspace failed

    int current() const { return current_; }
    void select(int area);                          // 0: the lowest free area
    int areaOf(std::string_view alias) const;        // 0 when no open area has it
    WorkArea& area() {                               // the current area
        if (size_t(current_) < areas_.size())
            if (WorkArea* a = areas_[size_t(current_)].get()) return *a;
        return area(current_);
    }
    WorkArea& area(int n);                           // creates the slot when needed (n >= 1)
    // The inside of the current area; nullptr while its slot was never made.
    // Kept beside the number so the calls of a scan reach it in one load.
    AreaImpl* currentImpl() const { return curImpl_; }
    WorkArea* findArea(int n) const;                 // nullptr when never used
    WorkArea* findAlias(std::string_view alias) const;
    int freeArea() const;                            // lowest number without an open table
    std::vector<WorkArea*> usedAreas() const;        // areas holding a table, by number
    void closeAll();

    // xb::FieldProvider
    bool hasField(std::string_view alias, std::string_view name) override;
    bool getField(std::string_view alias, std::string_view name, xb::Value& out) override;
    bool putField(std::string_view alias, std::string_view name, const xb::Value& v) override;
    bool isAlias(std::string_view alias) override;

    // While alive, `n` is the current area (for evaluating keys, filters and
    // relations in the area they belong to).
    class CurrentGuard {
    public:
        CurrentGuard(Workspace& ws, int n) : ws_(ws), prev_(ws.current_) { ws.setCurrent(n); }
        ~CurrentGuard() { ws_.setCurrent(prev_); }
    private:
        Workspace& ws_;
        int prev_;
    };

    // New workspaces start with these settings.
    static Settings& defaults();

private:
    WorkArea* resolve(std::string_view alias) const;
    void setCurrent(int n) {
        current_ = n;
        curImpl_ = size_t(n) < areas_.size() && areas_[size_t(n)] ? &areas_[size_t(n)]->impl() : nullptr;
    }
    int current_ = 1;
    AreaImpl* curImpl_ = nullptr;                   // of areas_[current_]
    std::vector<std::unique_ptr<WorkArea>> areas_;  // index = number
};

// The current thread's workspace (a thread starts with one of its own).
Workspace& workspace();
// Makes ws current for this thread (nullptr: the thread's own); returns the
// previous one. Also installs it as the thread's field provider.
Workspace* setWorkspace(Workspace* ws);
class WorkspaceSwitch {
public:
    explicit WorkspaceSwitch(Workspace& ws) : prev_(setWorkspace(&ws)) {}
    ~WorkspaceSwitch() { setWorkspace(prev_); }
    WorkspaceSwitch(const WorkspaceSwitch&) = delete;
    WorkspaceSwitch& operator=(const WorkspaceSwitch&) = delete;
private:
    Workspace* prev_;
};

// ---- Test hooks -------------------------------------------------------------
namespace testhooks {
// Called by a pack after each block of kept records is written to the new
// file (with the count so far); an exception thrown here makes the pack fail.
extern std::function<void(int64_t)> packWritten;
}

// ---- Files ----------------------------------------------------------------
// The process's private temporary directory (mode 0700, under TMPDIR or /tmp,
// created on first use, removed at exit); ends with "/".
const std::string& privateTempDir();
// The existing file the name stands for, matched without case in its
// directory ("\" taken as "/"); the name itself (with "/" separators) when none matches.
std::string resolveFile(std::string_view path);
// The name a new file gets: an existing file matched without case, else the
// last component in capitals.
std::string newFileName(std::string_view path);

// ---- Engine calls on the current work area --------------------------------
// Opening and creating.
void DBUSEAREA(bool newArea, std::string_view driver, std::string_view file,
               std::string_view alias = {}, bool shared = true, bool readOnly = false);
bool NETERR();
void NETERR(bool v);
// Creates (replacing a file of the same name that nobody holds open).
void DBCREATE(std::string_view file, const Structure& s, std::string_view driver = {});
void DBCREATE(std::string_view file, const xb::Value& structArray, std::string_view driver = {});
xb::Value DBSTRUCT();
Structure dbStruct();
void dbSetTemporary(bool on = true);

// Areas.
void DBCLOSEAREA();
void DBCLOSEALL();
int SELECT();                      // number of the current area
int SELECT(std::string_view alias);  // number of the area with that alias, 0 none
void DBSELECTAREA(int area);       // 0: the lowest free area
void DBSELECTAREA(std::string_view alias);  // throws XbError(EG_NOALIAS) when not open
std::string ALIAS(int area = 0);   // "" when nothing is open there
bool USED();

// Selects again, when it ends, the area that was selected when it began;
// given an area (0: none), selects that one meanwhile. The area selected is
// never 0, so selecting it again cannot fail.
class KeepSelection {
public:
    KeepSelection() : prev_(SELECT()) {}
    explicit KeepSelection(int area) : prev_(SELECT()) {
        if (area > 0) DBSELECTAREA(area);
    }
    ~KeepSelection() { DBSELECTAREA(prev_); }
    KeepSelection(const KeepSelection&) = delete;
    KeepSelection& operator=(const KeepSelection&) = delete;

private:
    int prev_;
};

// Orders.
void ORDLISTADD(std::string_view file);
void ORDLISTCLEAR();
void ORDCONDSET(const OrdCond& c);
void ORDCREATE(std::string_view file, std::string_view tag, std::string_view keyText,
               const xb::ExprPtr& key = nullptr, bool unique = false);
void DBCREATEINDEX(std::string_view file, std::string_view keyText,
                   const xb::ExprPtr& key = nullptr, bool unique = false);
int ordSetFocus(int order);
int ordSetFocus(std::string_view name);
int ordSetFocus();                 // the current number
int ORDCOUNT();
std::string ORDKEY(int order = 0);
std::string ORDBAGNAME(int order = 0);
bool ORDDESCEND(int order = 0);
void DBREINDEX();
IndexCheck ordCheck(int order = 0);

// Locks and writes.
bool FLOCK();
bool RLOCK();
bool DBRLOCK(int64_t recno);
void DBRUNLOCK(int64_t recno);
xb::Value DBRLOCKLIST();
void DBUNLOCK();
void DBUNLOCKALL();
void DBAPPEND(bool releaseLocks = true);
void DBCOMMIT();
void DBCOMMITALL();

// Moving.
bool DBSEEK(const xb::Value& key, std::optional<bool> soft = std::nullopt, bool last = false);
void DBSKIP(int64_t n = 1);
int64_t DBSKIPPER(int64_t n);
void DBGOTOP();
void DBGOBOTTOM();
void DBGOTO(int64_t recno);
int64_t RECNO();
// EOF is a macro of <cstdio>: the end-of-file test is Eof().
bool Eof();
bool Bof();
bool Found();
bool BOF();
bool FOUND();
double DBPOSITION();
void DBGOPOSITION(double percent);
int64_t ORDKEYNO();
int64_t ORDKEYCOUNT();

// Deleting.
void DBDELETE();
void DBRECALL();
bool DELETED();
bool Deleted();
void DBPACK();
void DBZAP();

// Counts and header.
int64_t LASTREC();
int64_t RECCOUNT();
xb::Date LUPDATE();

// Fields.
int FCOUNT();
int FIELDPOS(std::string_view name);
std::string FIELDNAME(int pos);
xb::Value FIELDGET(int pos);
void FIELDPUT(int pos, const xb::Value& v);
xb::Value fieldGet(std::string_view name);
void fieldPut(std::string_view name, const xb::Value& v);

// Relations.
void DBSETRELATION(int area, const xb::ExprPtr& key, std::string_view keyText);
void DBSETRELATION(std::string_view alias, const xb::ExprPtr& key, std::string_view keyText);
std::string DBRELATION(int n);
int DBRSELECT(int n);
void DBCLEARRELATION();

// Scopes and filters.
void DBSETSCOPE(int which, const xb::Value& v);
void DBCLEARSCOPE(int which = SCOPE_BOTH);
xb::Value DBSCOPE(int which);
void DBSETFILTER(const xb::ExprPtr& e, std::string_view text);
void DBSETFILTER(std::string_view text);
void DBCLEARFILTER();
std::string DBFILTER();

// Locate and continue in the current work area (WorkArea::locate).
bool DBLOCATE(std::function<bool()> cond);
bool DBLOCATE(std::string_view condText);
bool DBCONTINUE();

// Settings of the current workspace; each returns the previous value.
bool SETDELETED(bool on);
bool SETDELETED();
bool SETSOFTSEEK(bool on);

}  // namespace pyx::dbe
