/*
 * Implements array operations with 1-based positions on top of zero-based vectors. Searching and
 * sorting share range, which clamps the requested part to the array, and sameKind, which decides
 * whether two values may be compared directly. Both accept a code block in place of the built-in
 * comparison. Cloning recurses between aclone and acloneValue to reach nested arrays.
 */
#include "platform/xbase/arrays.h"

#include <algorithm>

#include "platform/xbase/rtl.h"

namespace pyx::xb {

namespace {
// The sub-range [from, to) that start and count name.
void range(const Array& a, long start, long count, size_t& from, size_t& to) {
    // With 5 elements, start 3 and count 2 give from 2 and to 4. A negative count runs to the end,
    // and a start past the end gives an empty range.
    if (start < 1) start = 1;
    from = std::min(size_t(start - 1), a.size());
    to = count < 0 ? a.size() : std::min(a.size(), from + size_t(count));
}

bool sameKind(const Value& x, const Value& y) {
    return x.type() == y.type() || (x.isText() && y.isText());
}

bool ascending(const Value& x, const Value& y) {
    // Values of different kinds are ordered by type number, so a mixed array still sorts into
    // groups.
    if (!sameKind(x, y)) return int(x.type()) < int(y.type());
    // Arrays and blocks rank as equal among themselves, so the stable sort keeps their order.
    if (x.isArray() || x.isBlock()) return false;
    return compareValues(x, y, true) < 0;
}
}  // namespace

void aadd(Array& a, Value v) { a.push_back(std::move(v)); }

void asize(Array& a, long n) { a.resize(n < 0 ? 0 : size_t(n)); }

void ains(Array& a, long pos) {
    if (pos < 1 || size_t(pos) > a.size()) return;
    // The length stays fixed and the last element is lost: inserting at 2 turns {A, B, C} into {A,
    // C, B}, then the moved C is overwritten with an empty Value.
    std::rotate(a.begin() + (pos - 1), a.end() - 1, a.end());
    a[size_t(pos - 1)] = Value();
}

void adel(Array& a, long pos) {
    if (pos < 1 || size_t(pos) > a.size()) return;
    a.erase(a.begin() + (pos - 1));
    a.emplace_back();
}

long ascan(const Array& a, const Value& target, long start, long count) {
    size_t from = 0, to = 0;
    range(a, start, count, from, to);
    for (size_t i = from; i < to; ++i) {
        if (target.isBlock()) {
            // The block receives the element and its 1-based position.
            std::vector<Value> args{a[i], Value(int64_t(i + 1))};
            if (target.call(args).logical()) return long(i) + 1;
        } else if (sameKind(a[i], target) && valuesEqual(a[i], target, false)) {
            return long(i) + 1;
        }
    }
    return 0;
}

void asort(Array& a, long start, long count, const Value& block) {
    size_t from = 0, to = 0;
    range(a, start, count, from, to);
    if (block.isBlock()) {
        // The block must return true only when x belongs strictly before y, as std::stable_sort
        // requires.
        std::stable_sort(a.begin() + from, a.begin() + to, [&](const Value& x, const Value& y) {
            std::vector<Value> args{x, y};
            return block.call(args).logical();
        });
    } else {
        std::stable_sort(a.begin() + from, a.begin() + to, ascending);
    }
}

Array aclone(const Array& a) {
    Array out;
    out.reserve(a.size());
    for (const Value& v : a) out.push_back(acloneValue(v));
    return out;
}

Value acloneValue(const Value& v) {
    if (!v.isArray() || !v.arr()) return v;
    return Value::array(aclone(*v.arr()));
}

}  // namespace pyx::xb
