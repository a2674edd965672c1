/*
 * Turns run-time state into plain text and hands it to a message box or, for the work area state,
 * to the end of a text file. Values go through a few shared formatters (strN, listing, codes,
 * all2Str), so numbers and logicals look alike in the array and error boxes. The work area
 * functions read whatever area is selected, so SHOWALLRELS moves the selection from area to area
 * and puts it back at the end. The last function makes the entry points callable by name, except
 * SHOWCOLSIZE, which needs a C++ browse object.
 */
#include "system/diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

// Ends the lines of listings and of the debug block; the error and cell boxes use a separator of
// their own.
const char* kCrlf = "\r\n";

// Right-aligns the rounded number in width places. One that does not fit becomes asterisks instead
// of pushing the columns apart: strN(3.5, 14, 4) is eight blanks and "3.5000", strN(12345, 4, 0)
// is "****".
std::string strN(double n, int width, int dec) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, dec, n);
    std::string s(buf);
    return int(s.size()) > width ? std::string(size_t(width), '*') : s;
}

std::string num(long n) { return std::to_string(n); }

// A text longer than width stays whole, so a long alias shifts the columns of SHOWDB but is not
// cut.
std::string padRight(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Hexadecimal in capitals, at least one digit, padded to digits, never cut.
std::string n2h(unsigned n, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%X", n);
    std::string s(buf);
    // One digit in two places gets a leading zero: 10 gives "A", then "0A".
    if (int(s.size()) < digits) s.insert(0, size_t(digits - int(s.size())), '0');
    return s;
}

// The level counts outward from the innermost scope: SHOWARRAY names its caller with 0 and the
// caller's caller with 1.
std::string callerRef(int level) { return xb::procName(level) + " " + num(xb::procLine(level)); }

// Appends to the debug file, opened and closed on every call; a new line
// (carriage return and line feed before the text) unless sameLine.
void debugToFile(const std::string& text, bool sameLine) {
    int fd = open("VYK_DBG.TXT", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // A file that cannot be opened drops the text without a word, so a diagnostic call does not
    // stop the code under observation.
    if (fd < 0) return;
    const std::string out = sameLine ? text : kCrlf + text;
    // write may take fewer bytes than offered, so the loop goes on behind what is already out. An
    // interrupted call is repeated; another error, or no progress, gives up the remainder.
    for (size_t off = 0; off < out.size();) {
        ssize_t n = write(fd, out.data() + off, out.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        off += size_t(n);
    }
    close(fd);
}

// Calls itself for nested arrays. The inner listing already ends each entry with a line end and
// the loop adds another, so a blank line follows a nested array that has entries. A value that is
// no array gives one line with its type letter, and an empty array a fixed sentence.
std::string listing(const xb::Value& a) {
    if (!a.isArray()) return std::string("Der Parameter hat den Typ: ") + a.typeLetter();
    if (!a.arr() || a.arr()->empty()) return "Das Array ist leer";
    std::string text;
    for (const xb::Value& e : *a.arr()) {
        switch (e.type()) {
            case xb::Type::Character: text += e.str(); break;
            case xb::Type::Date: text += xb::dtoc(e.date()); break;
            case xb::Type::Numeric: text += strN(e.num(), 14, 4); break;
            case xb::Type::Logical: text += e.logical() ? ".T." : ".F."; break;
            case xb::Type::Array: text += listing(e); break;
            // Nil lands here too and shows its type letter, whereas all2Str writes "NIL".
            default: text += std::string("'valtype: ") + e.typeLetter() + "'"; break;
        }
        text += kCrlf;
    }
    return text;
}

// The relations of the current work area: {expression, alias of the related area}.
xb::Value relationsOfCurrentArea() {
    xb::Array rels;
    for (int n = 1;; ++n) {
        // Relations are counted from 1 without gaps: the first empty expression ends the list.
        std::string expr = dbe::DBRELATION(n);
        if (expr.empty()) break;
        rels.push_back(xb::Value::array({xb::Value(expr), xb::Value(dbe::ALIAS(dbe::DBRSELECT(n)))}));
    }
    return xb::Value::array(std::move(rels));
}

// Puts a comma behind each code and drops the last one at the end. "AB" gives " 65, 66" in decimal
// and "41,42" in hex; with zeroAsDot the bytes 41 00 42 give "41,.42" in hex.
std::string codes(std::string_view text, bool zeroAsDot, bool hex) {
    std::string out;
    // Read as unsigned, bytes from 128 up keep their positive codes; a signed char would print
    // them as negative numbers.
    for (unsigned char c : text) {
        if (zeroAsDot && c == 0) {
            out += '.';
            continue;
        }
        out += hex ? n2h(c, 2) : strN(c, 3, 0);
        out += ',';
    }
    if (!out.empty()) out.pop_back();
    return out;
}

const xb::Value& arg(const std::vector<xb::Value>& a, size_t i) { return xb::argOrNil(a, i); }

}  // namespace

void SHOWALLRELS() {
    const int keep = dbe::SELECT();
    for (int area = 1; area <= 99; ++area) {
        const std::string alias = dbe::ALIAS(area);
        if (alias.empty()) continue;
        // The relations are read from the current area, so each area must be selected before they
        // are collected. An area without relations still gets its box, with the text for an empty
        // array.
        dbe::DBSELECTAREA(area);
        SHOWARRAY(relationsOfCurrentArea(), "dbg." + num(area) + ":" + alias);
    }
    dbe::DBSELECTAREA(keep);
}

void SHOWDB() {
    const std::string alias = dbe::ALIAS();
    const int area = dbe::SELECT();
    // These stay 0 when no table is open in the area, and the block is written all the same.
    long order = 0, orders = 0, rec = 0, recs = 0;
    if (dbe::USED()) {
        order = dbe::ordSetFocus();
        orders = dbe::ORDCOUNT();
        rec = long(dbe::RECNO());
        recs = long(dbe::LASTREC());
    }
    std::string text = "VYK.dbg: " + callerRef(0);
    text += kCrlf;
    text += "Alias | Select | Order    | Record";
    text += kCrlf;
    // Alias KD in area 3 with order 1 of 2 and record 5 of 10 gives "KD    |      3 | 1 (2)    |5
    // (10)".
    text += padRight(alias, 6) + "|" + strN(area, 7, 0) + " | " + padRight(num(order) + " (" + num(orders) + ")", 9) +
            "|" + num(rec) + " (" + num(recs) + ")";
    text += kCrlf;
    // The text ends with a line end and debugToFile puts another before it, so a blank line
    // divides two successive blocks.
    debugToFile(text, false);
}

// The listing is built and returned even when no box is wanted, so a caller can use it just for
// the text. A title that is not text counts as an empty one.
std::string SHOWARRAY(const xb::Value& array, const xb::Value& title, const xb::Value& show) {
    const bool doShow = show.isLogical() ? show.logical() : true;
    std::string t = title.isChar() && !title.empty() ? title.str() : "VYK.dbg: " + callerRef(0) + " <- " + callerRef(1);
    std::string text = listing(array);
    if (doShow) xb::showMessage(xb::MsgKind::Plain, text, t);
    return text;
}

// Takes over the five members shown here; the others keep the defaults of the struct, such as
// severity 2 and subsystem "BASE", and are displayed with those values.
ErrorInfo ErrorInfo::from(const xb::XbError& e) {
    ErrorInfo i;
    i.description = e.description;
    i.filename = e.filename;
    i.genCode = e.genCode;
    i.operation = e.operation;
    i.osCode = e.osCode;
    return i;
}

void showError(const ErrorInfo* e, const xb::Value& title) {
    const std::string le = "\n\r";
    const std::string sep = "\t:";
    std::string text;
    if (e) {
        text += "e:args           :\t";
        if (e->args.isArray() && e->args.arr())
            for (const xb::Value& a : *e->args.arr())
                text += std::string("VALTYPE: ") + a.typeLetter() + ", Wert: " + all2Str(a) + le;
        text += "e:canDefault" + sep + all2Str(e->canDefault) + le;
        text += "e:canRetry" + sep + all2Str(e->canRetry) + le;
        text += "e:canSubstitute" + sep + all2Str(e->canSubstitute) + le;
        text += "e:cargo        " + sep + all2Str(e->cargo) + le + le;
        text += "e:description" + sep + e->description + le;
        text += "e:filename" + sep + e->filename + le;
        text += "e:genCode" + sep + strN(e->genCode, 10, 0) + le;
        text += "e:operation " + sep + e->operation + le;
        text += "e:osCode     " + sep + strN(e->osCode, 10, 0) + le;
        text += "e:severity" + sep + strN(e->severity, 10, 0) + le;
        text += "e:subCode" + sep + strN(e->subCode, 10, 0) + le;
        text += "e:subSystem" + sep + e->subSystem + le;
        text += "e:thread     " + sep + strN(e->thread, 10, 0) + le;
        text += "e:tries      " + sep + strN(e->tries, 10, 0) + le;
    }
    xb::showMessage(xb::MsgKind::Plain, text, title.isChar() ? title.str() : std::string("Fehler"));
}

void showError(const xb::XbError& error, const xb::Value& title) {
    ErrorInfo i = ErrorInfo::from(error);
    showError(&i, title);
}

void SHOWCOLSIZE(const BrowseGeometry& browse, int row, int col) {
    // cellRect wants the column first, the reverse of this function's own parameters.
    const std::array<int, 4> r = browse.cellRect(col, row);  // left, bottom, right, top
    const std::string le = "\n\r";
    std::string text = strN(r[0], 10, 0) + ", " + strN(r[1], 10, 0) + ", " + strN(r[2], 10, 0) + ", " +
                       strN(r[3], 10, 0);
    // Top minus bottom is the height, as the vertical axis runs upward: {10, 20, 110, 45} gives h
    // 25 and b 100.
    text += le + "Zelle  h: " + num(r[3] - r[1]) + ", b: " + num(r[2] - r[0]);
    text += le + "Spalte b: " + num(browse.colWidth(col)) + ", h: " + num(browse.colHeight(col));
    text += le;
    const int n = browse.colCount();
    for (int i = 1; i <= n; ++i) text += le + "Spalte" + num(i) + ": " + strN(browse.colWidth(i), 4, 0);
    xb::showMessage(xb::MsgKind::Plain, text, "Zellenkoordinaten");
}

std::string TOASCII(std::string_view text) { return codes(text, false, false); }

std::string BIN2AOH(std::string_view text, const xb::Value& zeroAsDot, const xb::Value& hex) {
    return codes(text, zeroAsDot.isLogical() && zeroAsDot.logical(), hex.isLogical() && hex.logical());
}

std::string SHOWASCII(std::string_view text) {
    std::string out = TOASCII(text);
    xb::showMessage(xb::MsgKind::Plain, out, "ShowASCII");
    return out;
}

// An array is not opened up here as it is in listing; it shows its type letter.
std::string all2Str(const xb::Value& v) {
    switch (v.type()) {
        case xb::Type::Character: return v.str();
        case xb::Type::Date: return xb::dtoc(v.date());
        case xb::Type::Numeric: return strN(v.num(), 14, 4);
        case xb::Type::Logical: return v.logical() ? ".T." : ".F.";
        case xb::Type::Nil: return "NIL";
        default: return std::string("'valtype: ") + v.typeLetter() + "'";
    }
}

namespace detail {

void registerDiagnosticsFunctions() {
    using xb::Value;
    xb::registerFunction("SHOWALLRELS", [](std::vector<Value>&) -> Value {
        SHOWALLRELS();
        return {};
    });
    xb::registerFunction("SHOWDB", [](std::vector<Value>&) -> Value {
        SHOWDB();
        return {};
    });
    // Arguments left out by the caller arrive as nil, which SHOWARRAY reads as "name the callers"
    // and "show the box".
    xb::registerFunction("SHOWARRAY", [](std::vector<Value>& a) -> Value {
        return Value(SHOWARRAY(arg(a, 0), arg(a, 1), arg(a, 2)));
    });
    // Stored text has no error objects: the box comes up empty, as for any non-object.
    xb::registerFunction("showError", [](std::vector<Value>& a) -> Value {
        // The cast selects the pointer overload; the first argument of the call is ignored and the
        // title is still used.
        showError(static_cast<const ErrorInfo*>(nullptr), arg(a, 1));
        return {};
    });
    xb::registerFunction("TOASCII", [](std::vector<Value>& a) -> Value { return Value(TOASCII(arg(a, 0).str())); });
    xb::registerFunction("BIN2AOH", [](std::vector<Value>& a) -> Value {
        return Value(BIN2AOH(arg(a, 0).str(), arg(a, 1), arg(a, 2)));
    });
    xb::registerFunction("SHOWASCII", [](std::vector<Value>& a) -> Value { return Value(SHOWASCII(arg(a, 0).str())); });
    xb::registerFunction("all2Str", [](std::vector<Value>& a) -> Value { return Value(all2Str(arg(a, 0))); });
}

}  // namespace detail

}  // namespace pyx
