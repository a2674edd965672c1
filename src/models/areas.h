#pragma once
// Work areas handed in by the caller, read in place: the selected area is
// never moved, so every function leaves the caller's selection as it was.
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx::models::detail {

// The area when it holds a table, else nullptr (0 and unused areas).
inline dbe::WorkArea* area(int n) {
    if (n <= 0) return nullptr;
    dbe::WorkArea* a = dbe::workspace().findArea(n);
    return a && a->used() ? a : nullptr;
}

inline std::string text(dbe::WorkArea& a, const char* field) { return a.get(field).str(); }
inline double num(dbe::WorkArea& a, const char* field) { return a.get(field).num(); }
inline xb::Date date(dbe::WorkArea& a, const char* field) { return a.get(field).date(); }

// Restores an area's controlling order and record.
class KeepPlace {
public:
    explicit KeepPlace(dbe::WorkArea& a) : a_(a), order_(a.ordNumber()), rec_(a.recNo()) {}
    ~KeepPlace() {
        a_.ordSetFocus(order_);
        a_.goTo(rec_);
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    dbe::WorkArea& a_;
    int order_;
    int64_t rec_;
};

}  // namespace pyx::models::detail
