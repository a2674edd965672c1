// Workspaces and the engine calls on the current work area.
#include <algorithm>

#include "platform/dbe/area.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/dbf.h"
#include "platform/dbe/driver.h"
#include "platform/dbe/evaluator.h"
#include "platform/dbe/os.h"

namespace pyx::dbe {

// ---- Structures --------------------------------------------------------------

Structure structureFromArray(const xb::Value& a) {
    if (!a.isArray()) throw xb::XbError(xb::EG_ARG, "structure is not an array", "DBCREATE");
    Structure s;
    for (const xb::Value& row : *a.arr()) {
        // A row may hold more than four elements; the extra ones are ignored. The size is tested
        // before any element is read, since the next check indexes up to r[3].
        if (!row.isArray() || row.arr()->size() < 4)
            throw xb::XbError(xb::EG_ARG, "structure row is not {name, type, width, decimals}", "DBCREATE");
        const auto& r = *row.arr();
        // The type text must not be empty because only its first character is kept: "Character"
        // gives 'C'. An empty name, or a width out of range, is not caught here.
        if (!r[0].isText() || !r[1].isText() || r[1].str().empty() || !r[2].isNum() || !r[3].isNum())
            throw xb::XbError(xb::EG_ARG, "structure row is not {name, type, width, decimals}", "DBCREATE");
        // The numbers are cut to whole ones, so a width of 10.9 becomes 10.
        s.push_back(FieldSpec{r[0].str(), r[1].str()[0], int(r[2].num()), int(r[3].num())});
    }
    return s;
}

// Writes the row layout that structureFromArray reads, with the type as a text of one character,
// so an array made here can be passed to DBCREATE.
xb::Value structureToArray(const Structure& s) {
    xb::Array rows;
    for (const auto& f : s)
        rows.push_back(xb::Value::array({xb::Value(f.name), xb::Value(std::string(1, f.type)), xb::Value(f.width),
                                         xb::Value(f.dec)}));
    return xb::Value::array(std::move(rows));
}

// ---- Workspace -----------------------------------------------------------------

Settings& Workspace::defaults() {
    // One object for the whole process, built on the first call. The Workspace constructor
    // initialises its settings from it.
    static Settings s;
    return s;
}

Workspace::Workspace() : settings(defaults()) {}

// A destructor must not let an exception out, so errors from closing are dropped here; call
// closeAll() first to see them. The field provider is reset only when it is this workspace,
// because another one may have been installed since.
Workspace::~Workspace() {
    try {
        closeAll();
    } catch (...) {
    }
    if (xb::fieldProvider() == this) xb::setFieldProvider(nullptr);
}

// Zero or a negative number asks for the lowest free area. The upper bound is tested after that
// choice, so it also catches the case where every area is taken.
void Workspace::select(int n) {
    if (n <= 0) n = freeArea();
    if (n > 65535) throw xb::XbError(xb::EG_ARG, "work area number out of range", "DBSELECTAREA");
    setCurrent(n);
}

// Makes the area on first use. The slot index is the area number and slot 0 stays empty: area(5)
// on an empty list grows it to six slots and fills only slot 5. The areas are held by pointer, so
// growing the list does not move those already handed out.
WorkArea& Workspace::area(int n) {
    if (n < 1 || n > 65535) throw xb::XbError(xb::EG_ARG, "work area number out of range", "DBSELECTAREA");
    if (size_t(n) >= areas_.size()) areas_.resize(size_t(n) + 1);
    if (!areas_[size_t(n)]) {
        areas_[size_t(n)] = std::make_unique<WorkArea>(*this, n);
        // An area can be current before its object exists, so the cached pointer to the current
        // area's inside has to be set at the moment the object is made.
        if (n == current_) curImpl_ = &areas_[size_t(n)]->impl();
    }
    return *areas_[size_t(n)];
}

// Never makes an area: a number out of range or a slot not yet used gives null. The area returned
// may have no table open, so callers test used() themselves.
WorkArea* Workspace::findArea(int n) const {
    if (n < 1 || size_t(n) >= areas_.size()) return nullptr;
    return areas_[size_t(n)].get();
}

// Case does not matter, and areas without a table are passed over. If two areas carry the same
// alias, the lower number wins.
WorkArea* Workspace::findAlias(std::string_view alias) const {
    if (alias.empty()) return nullptr;
    for (const auto& a : areas_)
        if (a && a->used() && os::iequals(a->alias(), alias)) return a.get();
    return nullptr;
}

// Returns 0 when no open table has the alias; real area numbers start at 1.
int Workspace::areaOf(std::string_view alias) const {
    WorkArea* a = findAlias(alias);
    return a ? a->number() : 0;
}

// An area that was closed counts as free again. When slots 1 to 3 are all in use the list has size
// 4, so 4 is the answer; the max with 1 covers the list that is still empty. With all 65535 in use
// the result is 65536, which select() refuses.
int Workspace::freeArea() const {
    for (size_t n = 1; n < areas_.size(); ++n)
        if (!areas_[n] || !areas_[n]->used()) return int(n);
    return int(std::max<size_t>(areas_.size(), 1));
}

std::vector<WorkArea*> Workspace::usedAreas() const {
    std::vector<WorkArea*> out;
    for (const auto& a : areas_)
        if (a && a->used()) out.push_back(a.get());
    return out;
}

// Goes on past an area that fails to close, so one error does not leave the others open. The first
// error is thrown again at the end and later ones are lost.
void Workspace::closeAll() {
    std::exception_ptr err;
    for (auto& a : areas_) {
        if (!a) continue;
        try {
            a->close();
        } catch (...) {
            if (!err) err = std::current_exception();
        }
    }
    if (err) std::rethrow_exception(err);
}

// An empty alias and the word FIELD both mean the current area, and FIELD is tested before the
// real aliases. Null is returned when the area found has no table, which lets the field calls
// below skip that check.
WorkArea* Workspace::resolve(std::string_view alias) const {
    WorkArea* a;
    if (alias.empty() || os::iequals(alias, "FIELD"))
        a = findArea(current_);
    else
        a = findAlias(alias);
    return a && a->used() ? a : nullptr;
}

bool Workspace::hasField(std::string_view alias, std::string_view name) {
    WorkArea* a = resolve(alias);
    return a && a->fieldPos(name) > 0;
}

// Field positions count from 1, so 0 means there is no such field. On false, out keeps the value
// it had.
bool Workspace::getField(std::string_view alias, std::string_view name, xb::Value& out) {
    WorkArea* a = resolve(alias);
    if (!a) return false;
    int p = a->fieldPos(name);
    if (!p) return false;
    out = a->get(p);
    return true;
}

// False means that no table or no field matched and nothing was written.
bool Workspace::putField(std::string_view alias, std::string_view name, const xb::Value& v) {
    WorkArea* a = resolve(alias);
    if (!a) return false;
    int p = a->fieldPos(name);
    if (!p) return false;
    a->put(p, v);
    return true;
}

bool Workspace::isAlias(std::string_view alias) { return findAlias(alias) != nullptr; }

namespace {
// tCurrent is only borrowed and may point to a workspace passed to setWorkspace; tOwn holds the
// one the thread made for itself, which is destroyed when the thread ends.
thread_local Workspace* tCurrent = nullptr;
thread_local std::unique_ptr<Workspace> tOwn;

Workspace& own() {
    if (!tOwn) tOwn = std::make_unique<Workspace>();
    return *tOwn;
}
}  // namespace

Workspace& workspace() {
    // The first call in a thread falls back to its own workspace and registers it as the field
    // provider. Later calls only read the pointer.
    if (!tCurrent) [[unlikely]] {
        tCurrent = &own();
        xb::setFieldProvider(tCurrent);
    }
    return *tCurrent;
}

// Takes no ownership: ws must outlive its time as the current workspace. Null selects the thread's
// own one. The result is null if the thread had none yet, and it can be passed back later to
// restore the former state in either case.
Workspace* setWorkspace(Workspace* ws) {
    Workspace* prev = tCurrent;
    tCurrent = ws ? ws : &own();
    xb::setFieldProvider(tCurrent);
    return prev;
}

// ---- Engine calls ----------------------------------------------------------------

namespace {

[[gnu::always_inline]] inline WorkArea& cur() { return workspace().area(); }

// Kept out of line and marked cold so that the inlined check in used() adds little to each caller.
[[noreturn, gnu::cold, gnu::noinline]] void noTable(const char* op) {
    throw xb::XbError(EG_NOTABLE, "no table in use", op);
}

[[noreturn, gnu::cold, gnu::noinline]] void noField() {
    throw xb::XbError(xb::EG_BOUND, "no field at that position", "FIELDGET");
}

// The current area's inside when its slot exists: one load for the calls of a scan.
[[gnu::always_inline]] inline AreaImpl* curImpl() {
    // Reads tCurrent directly and makes nothing, so the result is null before the thread's first
    // workspace() call. Callers need a path for null.
    Workspace* ws = tCurrent;
    return ws ? ws->currentImpl() : nullptr;
}

// Entry for calls that make no sense without a table: it throws EG_NOTABLE under the name of the
// call. Those that go through cur() instead leave the answer for an empty area to WorkArea.
[[gnu::always_inline]] inline WorkArea& used(const char* op) {
    WorkArea& a = cur();
    if (!a.impl().isUsed) noTable(op);
    return a;
}

// The server engine is there only for paths of a server the thread reaches.
void checkDriver(std::string_view driver, const char* op, std::string_view file = {}) {
    // Case and trailing blanks do not count, so "dbfntx  " is accepted, and an empty name stands
    // for DBFNTX.
    std::string d = os::upper(driver);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (d.empty() || d == "DBFNTX") return;
    // The path gets the same slash treatment as in dataFile before the server lookup. Without a
    // file name this driver is refused.
    if (d == "ADSDBE" && !file.empty() && threadServerFor(os::slashes(file))) return;
    throw xb::XbError(EG_UNSUPPORTED, "unknown database driver " + d, op);
}

// Trims blanks at both ends and adds the default extension: " cust " becomes "cust.DBF", while
// "cust.tmp" stays as it is. A name of blanks only is an error.
std::string dataFile(std::string_view file) {
    std::string p = os::slashes(file);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    if (p.empty()) throw xb::XbError(xb::EG_ARG, "no file name", "DBCREATE");
    if (!os::hasExtension(p)) p += ".DBF";
    return p;
}

}  // namespace

void DBUSEAREA(bool newArea, std::string_view driver, std::string_view file, std::string_view alias, bool shared,
               bool readOnly) {
    Workspace& ws = workspace();
    // Comes before any change of state, so an unknown driver leaves both the selected area and
    // NETERR as they were.
    checkDriver(driver, "DBUSEAREA", file);
    // Cleared before the open, so that an open that throws does not leave the flag of an earlier
    // call standing.
    ws.netErr = false;
    // The new area becomes current before the open and stays selected if the open fails.
    if (newArea) ws.select(0);
    WorkArea& a = ws.area();
    a.open(file, alias, shared, readOnly);
    ws.netErr = a.neterr();
}

bool NETERR() { return workspace().netErr; }
void NETERR(bool v) { workspace().netErr = v; }

void DBCREATE(std::string_view file, const Structure& s, std::string_view driver) {
    checkDriver(driver, "DBCREATE", file);
    // The driver name is only checked, not passed on: TableFile::create picks server or file by
    // the path.
    TableFile::create(newFileName(dataFile(file)), s);
}

void DBCREATE(std::string_view file, const xb::Value& structArray, std::string_view driver) {
    DBCREATE(file, structureFromArray(structArray), driver);
}

// Without a table the result is an empty array, not an error.
xb::Value DBSTRUCT() {
    WorkArea& a = cur();
    if (!a.used()) return xb::Value::array();
    return structureToArray(a.structure());
}

Structure dbStruct() {
    WorkArea& a = cur();
    return a.used() ? a.structure() : Structure{};
}

void dbSetTemporary(bool on) { used("DBSETTEMPORARY").setTemporary(on); }

void DBCLOSEAREA() { cur().close(); }
void DBCLOSEALL() { workspace().closeAll(); }
int SELECT() { return workspace().current(); }
int SELECT(std::string_view alias) { return workspace().areaOf(alias); }
void DBSELECTAREA(int area) { workspace().select(area); }

void DBSELECTAREA(std::string_view alias) {
    Workspace& ws = workspace();
    int n = ws.areaOf(alias);
    // This check is needed because select(0) would not fail but quietly move to a free area.
    // SELECT(alias) reports the same case by returning 0.
    if (!n) throw xb::XbError(EG_NOALIAS, "alias does not exist: " + std::string(alias), "DBSELECTAREA");
    ws.select(n);
}

std::string ALIAS(int area) {
    Workspace& ws = workspace();
    // Area 0 means the current one. findArea is used so that asking for an alias does not make an
    // area.
    WorkArea* a = ws.findArea(area == 0 ? ws.current() : area);
    return a && a->used() ? a->alias() : std::string();
}

bool USED() { return cur().used(); }

void ORDLISTADD(std::string_view file) { used("ORDLISTADD").ordListAdd(file); }
void ORDLISTCLEAR() { cur().ordListClear(); }
void ORDCONDSET(const OrdCond& c) { cur().ordCondSet(c); }

void ORDCREATE(std::string_view file, std::string_view tag, std::string_view keyText, const xb::ExprPtr& key,
               bool unique) {
    used("ORDCREATE").ordCreate(file, tag, keyText, key, unique);
}

void DBCREATEINDEX(std::string_view file, std::string_view keyText, const xb::ExprPtr& key, bool unique) {
    used("DBCREATEINDEX").ordCreate(file, {}, keyText, key, unique);
}

int ordSetFocus(int order) { return cur().ordSetFocus(order); }
int ordSetFocus(std::string_view name) { return cur().ordSetFocus(name); }
int ordSetFocus() { return cur().ordNumber(); }
int ORDCOUNT() { return cur().ordCount(); }
std::string ORDKEY(int order) { return cur().ordKey(order); }
std::string ORDBAGNAME(int order) { return cur().ordBagName(order); }
bool ORDDESCEND(int order) { return cur().ordDescend(order); }
void DBREINDEX() { used("DBREINDEX").reindex(); }
IndexCheck ordCheck(int order) { return used("ORDCHECK").ordCheck(order); }

bool FLOCK() { return used("FLOCK").flock(); }
bool RLOCK() { return used("RLOCK").rlock(); }
bool DBRLOCK(int64_t recno) { return used("DBRLOCK").rlock(recno); }
void DBRUNLOCK(int64_t recno) { cur().unlock(recno); }

xb::Value DBRLOCKLIST() {
    xb::Array out;
    // Record numbers are handed out as doubles, which hold whole numbers exactly up to 2 to the
    // 53rd.
    for (int64_t r : cur().lockList()) out.push_back(xb::Value(double(r)));
    return xb::Value::array(std::move(out));
}

void DBUNLOCK() { cur().unlock(); }

void DBUNLOCKALL() {
    for (WorkArea* a : workspace().usedAreas()) a->unlock();
}

void DBAPPEND(bool releaseLocks) {
    Workspace& ws = workspace();
    WorkArea& a = used("DBAPPEND");
    a.append(releaseLocks);
    // Copies the outcome from the area to the workspace, where NETERR() reads it. If append
    // throws, the flag keeps its former value.
    ws.netErr = a.neterr();
}

void DBCOMMIT() { cur().commit(); }

void DBCOMMITALL() {
    for (WorkArea* a : workspace().usedAreas()) a->commit();
}

bool DBSEEK(const xb::Value& key, std::optional<bool> soft, bool last) { return used("DBSEEK").seek(key, soft, last); }
namespace {
// Out of line, so the step in record order keeps a short entry.
[[gnu::noinline]] void skipOther(AreaImpl* d, int64_t n) {
    // Tries the short step along an order for a move of one record; when nextOrdered() declines,
    // the general skip does the whole move. A null d or an area without a table ends in used(),
    // which throws.
    if (n == 1 && d && d->isUsed && d->nextOrdered()) return;
    used("DBSKIP").skip(n);
}
}  // namespace

void DBSKIP(int64_t n) {
    // Three stages, cheapest first: the step in record order, the step along an order, then the
    // general skip. Moves other than one record forward go to the general skip at once.
    AreaImpl* d = curImpl();
    if (n == 1 && d && d->isUsed && d->nextPlain()) [[likely]]
        return;
    skipOther(d, n);
}
int64_t DBSKIPPER(int64_t n) { return used("DBSKIPPER").skipper(n); }
void DBGOTOP() { used("DBGOTOP").goTop(); }
void DBGOBOTTOM() { used("DBGOBOTTOM").goBottom(); }
void DBGOTO(int64_t recno) { used("DBGOTO").goTo(recno); }
int64_t RECNO() { return cur().recNo(); }
bool Eof() {
    // An area without a table counts as being at the end, so a loop that runs until Eof() stops
    // there instead of failing.
    const AreaImpl* a = curImpl();
    if (!a) [[unlikely]]
        a = &cur().impl();
    return !a->isUsed || a->eof;
}
bool Bof() { return cur().bof(); }
bool Found() { return cur().found(); }
bool BOF() { return cur().bof(); }
bool FOUND() { return cur().found(); }
double DBPOSITION() { return cur().position(); }
void DBGOPOSITION(double percent) { used("DBGOPOSITION").goPosition(percent); }
int64_t ORDKEYNO() { return cur().keyNo(); }
int64_t ORDKEYCOUNT() { return cur().keyCount(); }

void DBDELETE() { used("DBDELETE").del(); }
void DBRECALL() { used("DBRECALL").recall(); }
bool DELETED() { return cur().deleted(); }
bool Deleted() { return cur().deleted(); }
void DBPACK() { used("DBPACK").pack(); }
void DBZAP() { used("DBZAP").zap(); }

int64_t LASTREC() { return cur().lastRec(); }
int64_t RECCOUNT() { return cur().lastRec(); }
xb::Date LUPDATE() { return cur().lastUpdate(); }

int FCOUNT() { return cur().fieldCount(); }
int FIELDPOS(std::string_view name) { return cur().fieldPos(name); }
std::string FIELDNAME(int pos) { return cur().fieldName(pos); }
// The field reads of a scan: straight to the record image of the current area.
xb::Value FIELDGET(int pos) {
    // The quick path needs an existing area with a table. Otherwise used() makes the lookup again
    // and throws if there really is no table.
    AreaImpl* a = curImpl();
    if (!a || !a->isUsed) [[unlikely]]
        a = &used("FIELDGET").impl();
    // In bytes: no division by the size of a field entry.
    const auto& fs = a->fields;
    // With three fields, bytes is three entries long: position 3 gives an offset of two entries
    // and passes, position 4 gives three and is refused. Position 0 stays huge after the
    // multiplication too, so one comparison covers both ends.
    const size_t bytes = size_t(reinterpret_cast<const char*>(fs.data() + fs.size()) -
                                reinterpret_cast<const char*>(fs.data()));
    // pos below 1 wraps to a huge index.
    if ((size_t(pos) - 1) * sizeof(DbfField) >= bytes) [[unlikely]]
        noField();
    return a->field(fs[size_t(pos) - 1]);
}
void FIELDPUT(int pos, const xb::Value& v) { used("FIELDPUT").put(pos, v); }
xb::Value fieldGet(std::string_view name) { return used("FIELDGET").get(name); }
void fieldPut(std::string_view name, const xb::Value& v) { used("FIELDPUT").put(name, v); }

void DBSETRELATION(int area, const xb::ExprPtr& key, std::string_view keyText) {
    used("DBSETRELATION").setRelation(area, key, keyText);
}

void DBSETRELATION(std::string_view alias, const xb::ExprPtr& key, std::string_view keyText) {
    // The alias is turned into an area number now, so the relation is set on the number and not on
    // the name.
    int n = workspace().areaOf(alias);
    if (!n) throw xb::XbError(EG_NOALIAS, "alias does not exist: " + std::string(alias), "DBSETRELATION");
    DBSETRELATION(n, key, keyText);
}

std::string DBRELATION(int n) { return cur().relationText(n); }
int DBRSELECT(int n) { return cur().relationTarget(n); }
void DBCLEARRELATION() { cur().clearRelations(); }

void DBSETSCOPE(int which, const xb::Value& v) { used("DBSETSCOPE").setScope(which, v); }
void DBCLEARSCOPE(int which) { cur().clearScope(which); }
xb::Value DBSCOPE(int which) { return cur().scope(which); }
void DBSETFILTER(const xb::ExprPtr& e, std::string_view text) { used("DBSETFILTER").setFilter(e, text); }
void DBSETFILTER(std::string_view text) { used("DBSETFILTER").setFilter(text); }
void DBCLEARFILTER() { cur().clearFilter(); }
std::string DBFILTER() { return cur().filterText(); }
bool DBLOCATE(std::function<bool()> cond) { return used("DBLOCATE").locate(std::move(cond)); }
// No condition function is given here; the text alone describes what to look for.
bool DBLOCATE(std::string_view condText) { return used("DBLOCATE").locate(nullptr, condText); }
bool DBCONTINUE() { return used("DBCONTINUE").continueLocate(); }

// Returns the former setting, so a caller can switch it for a while and then put it back.
bool SETDELETED(bool on) {
    bool prev = workspace().settings.deleted;
    workspace().settings.deleted = on;
    return prev;
}

bool SETDELETED() { return workspace().settings.deleted; }

// Works like SETDELETED: the former value is read before the new one is stored.
bool SETSOFTSEEK(bool on) {
    bool prev = workspace().settings.softSeek;
    workspace().settings.softSeek = on;
    return prev;
}

}  // namespace pyx::dbe
