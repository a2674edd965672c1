// The work area: scopes, filters, locate and relations.
#include "platform/dbe/area.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dbe/area_helpers.h"
#include "platform/dbe/evaluator.h"
#include "platform/xbase/rtl.h"

namespace pyx::dbe {

using namespace areadetail;

// ---- Scopes, filters, relations ----------------------------------------------------

void WorkArea::setScope(int which, const xb::Value& v) {
    AreaImpl& a = *d_;
    // A scope belongs to the order a.ord() yields; without one the call does nothing and raises no
    // error.
    Order* o = a.ord();
    if (!o) return;
    a.goCold();
    auto set = [&](bool& has, xb::Value& val, std::string& key) {
        if (v.isNil()) {
            has = false;
            val = xb::Value();
            key.clear();
        } else {
            has = true;
            val = v;
            // The value is kept as given, for scope() to hand back, beside the key bytes made from
            // it for this order.
            key = a.keyBytes(v, *o, true);
        }
    };
    // SCOPE_BOTH passes this test and the next, so one value sets both ends, and a nil clears
    // both, which is how clearScope() works.
    if (which == SCOPE_TOP || which == SCOPE_BOTH) set(o->hasTop, o->top, o->topKey);
    if (which == SCOPE_BOTTOM || which == SCOPE_BOTH) set(o->hasBottom, o->bottom, o->bottomKey);
}

void WorkArea::clearScope(int which) { setScope(which, xb::Value()); }

xb::Value WorkArea::scope(int which) const {
    const Order* o = pick(*d_, 0);
    if (!o) return {};
    // SCOPE_BOTH gives the top value here, as does anything else but SCOPE_BOTTOM.
    return which == SCOPE_BOTTOM ? o->bottom : o->top;
}

void WorkArea::setFilter(const xb::ExprPtr& e, std::string_view text) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSETFILTER");
    // Blank text clears the filter only when no expression comes with it; an expression with blank
    // text is still installed.
    if (trim(text).empty() && !e) {
        a.filter = KeyEval{};
        return;
    }
    KeyEval k;
    if (e) {
        k.text = std::string(text);
        k.expr = e;
    } else {
        k = a.compile(text);
    }
    // Assigned last, so a compile that throws leaves the previous filter in force. The area is not
    // moved: the current record may fail the new filter.
    a.filter = std::move(k);
}

void WorkArea::setFilter(std::string_view text) { setFilter(nullptr, text); }
void WorkArea::clearFilter() { d_->filter = KeyEval{}; }
const std::string& WorkArea::filterText() const { return d_->filter.text; }

namespace {
// Scans on from the current record for the first record the condition holds for.
bool scanLocate(WorkArea& w, AreaImpl& a) {
    while (!w.eof()) {
        bool match = false;
        {
            // The guard ends with this block, so the previous area is current again before skip()
            // runs, and also when the condition throws.
            Workspace::CurrentGuard g(a.ws, a.number);
            match = a.locateCond();
        }
        if (match) {
            a.found = true;
            return true;
        }
        w.skip(1);
    }
    a.found = false;
    return false;
}
}  // namespace

bool WorkArea::locate(std::function<bool()> cond) {
    AreaImpl& a = *d_;
    a.requireUsed("DBLOCATE");
    a.locateCond = std::move(cond);
    // An empty function has by now replaced the stored condition, so a later continueLocate()
    // finds nothing either.
    if (!a.locateCond) {
        a.found = false;
        return false;
    }
    goTop();
    return scanLocate(*this, a);
}

bool WorkArea::locate(const xb::ExprPtr& e, std::string_view text) {
    AreaImpl& a = *d_;
    a.requireUsed("DBLOCATE");
    // The stored condition outlives this call, as continueLocate() evaluates it again, so the
    // lambda shares ownership of the key. The raw area pointer is enough because the lambda is
    // stored in that same area.
    auto k = std::make_shared<KeyEval>();
    if (e) {
        k->text = std::string(text);
        k->expr = e;
    } else {
        *k = a.compile(text);
    }
    AreaImpl* ap = &a;
    return locate([ap, k] { return ap->evalIn(*k).logical(); });
}

bool WorkArea::continueLocate() {
    AreaImpl& a = *d_;
    a.requireUsed("DBCONTINUE");
    if (!a.locateCond) {
        a.found = false;
        return false;
    }
    // Steps off the current record first, or the last match would be found again.
    if (!eof()) skip(1);
    return scanLocate(*this, a);
}

bool WorkArea::hasLocate() const { return bool(d_->locateCond); }

void WorkArea::setRelation(int target, const xb::ExprPtr& key, std::string_view keyText) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSETRELATION");
    Relation r;
    r.target = target;
    if (key) {
        r.key.text = std::string(keyText);
        r.key.expr = key;
    } else {
        r.key = a.compile(keyText);
    }
    // Set for both branches, so relationText() returns the caller's wording.
    r.key.text = std::string(keyText);
    // Relations add up: a second one to the same target does not replace the first.
    a.rels.push_back(std::move(r));
    a.syncRelations();
}

void WorkArea::clearRelations() { d_->rels.clear(); }

std::string WorkArea::relationText(int n) const {
    // Numbers are 1-based: with two relations, 2 reads index 1, while 0 and 3 give an empty
    // string.
    if (n < 1 || n > int(d_->rels.size())) return {};
    return d_->rels[size_t(n) - 1].key.text;
}

int WorkArea::relationTarget(int n) const {
    if (n < 1 || n > int(d_->rels.size())) return 0;
    return d_->rels[size_t(n) - 1].target;
}

int WorkArea::relationCount() const { return int(d_->rels.size()); }

}  // namespace pyx::dbe
