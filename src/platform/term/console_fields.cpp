// The text-mode console: entry fields and their modal read.
#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/term/console_state.h"
#include "platform/term/term.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"

namespace pyx::term {

using namespace detail;

// ---- Entry fields ------------------------------------------------------------------------
xb::Value Get::bufferValue() const {
    // The type the variable has now decides how the text is read, so get is called first. For a
    // logical only the first character counts: T, Y or J in either case is true.
    xb::Value v = get ? get() : xb::Value();
    if (v.isNum()) return xb::Value(std::atof(buffer.c_str()));
    if (v.isLogical()) return xb::Value(!buffer.empty() && std::strchr("TtYyJj", buffer[0]) != nullptr);
    return xb::Value(buffer);
}

// Discards what was typed and takes the variable's value again. Numbers lose their fraction, so
// 12.7 shows as 12. A positive width pads or cuts the text; otherwise the buffer keeps the value's
// own length.
void Get::reload() {
    xb::Value v = get ? get() : xb::Value();
    buffer = v.isText() ? v.str() : v.isNum() ? std::to_string(int64_t(v.num())) : v.isLogical() ? (v.logical() ? "T" : "F") : "";
    if (width > 0) buffer.resize(size_t(width), ' ');
    pos = 0;
    changed = false;
}

// Both functions keep the pointer, so the variable must outlive the field.
Get getFor(int r, int c, std::string name, xb::Value* var, int width, std::function<bool()> valid) {
    Get g;
    g.row = r;
    g.col = c;
    g.name = std::move(name);
    g.get = [var] { return *var; };
    g.set = [var](const xb::Value& v) { *var = v; };
    g.width = width;
    g.valid = std::move(valid);
    return g;
}

// Uses g directly, so asking without a console gives null instead of an exception.
Get* getActive() { return g ? g->active : nullptr; }

// Returns false only when Esc ends the read; leaving past the last field or by a page key gives
// true. Each field is stored as it is left, so Esc does not undo the fields before.
bool readModal(std::vector<Get>& gets) {
    Console& k = con();
    if (gets.empty()) return true;
    // A check or a hot key may start a read of its own; the outer field becomes active again at
    // the end.
    Get* outer = k.active;
    for (auto& f : gets) {
        f.reload();
        sayAttr(f.row, f.col, f.buffer, k.unsel);
    }
    int i = 0;
    bool ok = true;
    while (i >= 0 && i < int(gets.size())) {
        Get& f = gets[size_t(i)];
        k.active = &f;
        // Loaded again on entry, because an earlier field's set or check may have changed this
        // variable.
        f.reload();
        int dir = 0;
        while (dir == 0) {
            sayAttr(f.row, f.col, f.buffer, k.enh);
            devPos(f.row, f.col + f.pos);
            int key = waitKeyHot("READMODAL", f.name);
            int w = int(f.buffer.size());
            // Leaves before the storing step below: this field's variable keeps its value and the
            // check does not run.
            if (key == K_ESC) {
                dir = 99;
                break;
            }
            switch (key) {
                case K_ENTER: case K_DOWN: case K_TAB: dir = 1; break;
                case K_UP: case K_SH_TAB: dir = -1; break;
                // Ends the whole read from any field, but still stores and checks this one first.
                case K_PGDN: case K_PGUP: case K_CTRL_END: dir = 2; break;
                case K_LEFT: if (f.pos > 0) --f.pos; break;
                case K_RIGHT: if (f.pos < w - 1) ++f.pos; break;
                case K_HOME: f.pos = 0; break;
                // Goes behind the last character that is not blank: "AB  " gives 2. A full "ABCD"
                // would give 4 and is held at 3, and an all-blank field gives 0.
                case K_END: f.pos = std::max(0, int(f.buffer.find_last_not_of(' ') + 1)); f.pos = std::min(f.pos, w - 1); break;
                case K_INS: k.insert = !k.insert; break;
                // A blank is added at the end for each character removed, so the buffer keeps its
                // length.
                case K_DEL: if (f.pos < w) f.buffer.erase(size_t(f.pos), 1), f.buffer += ' ', f.changed = true; break;
                case K_BS: if (f.pos > 0) --f.pos, f.buffer.erase(size_t(f.pos), 1), f.buffer += ' ', f.changed = true; break;
                default:
                    if (isCharKey(key) && w > 0) {
                        // In overwrite mode the first character typed at the start of an untouched
                        // field replaces the whole old content.
                        if (!f.changed && f.pos == 0 && !k.insert) f.buffer.assign(size_t(w), ' ');
                        // Inserting pushes the last character out of the field.
                        if (k.insert) f.buffer.insert(size_t(f.pos), 1, char(key)), f.buffer.resize(size_t(w));
                        else f.buffer[size_t(f.pos)] = char(key);
                        f.changed = true;
                        if (++f.pos >= w) dir = 1;  // typing past the end leaves the field
                    }
            }
            if (dir != 0 && dir != 99) {
                // An unchanged field is not written back, but its check runs all the same, also
                // when going up.
                if (f.changed && f.set) f.set(f.bufferValue());
                if (f.valid && !f.valid()) {
                    dir = 0;  // stays in the field, with what the check left in the variable
                    f.reload();
                    // Keeps the next character from clearing the field as if it were untouched,
                    // and has the value stored again on leaving.
                    f.changed = true;
                }
            }
        }
        sayAttr(f.row, f.col, f.buffer, k.unsel);
        if (dir == 99) {
            ok = false;
            break;
        }
        if (dir == 2) break;
        i += dir;
        // Going up from the first field enters it again.
        if (i < 0) i = 0;
    }
    k.active = outer;
    return ok;
}

}  // namespace pyx::term
