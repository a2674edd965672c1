// The pick list over the table of the current work area.
#include <algorithm>
#include <cctype>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {

std::string upperText(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

// Without an active order there is no key, which differs from a key that is empty.
std::optional<xb::Value> currentKey() {
    std::string key = dbe::ORDKEY();
    if (key.empty()) return std::nullopt;
    return xb::evalText(key);
}

// Values of different types are unequal, with no conversion. Types not listed, such as blocks,
// count as different even from themselves; two nil values are equal.
bool sameValue(const xb::Value& a, const xb::Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isText()) return a.str() == b.str();
    if (a.isNum()) return a.num() == b.num();
    if (a.isDate()) return a.date() == b.date();
    if (a.isLogical()) return a.logical() == b.logical();
    return a.isNil();
}

// Mixed or other types give false, which ends the upward walk in TBPOSKOR.
bool greater(const xb::Value& a, const xb::Value& b) {
    if (a.isText() && b.isText()) return a.str() > b.str();
    if (a.isNum() && b.isNum()) return a.num() > b.num();
    if (a.isDate() && b.isDate()) return a.date() > b.date();
    return false;
}

}  // namespace

// Skip function of the browse: returns the number of records really moved, negative for upward,
// from which the browse learns where the table ends. With 10 records in natural order, 5 down from
// record 8 gives 2, and 5 up from record 2 gives -1.
int64_t DBcSKIP(int64_t n) {
    if (dbe::LASTREC() == 0) return 0;
    if (n == 0) {
        dbe::DBSKIP(0);
        return 0;
    }
    int64_t done = 0;
    if (n > 0) {
        // The pointer already stands on the empty record behind the last one, so there is nothing
        // further down.
        if (dbe::RECNO() == dbe::LASTREC() + 1) return 0;
        while (done < n) {
            dbe::DBSKIP(1);
            if (dbe::Eof()) {
                // Steps back from the end of file so that the browse keeps standing on a real
                // record.
                dbe::DBSKIP(-1);
                break;
            }
            ++done;
        }
        return done;
    }
    while (done < -n) {
        dbe::DBSKIP(-1);
        // No step back is needed here: skipping above the top leaves the pointer on the first
        // record.
        if (dbe::Bof()) break;
        ++done;
    }
    return -done;
}

// Redraws the browse after the record pointer was moved from outside. Filling the window can leave
// the cursor on another record, so the index key is compared before and after. If it differs, or
// force is set, the browse is drawn again and moved up until its key is no longer greater than the
// wanted one.
void TBPOSKOR(term::Browse& b, bool force) {
    auto before = currentKey();
    b.refreshAll();
    b.forceStable();
    auto after = currentKey();
    bool differ = before.has_value() != after.has_value() || (before && !sameValue(*before, *after));
    if (differ || (force && after)) {
        b.refreshAll();
        b.forceStable();
        while (before) {
            auto k = currentKey();
            if (!k || !greater(*k, *before)) break;
            b.up();
            b.forceStable();
            // Stops at the top of the table, where up() can't lower the key any more and the loop
            // would not end.
            if (b.hitTop()) break;
        }
    }
}

// Runs the list and returns the first field of the chosen record, or an empty text after Esc.
// Except after Esc, the table stays on the record reached, so the caller can read its other
// fields.
xb::Value DBchoice(const xb::Value& top, const xb::Value& left, const xb::Value& bottom, const xb::Value& right,
                   const xb::Value& fields, const xb::Value& acceptArg, const xb::Value& searchArg,
                   const xb::Value& restoreArg, const xb::Value& orders) {
    const int64_t startRec = dbe::RECNO();
    const bool indexSearch = searchArg.isLogical() && searchArg.logical();
    const bool restore = restoreArg.isLogical() && restoreArg.logical();
    const int T = int(top.num()), L = int(left.num()), B = int(bottom.num()), R = int(right.num());
    term::Saved saved;
    if (restore) saved = term::saveScreen(T, L, B, R);
    std::vector<int> colOrders;
    int orderBefore = 0;
    bool ordersUsable = false;
    // orders gives one order number per column. A single entry that is not a number turns off the
    // switching of orders for the whole list.
    if (indexSearch && orders.isArray()) {
        orderBefore = dbe::ordSetFocus();
        ordersUsable = true;
        for (const auto& v : *orders.arr()) {
            if (!v.isNum()) ordersUsable = false;
            else colOrders.push_back(int(v.num()));
        }
    }

    term::Browse b(T, L, B, R);
    b.headSep = "";
    b.colSep = " ";
    b.skipBlock = DBcSKIP;
    b.goTopBlock = [] { dbe::DBGOTOP(); };
    b.goBottomBlock = [] { dbe::DBGOBOTTOM(); };
    std::string firstName;
    auto addColumn = [&](const xb::Value& f) {
        term::Column c;
        if (f.isText()) {
            std::string name = f.str();
            // The name is captured by value because the column outlives this call.
            c.block = [name] { return dbe::fieldGet(name); };
            // The width is taken from the record current at the start. A name that is not a field
            // has position 0 and leaves the width at its default.
            int pos = dbe::FIELDPOS(name);
            if (pos > 0) {
                // Every kind of field is as wide as it shows, not only text.
                c.width = int(term::cellText(dbe::FIELDGET(pos)).size());
            }
        } else if (f.isBlock()) {
            xb::Value blk = f;
            c.block = [blk] { return blk.call(); };
        }
        b.addColumn(std::move(c));
    };
    // One field or block may be given without an array. If the first column is a block, firstName
    // stays empty and the result is an empty text.
    if (fields.isArray()) {
        for (const auto& f : *fields.arr()) addColumn(f);
        if (!fields.arr()->empty() && (*fields.arr())[0].isText()) firstName = (*fields.arr())[0].str();
    } else {
        addColumn(fields);
        if (fields.isText()) firstName = fields.str();
    }
    auto firstValue = [&] { return firstName.empty() ? xb::Value("") : xb::evalText(firstName); };

    term::scroll(T, L, B, R);
    int shape = term::setCursor(term::SC_NONE);
    xb::Value result("");
    bool done = false;
    while (!done) {
        int key = 0;
        // Drawing goes on in steps and stops as soon as a key arrives, so held keys don't wait for
        // a full redraw.
        while (!b.stabilize()) {
            key = term::inkey(0);
            if (key != 0) break;
        }
        if (key == 0) {
            // Reached just when the browse is fully drawn: the tone reports a move past either
            // end, then the loop waits for a key.
            if (b.hitTop() || b.hitBottom()) term::tone(125, 0);
            key = term::inkey(-1);
        }
        switch (key) {
            case term::K_DOWN: b.down(); break;
            case term::K_UP: b.up(); break;
            case term::K_PGDN: b.pageDown(); break;
            case term::K_PGUP: b.pageUp(); break;
            case term::K_CTRL_PGUP: b.goTop(); break;
            case term::K_CTRL_PGDN: b.goBottom(); break;
            case term::K_RIGHT:
            case term::K_LEFT:
                if (key == term::K_RIGHT) b.right();
                else b.left();
                // The column has already moved, so colPos picks the new order. The switch is
                // skipped when that order is active; otherwise TBPOSKOR redraws the list around
                // the same record.
                if (ordersUsable && b.colPos >= 1 && b.colPos <= int(colOrders.size()) &&
                    dbe::ordSetFocus() != colOrders[size_t(b.colPos - 1)]) {
                    dbe::ordSetFocus(colOrders[size_t(b.colPos - 1)]);
                    TBPOSKOR(b, false);
                }
                break;
            case term::K_HOME: b.home(); break;
            case term::K_END: b.end(); break;
            case term::K_CTRL_LEFT: b.panLeft(); break;
            case term::K_CTRL_RIGHT: b.panRight(); break;
            case term::K_CTRL_HOME: b.panHome(); break;
            case term::K_CTRL_END: b.panEnd(); break;
            case term::K_ESC:
                // Cancelling puts the table back on the record it had at the start.
                dbe::DBGOTO(startRec);
                result = xb::Value("");
                done = true;
                break;
            case term::K_ENTER:
                // The caller's block can refuse the record by returning false; the list then stays
                // open.
                if (!acceptArg.isBlock() || acceptArg.call().logical()) {
                    result = firstValue();
                    done = true;
                }
                break;
            default:
                if (term::isCharKey(key)) {
                    std::string c = upperText(std::string(1, char(key)));
                    bool found = false;
                    // An index search looks for the upper-case letter in the current order. The
                    // other way reads on from the record after the current one, so pressing the
                    // same letter again finds the next match; it does not wrap round at the end.
                    if (indexSearch) {
                        found = dbe::DBSEEK(xb::Value(c));
                    } else {
                        if (dbe::Eof()) dbe::DBGOTOP();
                        else dbe::DBSKIP(1);
                        for (; !dbe::Eof(); dbe::DBSKIP(1)) {
                            xb::Value v = firstValue();
                            if (v.isText() && upperText(v.str()).compare(0, c.size(), c) == 0) {
                                found = true;
                                break;
                            }
                        }
                    }
                    // Without a match the list goes to the last record, so that the browse doesn't
                    // stand at the end of file.
                    if (!found) dbe::DBGOBOTTOM();
                    TBPOSKOR(b, false);
                } else {
                    // Any other key, such as a function key, ends the list with the current value
                    // and without asking acceptArg.
                    result = firstValue();
                    done = true;
                }
        }
    }
    if (restore) term::restScreen(saved);
    // orderBefore was read just when orders was given, and ordersUsable guards against setting the
    // 0 it starts with.
    if (ordersUsable) dbe::ordSetFocus(orderBefore);
    term::setCursor(shape);
    term::refresh();
    return result;
}

}  // namespace pyx::textmode
