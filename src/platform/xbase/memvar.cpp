/*
 * Turns each variable name into one permanent symbol with a small dense id and hangs both kinds of
 * variable on it. A public is reached through an atomic pointer in the symbol, so looking it up by
 * symbol takes no lock; declaring and releasing go through one mutex. Privates form a stack per
 * thread, with a table from symbol id to the topmost entry of that name, and each entry remembers
 * the one it hides. Scopes note the height of the stack when they open and unwind to it when they
 * end.
 */
#include "platform/xbase/memvar.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"

namespace pyx::xb {

// Either holds its value itself (Owned) or points at a C++ variable whose type is given by kind.
// The casts in readPublic and writePublic rely on kind and ptr having been set as a pair by
// bindPublic.
class PublicVar {
public:
    enum class Kind : uint8_t { Owned, ValuePtr, Str, Dbl, Int, Bool, Dt };
    std::string name;  // as declared
    Kind kind = Kind::Owned;
    Value owned;
    void* ptr = nullptr;
};

namespace {

struct SymbolImpl : Symbol {
    // Null while no public of this name is declared.
    std::atomic<PublicVar*> pub{nullptr};
};

struct Names {
    std::mutex mu;
    std::unordered_map<std::string, SymbolImpl*> byName;
    // Atomic so that topOf can read it without taking the mutex.
    std::atomic<uint32_t> count{0};
    // Every public ever declared; released ones stay allocated so a reader
    // racing with releasePublic never touches freed memory.
    std::deque<std::unique_ptr<PublicVar>> publics;
    std::map<std::string, SymbolImpl*> declared;  // upper name -> symbol with a public
};

Names& names() {
    static Names* n = new Names;  // never destroyed: symbols outlive every static
    return *n;
}

// Ids run from 0 without gaps, which lets them serve as indexes into each thread's top table. It
// takes the names mutex itself, so it must not be called with that mutex held.
SymbolImpl* internImpl(std::string_view name) {
    std::string up = upperName(name);
    auto& n = names();
    std::lock_guard lock(n.mu);
    auto it = n.byName.find(up);
    if (it != n.byName.end()) return it->second;
    auto* s = new SymbolImpl;
    s->name = up;
    s->id = n.count.load(std::memory_order_relaxed);
    n.byName.emplace(std::move(up), s);
    n.count.store(s->id + 1, std::memory_order_release);
    return s;
}

// The downcast holds because internImpl creates every symbol as a SymbolImpl; a Symbol built by
// hand must not be passed in.
const SymbolImpl* impl(const Symbol* s) { return static_cast<const SymbolImpl*>(s); }

// A repeated declaration with the same kind and pointer reuses the PublicVar, so references to it
// stay good. Any other combination gets a new one and the old one is left as it was, since a
// reader may still be holding it.
PublicVar* declareImpl(std::string_view name, PublicVar::Kind kind, void* ptr, Value initial) {
    // Interned before the lock is taken, because internImpl locks the same non-recursive mutex.
    SymbolImpl* sym = internImpl(name);
    auto& n = names();
    std::lock_guard lock(n.mu);
    PublicVar* p = sym->pub.load(std::memory_order_acquire);
    if (!p || p->kind != kind || p->ptr != ptr) {
        n.publics.push_back(std::make_unique<PublicVar>());
        p = n.publics.back().get();
        p->kind = kind;
        p->ptr = ptr;
    }
    p->name = std::string(name);
    if (kind == PublicVar::Kind::Owned) p->owned = std::move(initial);
    // Published last, with release order, so a thread that finds the pointer through findPublic
    // also sees kind and ptr filled in.
    sym->pub.store(p, std::memory_order_release);
    n.declared[sym->name] = sym;
    return p;
}

// ---- Private variables of this thread ----
struct PrivEntry {
    const Symbol* sym;
    Value val;
    // Index of the entry of the same name that this one hides, -1 when it hides none.
    int32_t prevTop;
};

struct PrivState {
    // A deque, because adding and removing at the back leaves references to the other entries
    // valid; declare hands such references out.
    std::deque<PrivEntry> entries;
    std::vector<int32_t> top;  // by symbol id: index into entries, -1 none
    std::vector<size_t> marks;
};
thread_local PrivState tPriv;

// Grows the table on demand to cover every symbol known so far, not just this one, which saves a
// resize for each new name. A later call may resize again and invalidate the reference.
int32_t& topOf(const Symbol* s) {
    auto& t = tPriv.top;
    if (s->id >= t.size()) t.resize(std::max<size_t>(s->id + 1, names().count.load(std::memory_order_acquire)), -1);
    return t[s->id];
}

// An entry at or above mark belongs to the current scope and is only given the new value. With
// mark 3, a top of 4 is reused, while a top of 2 belongs outside: a new entry is pushed with
// prevTop 2.
Value& declareAt(size_t mark, std::string_view name, Value initial) {
    const Symbol* sym = internName(name);
    int32_t& top = topOf(sym);
    if (top >= 0 && size_t(top) >= mark) {
        Value& v = tPriv.entries[size_t(top)].val;
        v = std::move(initial);
        return v;
    }
    tPriv.entries.push_back(PrivEntry{sym, std::move(initial), top});
    topOf(sym) = int32_t(tPriv.entries.size() - 1);
    return tPriv.entries.back().val;
}

[[noreturn]] void typeMismatch(const PublicVar& p, const Value& v) {
    throw XbError(EG_ARG, "type mismatch: " + p.name + " cannot hold a value of type " + v.typeLetter(), p.name);
}

}  // namespace

const Symbol* internName(std::string_view name) { return internImpl(name); }

// Walks both strings and, on a mismatch, goes back only to the last '*', letting it take one more
// character. For "U_WIN" against "U_*N" the star first stands for nothing, then "W", then "WI",
// after which the N matches.
bool nameMatches(std::string_view name, std::string_view pattern) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // With the name used up, only stars may be left in the pattern, since they can stand for
    // nothing.
    return p == pattern.size();
}

// ---- Publics ----

Value& declarePublic(std::string_view name, Value initial) {
    // A name bound to a C++ variable differs in kind, so declaring it here gives it a fresh owned
    // value and leaves that C++ variable untouched.
    return declareImpl(name, PublicVar::Kind::Owned, nullptr, std::move(initial))->owned;
}

// Binding does not change the variable: the empty initial value passed here is used for the Owned
// kind only.
void bindPublic(std::string_view name, std::string* var) { declareImpl(name, PublicVar::Kind::Str, var, {}); }
void bindPublic(std::string_view name, double* var) { declareImpl(name, PublicVar::Kind::Dbl, var, {}); }
void bindPublic(std::string_view name, int* var) { declareImpl(name, PublicVar::Kind::Int, var, {}); }
void bindPublic(std::string_view name, bool* var) { declareImpl(name, PublicVar::Kind::Bool, var, {}); }
void bindPublic(std::string_view name, Date* var) { declareImpl(name, PublicVar::Kind::Dt, var, {}); }
void bindPublic(std::string_view name, Value* var) { declareImpl(name, PublicVar::Kind::ValuePtr, var, {}); }

// The symbol itself stays, so holders of a Symbol pointer keep a valid one and simply find no
// public behind it.
void releasePublic(std::string_view name) {
    SymbolImpl* sym = internImpl(name);
    auto& n = names();
    std::lock_guard lock(n.mu);
    sym->pub.store(nullptr, std::memory_order_release);
    n.declared.erase(sym->name);
}

// The acquire load pairs with the release store in declareImpl.
PublicVar* findPublic(const Symbol* sym) { return impl(sym)->pub.load(std::memory_order_acquire); }

void readPublic(const PublicVar& p, Value& out) {
    using K = PublicVar::Kind;
    switch (p.kind) {
        case K::Owned: out = p.owned; break;
        case K::ValuePtr: out = *static_cast<const Value*>(p.ptr); break;
        case K::Str: out = *static_cast<const std::string*>(p.ptr); break;
        case K::Dbl: out = *static_cast<const double*>(p.ptr); break;
        case K::Int: out = *static_cast<const int*>(p.ptr); break;
        case K::Bool: out = *static_cast<const bool*>(p.ptr); break;
        case K::Dt: out = *static_cast<const Date*>(p.ptr); break;
    }
}

// Owned and Value variables take any type. The typed ones are checked before the assignment, so a
// mismatch throws and leaves the variable as it was.
void writePublic(PublicVar& p, const Value& v) {
    using K = PublicVar::Kind;
    switch (p.kind) {
        case K::Owned: p.owned = v; break;
        case K::ValuePtr: *static_cast<Value*>(p.ptr) = v; break;
        case K::Str:
            if (!v.isText()) typeMismatch(p, v);
            *static_cast<std::string*>(p.ptr) = v.str();
            break;
        case K::Dbl:
            if (!v.isNum()) typeMismatch(p, v);
            *static_cast<double*>(p.ptr) = v.num();
            break;
        // Fractions round half away from zero: 2.5 is stored as 3 and -2.5 as -3.
        case K::Int:
            if (!v.isNum()) typeMismatch(p, v);
            *static_cast<int*>(p.ptr) = int(std::lround(v.num()));
            break;
        case K::Bool:
            if (!v.isLogical()) typeMismatch(p, v);
            *static_cast<bool*>(p.ptr) = v.logical();
            break;
        case K::Dt:
            if (!v.isDate()) typeMismatch(p, v);
            *static_cast<Date*>(p.ptr) = v.date();
            break;
    }
}

bool isPublic(std::string_view name) { return findPublic(internName(name)) != nullptr; }

bool getPublic(std::string_view name, Value& out) {
    PublicVar* p = findPublic(internName(name));
    if (!p) return false;
    readPublic(*p, out);
    return true;
}

bool setPublic(std::string_view name, const Value& v) {
    PublicVar* p = findPublic(internName(name));
    if (!p) return false;
    writePublic(*p, v);
    return true;
}

NamedValues publicsMatching(std::string_view pattern) {
    // Only the pointers are collected under the lock. They stay valid after it because a PublicVar
    // is never freed.
    std::vector<PublicVar*> found;
    {
        auto& n = names();
        std::lock_guard lock(n.mu);
        for (auto& [up, sym] : n.declared)
            if (nameMatches(up, pattern))
                if (PublicVar* p = sym->pub.load(std::memory_order_acquire)) found.push_back(p);
    }
    NamedValues out;
    out.reserve(found.size());
    for (PublicVar* p : found) {
        Value v;
        readPublic(*p, v);
        out.emplace_back(p->name, std::move(v));
    }
    return out;
}

int restorePublics(const NamedValues& vars, std::string_view pattern) {
    int count = 0;
    for (const auto& [name, v] : vars) {
        if (!nameMatches(name, pattern)) continue;
        PublicVar* p = findPublic(internName(name));
        if (!p) continue;
        Value cur;
        readPublic(*p, cur);
        // Memo counts as character, so a saved memo can go back into a character variable and the
        // other way round.
        auto family = [](const Value& x) { return x.isMemo() ? 'C' : x.typeLetter(); };
        if (family(cur) != family(v)) continue;
        writePublic(*p, v);
        ++count;
    }
    return count;
}

// ---- Privates ----

PrivateScope::PrivateScope() : mark_(tPriv.entries.size()) {
    // depth_ is this scope's position in marks counted from 1, so the scope is innermost exactly
    // while marks.size() equals depth_.
    tPriv.marks.push_back(mark_);
    depth_ = tPriv.marks.size();
}

PrivateScope::~PrivateScope() {
    auto& st = tPriv;
    // Unwinds from the newest entry, because each step puts back the index the entry had hidden:
    // if entry 5 hid entry 2, the name's top becomes 2 again.
    while (st.entries.size() > mark_) {
        PrivEntry& e = st.entries.back();
        st.top[e.sym->id] = e.prevTop;
        st.entries.pop_back();
    }
    if (st.marks.size() >= depth_) st.marks.resize(depth_ - 1);
}

Value& PrivateScope::declare(std::string_view name, Value initial) {
    // An entry declared from an outer scope would land above the inner scope's mark and vanish
    // when that inner scope ends.
    if (tPriv.marks.size() != depth_)
        throw std::logic_error("PrivateScope::declare on a scope that is not the innermost");
    return declareAt(mark_, name, std::move(initial));
}

Value& declarePrivate(std::string_view name, Value initial) {
    // With no scope open the mark is 0, so any existing private of the name is set again, and no
    // scope's end removes it.
    size_t mark = tPriv.marks.empty() ? 0 : tPriv.marks.back();
    return declareAt(mark, name, std::move(initial));
}

Value* findPrivate(const Symbol* sym) {
    auto& t = tPriv.top;
    // An id beyond the table was never declared on this thread; the lookup leaves the table as it
    // is instead of growing it.
    if (sym->id >= t.size()) return nullptr;
    int32_t i = t[sym->id];
    return i < 0 ? nullptr : &tPriv.entries[size_t(i)].val;
}

Value* findPrivate(std::string_view name) { return findPrivate(internName(name)); }

// ---- Either ----

bool variableExists(std::string_view name) {
    const Symbol* s = internName(name);
    return findPrivate(s) || findPublic(s);
}

// Leaves out untouched when it returns false; variableValue relies on this to give nil.
bool getVariable(std::string_view name, Value& out) {
    const Symbol* s = internName(name);
    if (Value* v = findPrivate(s)) {
        out = *v;
        return true;
    }
    if (PublicVar* p = findPublic(s)) {
        readPublic(*p, out);
        return true;
    }
    return false;
}

bool setVariable(std::string_view name, const Value& v) {
    const Symbol* s = internName(name);
    if (Value* pv = findPrivate(s)) {
        *pv = v;
        return true;
    }
    if (PublicVar* p = findPublic(s)) {
        writePublic(*p, v);
        return true;
    }
    return false;
}

Value publicValue(std::string_view name) {
    Value v;
    getPublic(name, v);
    return v;
}

Value variableValue(std::string_view name) {
    Value v;
    getVariable(name, v);
    return v;
}

void putPublic(std::string_view name, const Value& v) {
    // A bound variable that rejects the type throws out of setPublic, so it is not replaced by an
    // owned one.
    if (!setPublic(name, v)) declarePublic(name, v);
}

}  // namespace pyx::xb
