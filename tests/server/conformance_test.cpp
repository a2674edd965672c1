// One table of cases run on both drivers: DBF/NTX files in a temporary
// directory and tables on the test cluster. Each case writes what a caller
// sees (positions, found flags, fields, counts) into a trace; the traces of
// the two drivers must be the same, and must show what the case is about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/dbf.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "server/server_env.h"
#include "support/temp_dir.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

// One run's surroundings and its record: runOn builds a fresh Ctx for each driver, the case works
// through base and appends to trace, and check compares the two traces as plain text. Whatever a
// case logs must therefore be the same on both drivers; a path or a time would make equal
// behaviour look different.
struct Ctx {
    std::string base;  // directory or server location, with "/"
    bool server = false;
    std::string trace;

    // Both drivers get names of this shape. On files it is a path in the temporary directory, on
    // the server the cluster location followed by the same NAME.DBF, so a case needs no branch of
    // its own for opening tables.
    std::string table(const std::string& n) const { return base + n + ".DBF"; }
    std::string index(const std::string& n) const { return base + n + ".NTX"; }
    void log(const std::string& s) { trace += s + "\n"; }
    // Tests Eof first, so that the blank record past the end shows as "<eof>" and can be told from
    // a real record whose CODE is blank. The current area must have a CODE field.
    std::string code() { return dbe::Eof() ? std::string("<eof>") : xb::rtrim(dbe::fieldGet("CODE").str()); }
    // Logs the position without moving it, for example "seek exact: r17 found 4u<f1>1". The flags
    // appear only when set, so a missing " found" in one trace is a difference as well.
    void pos(const std::string& what) {
        log(what + ": r" + std::to_string(dbe::RECNO()) + (dbe::Eof() ? " eof" : "") + (dbe::Bof() ? " bof" : "") +
            (dbe::Found() ? " found" : "") + " " + hex(code()));
    }
    // Keeps printable ASCII and writes other bytes as two hex digits, so 0x84 becomes "<84>". The
    // loop variable has to be unsigned: as a negative char the byte would fail the range test too,
    // but print as ffffff84.
    static std::string hex(const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7f) {
                out += char(c);
            } else {
                char b[8];
                std::snprintf(b, sizeof b, "<%02x>", c);
                out += b;
            }
        }
        return out;
    }
    // Walks the current order from the top and returns the record numbers, each followed by a
    // blank. It leaves the area at Eof, so a case that wants a position afterwards has to seek or
    // go to a record again.
    std::string forward() {
        std::string out;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out += std::to_string(dbe::RECNO()) + " ";
        return out;
    }
    // The reverse walk. Skipping back from the first record sets Bof and stays on that record, so
    // testing Bof after the skip lists the first record once.
    std::string backward() {
        std::string out;
        for (dbe::DBGOBOTTOM(); !dbe::Bof(); dbe::DBSKIP(-1)) {
            out += std::to_string(dbe::RECNO()) + " ";
            // With no visible record DBGOBOTTOM ends at Eof, and skipping back from there need not
            // reach Bof; the break keeps the walk from running on.
            if (dbe::Eof()) break;
        }
        return out;
    }
};

// A table of packed codes (bytes up to 255), amounts with negatives, dates and flags.
void makeTable(Ctx& c, const std::string& name, int n) {
    // Leaves the new table open, exclusive and without an index, standing on its last record. The
    // cases build on that: they create their indexes next, and DBPACK and DBZAP need the exclusive
    // use.
    dbe::DBCREATE(c.table(name), dbe::Structure{{"CODE", 'C', 4, 0}, {"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 8, 2},
                                               {"DAY", 'D', 8, 0}, {"FLAG", 'L', 1, 0}});
    dbe::DBUSEAREA(true, "", c.table(name), "T", false, false);
    for (int i = 1; i <= n; ++i) {
        dbe::DBAPPEND();
        std::string code;
        // The first byte runs through '0' to '4' in equal shares. Together with the second byte it
        // gives distinct two-byte prefixes for the first 300 records, so in the smaller tables a
        // two-byte seek has one match and a one-byte seek has many. Record 1 gets 0x32 0x25 0xF1
        // 0x21, logged as "2%<f1>!".
        code += char(0x30 + (i * 7) % 5);
        // The remainder is 0 when i is a multiple of 256; 1 takes its place, so no code holds a
        // zero byte.
        code += char((i * 37) % 256 == 0 ? 1 : (i * 37) % 256);
        code += char(0xF0 + i % 16);
        // The last byte is not a blank: i % 90 is 0 only for multiples of 90, and those are
        // multiples of 3 and get 0xFF. The trimming in Ctx::code therefore cuts nothing from these
        // codes.
        code += char(i % 3 == 0 ? 0xFF : 0x20 + i % 90);
        dbe::fieldPut("CODE", xb::Value(code));
        dbe::fieldPut("NAME", xb::Value("N\x84me " + std::to_string(i)));
        // Quarters between -25 and 24.75, which fit two decimals and a binary double exactly, so
        // no rounding can make the drivers differ. Record 1 gives (53 - 100) / 4 = -11.75.
        dbe::fieldPut("AMOUNT", xb::Value(double((i * 53) % 200 - 100) / 4));
        // The day is at most 28, which makes the date valid in all twelve months.
        dbe::fieldPut("DAY", xb::Value(pyx::dbe::dateFromYmd(2026, 1 + i % 12, 1 + (i * 5) % 28)));
        dbe::fieldPut("FLAG", xb::Value(i % 2 == 0));
    }
    dbe::DBCOMMIT();
}

// Closes the current area and opens the table again, by default shared, so that another session
// can open it too. Indexes are not attached again here; the caller adds or creates them, and has
// to lock a record before changing it in shared use.
void reopen(Ctx& c, const std::string& name, bool shared = true) {
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", c.table(name), "T", shared, false);
}

// mustShow is looked for in the trace from files only; the comparison of both traces then carries
// it over to the server. A good choice is a line from late in the case, which also proves that the
// case ran that far.
struct Case {
    const char* name;
    const char* mustShow;  // a line the trace must hold, so that an empty trace cannot pass
    std::function<void(Ctx&)> run;
};

// The parameterised test takes its range from the size of this array, so a case added here runs
// without further registration. The cases that need a second session stand apart below and have
// tests of their own.
const Case kCases[] = {
    {"seeks one after another near the last one, both directions of order", "desc 195: skip",
     [](Ctx& c) {
         makeTable(c, "CS", 200);
         dbe::DBCREATEINDEX(c.index("CS1"), "CODE");
         // The condition shapes the index created after it, so it has to come before
         // DBCREATEINDEX. Its second member asks for descending order. Order 1 is then ascending
         // and order 2 descending over the same key, which is what the loop over {1, 2} relies on.
         dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
         dbe::DBCREATEINDEX(c.index("CS2"), "CODE");
         for (int order : {1, 2}) {
             dbe::ordSetFocus(order);
             // The keys in index order, then seeks for every one of them and
             // their prefixes, exact, soft and "last", as a report walks.
             std::vector<std::string> keys;
             for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) keys.push_back(dbe::fieldGet("CODE").str());
             // With 200 keys the last step is i = 195, so the line "desc 195: skip" appears only
             // if the walk got through the whole descending order.
             for (size_t i = 0; i < keys.size(); i += 5) {
                 const std::string tag = std::string(order == 1 ? "asc " : "desc ") + std::to_string(i) + ":";
                 dbe::DBSEEK(xb::Value(keys[i]));
                 c.pos(tag + " exact");
                 dbe::DBSEEK(xb::Value(keys[i].substr(0, 2)), true);
                 c.pos(tag + " soft prefix");
                 // The third argument asks for the last match. About 40 of the 200 codes share a
                 // first byte, so this lands well away from where the seek before it did.
                 dbe::DBSEEK(xb::Value(keys[i].substr(0, 1)), false, true);
                 c.pos(tag + " last");
                 // The fourth byte of a real code is at least 0x21, so this key has no match. It
                 // sorts just before keys[i]: a soft seek ends on keys[i] itself in ascending
                 // order and on the key after it in the descending one.
                 std::string miss = keys[i].substr(0, 3) + "\x01";
                 dbe::DBSEEK(xb::Value(miss), true);
                 c.pos(tag + " soft miss");
                 dbe::DBSKIP(2);
                 c.pos(tag + " skip");
             }
         }
     }},
    {"seeks walking back through the keys a little at a time, both directions of order", "desc 2: back",
     [](Ctx& c) {
         makeTable(c, "CW", 300);
         dbe::DBCREATEINDEX(c.index("CW1"), "CODE");
         dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
         dbe::DBCREATEINDEX(c.index("CW2"), "CODE");
         for (int order : {1, 2}) {
             dbe::ordSetFocus(order);
             std::vector<std::string> keys;
             for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) keys.push_back(dbe::fieldGet("CODE").str());
             // Each seek's bound lies before the last one's, as a report's
             // day after day does over an order of descending dates.
             for (int i = int(keys.size()) - 1; i >= 0; i -= 3) {
                 const std::string tag = std::string(order == 1 ? "asc " : "desc ") + std::to_string(i) + ":";
                 dbe::DBSEEK(xb::Value(keys[size_t(i)]));
                 c.pos(tag + " exact");
                 dbe::DBSEEK(xb::Value(keys[size_t(i)].substr(0, 3) + "\x01"), true);
                 c.pos(tag + " soft between");
                 dbe::DBSEEK(xb::Value(keys[size_t(i)].substr(0, 2)), false, true);
                 c.pos(tag + " last");
                 // The same key without the soft flag: the seek fails and leaves the area at Eof.
                 // That is why the next step seeks the exact key again before it skips back.
                 dbe::DBSEEK(xb::Value(keys[size_t(i)].substr(0, 3) + "\x01"), false);
                 c.pos(tag + " miss");
                 dbe::DBSEEK(xb::Value(keys[size_t(i)]));
                 dbe::DBSKIP(-1);
                 c.pos(tag + " back");
                 // One back and two on ends one key beyond the key sought. For i = 299 that is
                 // past the last of the 300 keys, so the first pass of each order also logs an
                 // Eof.
                 dbe::DBSKIP(2);
                 c.pos(tag + " on");
             }
         }
     }},
    {"values read back in key order and by number: numbers, dates, flags", "row 9:",
     [](Ctx& c) {
         // The fields are chosen for their edges: C has four decimals, so 0.0001 is its smallest
         // step, and B is just wide enough for -99999. The -99999.99 in the ninth row needs nine
         // characters where A has eight, so a number too wide has to come out alike on both
         // drivers.
         dbe::DBCREATE(c.table("CV"), dbe::Structure{{"K", 'C', 2, 0}, {"A", 'N', 8, 2}, {"B", 'N', 6, 0},
                                                     {"C", 'N', 14, 4}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
         dbe::DBUSEAREA(true, "", c.table("CV"), "T", false, false);
         struct Row {
             double a, b, c;
             int y, m, d;  // y 0: an empty date
             bool l;
         } rows[] = {
             {0, 0, 0, 0, 0, 0, false},
             {-0.5, -7, 0.0001, 1900, 1, 1, true},
             {12345.67, 12345, -12.3456, 1999, 12, 31, false},
             {-1234.5, 99999, 1234567.8901, 2000, 1, 1, true},
             {99999.99, -99999, -0.0001, 2000, 3, 1, false},
             {0.01, 1, 99999999.9999, 2024, 2, 29, true},
             {-0.01, -1, 10000, 2099, 12, 31, false},
             {100, 10000, 0.5, 1970, 1, 1, true},
             {-99999.99, 100000 - 1, -9999.9999, 2400, 2, 29, false},
             {7.1, 20000, 123.4, 1582, 10, 15, true},
         };
         int i = 0;
         for (const Row& r : rows) {
             dbe::DBAPPEND();
             // 7 and 10 have no common factor, so the ten letters all differ and the key order is
             // a shuffle of the record order: A0, B3, C6, D9, E2 and so on, which is records 1, 4,
             // 7, 10, 3, 6, 9, 2, 5, 8.
             dbe::fieldPut("K", xb::Value(std::string(1, char('A' + (i * 7) % 10)) + char('0' + i)));
             dbe::fieldPut("A", xb::Value(r.a));
             dbe::fieldPut("B", xb::Value(r.b));
             dbe::fieldPut("C", xb::Value(r.c));
             // The first row has year 0 and leaves the field as the append made it, so an empty
             // date is read back as well.
             if (r.y) dbe::fieldPut("D", xb::Value(pyx::dbe::dateFromYmd(r.y, r.m, r.d)));
             dbe::fieldPut("L", xb::Value(r.l));
             ++i;
         }
         dbe::DBCOMMIT();
         // The values are read from a table opened anew, not from the area that wrote them.
         reopen(c, "CV");
         dbe::DBCREATEINDEX(c.index("CV1"), "K");
         auto row = [&] {
             char buf[160];
             std::snprintf(buf, sizeof buf, "row %d: %s %.4f %.4f %.4f %s %d", int(dbe::RECNO()),
                           dbe::fieldGet("K").str().c_str(), dbe::fieldGet("A").num(), dbe::fieldGet("B").num(),
                           dbe::fieldGet("C").num(), xb::dtos(dbe::fieldGet("D").date()).c_str(),
                           int(dbe::fieldGet("L").logical()));
             c.log(buf);
         };
         for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) row();
         // Goes to records 10, 7, 4 and 1 by number while the index is in use, so a record must
         // read the same whether it is reached by its key or by its number.
         for (int n = 10; n >= 1; n -= 3) {
             dbe::DBGOTO(n);
             row();
         }
     }},
    {"ascending packed keys: skips, seeks, soft and partial seeks", "seek partial: r",
     [](Ctx& c) {
         makeTable(c, "CA", 60);
         dbe::DBCREATEINDEX(c.index("CA1"), "CODE");
         c.log("fwd " + c.forward());
         c.log("back " + c.backward());
         // Record 17 has the code 4u<f1>1. Its first byte is the highest that makeTable gives, so
         // the last match for "4" is also the last key of the index, and the skip after it runs to
         // Eof.
         dbe::DBGOTO(17);
         std::string k = dbe::fieldGet("CODE").str();
         dbe::DBSEEK(xb::Value(k));
         c.pos("seek exact");
         dbe::DBSEEK(xb::Value(k.substr(0, 2)));
         c.pos("seek partial");
         dbe::DBSEEK(xb::Value(k.substr(0, 1)), false, true);
         c.pos("seek last");
         dbe::DBSKIP();
         c.pos("after last");
         // Third bytes start at 0xF0, so this key is missing. The hard seek ends at Eof, while the
         // soft one goes to the next higher key, which is record 17 again.
         std::string miss = k.substr(0, 2) + "\x01";
         dbe::DBSEEK(xb::Value(miss));
         c.pos("seek miss");
         dbe::DBSEEK(xb::Value(miss), true);
         c.pos("soft seek");
         // No code starts with 0xFF, so even the soft seek finds nothing at or after the key and
         // ends at Eof. Skipping back from there must reach the last key, not the one before it.
         dbe::DBSEEK(xb::Value(std::string("\xff")), true);
         c.pos("soft past end");
         dbe::DBSKIP(-1);
         c.pos("back from eof");
         c.log("keys " + std::to_string(dbe::ORDKEYCOUNT()));
     }},
    {"descending order over packed keys", "desc seek soft: r",
     [](Ctx& c) {
         makeTable(c, "CB", 50);
         dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
         dbe::DBCREATEINDEX(c.index("CB1"), "CODE");
         c.log("fwd " + c.forward());
         c.log("back " + c.backward());
         dbe::DBGOTO(9);
         std::string k = dbe::fieldGet("CODE").str();
         dbe::DBSEEK(xb::Value(k.substr(0, 1)));
         c.pos("desc seek partial");
         // Record 9 has the code 3M<f9><ff>. In descending order a key with a low third byte comes
         // after it, so the soft seek goes on to the next lower code, where an ascending order
         // would stop at record 9.
         dbe::DBSEEK(xb::Value(k.substr(0, 2) + "\x02"), true);
         c.pos("desc seek soft");
         dbe::DBSEEK(xb::Value(k.substr(0, 1)), false, true);
         c.pos("desc seek last");
         dbe::DBSKIP(3);
         c.pos("desc skip 3");
     }},
    {"numeric and expression keys", "num seek: r",
     [](Ctx& c) {
         makeTable(c, "CC", 40);
         dbe::DBCREATEINDEX(c.index("CC1"), "AMOUNT");
         c.log("num " + c.forward());
         // -5.25 would belong to record 43, which a table of 40 does not have. The soft seek goes
         // on to the next higher amount, -4.00 in record 28.
         dbe::DBSEEK(xb::Value(-5.25), true);
         c.pos("num seek");
         dbe::DBCREATEINDEX(c.index("CC2"), "DTOS(DAY)+CODE");
         c.log("expr " + c.forward());
         // A year and month as the front part of the key. June falls on records 5, 17 and 29, and
         // the earliest day among them is 2 June in record 17.
         dbe::DBSEEK(xb::Value("202606"), true);
         c.pos("date seek");
         dbe::ordSetFocus(1);
         c.log("focus1 " + c.forward());
     }},
    {"deleted records: skips, recall, pack", "packed 35",
     [](Ctx& c) {
         makeTable(c, "CD", 40);
         dbe::DBCREATEINDEX(c.index("CD1"), "CODE");
         // Takes records from both ends and the middle, so that with deleted records hidden the
         // top and the bottom have to move inwards, in key order and in natural order. Record 5 is
         // recalled, which leaves five to drop and 35 after the pack.
         for (int r : {1, 2, 5, 17, 39, 40}) {
             dbe::DBGOTO(r);
             dbe::DBDELETE();
         }
         dbe::DBGOTO(5);
         dbe::DBRECALL();
         dbe::DBCOMMIT();
         c.log("shown " + c.forward());
         dbe::SETDELETED(true);
         c.log("hidden " + c.forward());
         c.log("hidden back " + c.backward());
         dbe::ordSetFocus(0);
         c.log("natural hidden " + c.forward());
         dbe::SETDELETED(false);
         dbe::ordSetFocus(1);
         dbe::DBPACK();
         c.log("packed " + std::to_string(dbe::LASTREC()));
         c.log("after pack " + c.forward());
         // Packing closes the gaps and renumbers. Records 1 and 2 are gone, so number 3 is now the
         // former record 5, the one that was recalled.
         dbe::DBGOTO(3);
         c.pos("rec 3");
     }},
    {"scopes", "scoped keys",
     [](Ctx& c) {
         makeTable(c, "CE", 60);
         dbe::DBCREATEINDEX(c.index("CE1"), "CODE");
         // The bounds are only first bytes. Each of the five first bytes has twelve codes here, so
         // keys exist on both sides of the scope, and the seek for "4" asks for one that is in the
         // index but outside the scope.
         dbe::DBSETSCOPE(dbe::SCOPE_TOP, xb::Value("1"));
         dbe::DBSETSCOPE(dbe::SCOPE_BOTTOM, xb::Value("3"));
         c.log("scoped " + c.forward());
         c.log("scoped back " + c.backward());
         c.log("scoped keys " + std::to_string(dbe::ORDKEYCOUNT()));
         dbe::DBSEEK(xb::Value("4"), true);
         c.pos("seek beyond scope");
         dbe::DBCLEARSCOPE(dbe::SCOPE_BOTTOM);
         c.log("top only " + c.forward());
     }},
    {"filters, locate and continue", "continue: r",
     [](Ctx& c) {
         makeTable(c, "CF", 50);
         dbe::DBCREATEINDEX(c.index("CF1"), "CODE");
         dbe::DBSETFILTER("FLAG .AND. AMOUNT > 0");
         c.log("filtered " + c.forward());
         c.log("filtered back " + c.backward());
         // The filter has to go first, or DBLOCATE would search only the records it lets through.
         // DBCONTINUE then repeats the located condition from the current record on.
         dbe::DBCLEARFILTER();
         dbe::DBLOCATE("AMOUNT < -10");
         c.pos("locate");
         for (int i = 0; i < 4; ++i) {
             dbe::DBCONTINUE();
             c.pos("continue");
         }
     }},
    {"append, change, order keys, reindex and a FOR order", "reindexed",
     [](Ctx& c) {
         makeTable(c, "CG", 20);
         dbe::DBCREATEINDEX(c.index("CG1"), "CODE");
         dbe::ORDCONDSET(dbe::OrdCond{"FLAG", false, 0});
         dbe::DBCREATEINDEX(c.index("CG2"), "NAME");
         reopen(c, "CG");
         dbe::ORDLISTADD(c.index("CG1"));
         dbe::ORDLISTADD(c.index("CG2"));
         dbe::DBGOTO(4);
         // The table is open shared since reopen, so an existing record has to be locked before
         // its fields are put. The appended record comes locked already.
         dbe::RLOCK();
         dbe::fieldPut("CODE", xb::Value(std::string("\x01\x01\x01\x01")));
         // Record 4 was flagged, being even, and now leaves the FOR order; the appended record 21
         // enters it. The order by name still holds ten records, but not the same ten. The two new
         // codes go to the very front and the very end of the first order.
         dbe::fieldPut("FLAG", xb::Value(false));
         dbe::DBAPPEND();
         dbe::fieldPut("CODE", xb::Value(std::string("\xfe\xfe")));
         dbe::fieldPut("NAME", xb::Value("Zz new"));
         dbe::fieldPut("FLAG", xb::Value(true));
         dbe::DBCOMMIT();
         dbe::DBUNLOCK();
         dbe::ordSetFocus(1);
         c.log("by code " + c.forward());
         dbe::ordSetFocus(2);
         c.log("flagged by name " + c.forward());
         // Reindexing needs the table exclusively, so it is closed and opened again, and both
         // indexes are added in the same sequence to keep their numbers.
         dbe::DBCLOSEAREA();
         dbe::DBUSEAREA(true, "", c.table("CG"), "T", false, false);
         dbe::ORDLISTADD(c.index("CG1"));
         dbe::ORDLISTADD(c.index("CG2"));
         dbe::DBREINDEX();
         c.log("reindexed " + c.forward());
         dbe::ordSetFocus(1);
         c.log("reindexed code " + c.forward());
         c.log("check " + std::string(dbe::ordCheck(1).ok ? "ok" : dbe::ordCheck(1).problem));
     }},
    {"fields byte for byte", "name N<84>me 7",
     [](Ctx& c) {
         makeTable(c, "CH", 8);
         for (int r = 1; r <= 8; ++r) {
             dbe::DBGOTO(r);
             // The raw bytes are compared here, not only what they sort like. Record 7 adds a line
             // holding just the name, which is the one the case must show.
             c.log(Ctx::hex(dbe::fieldGet("CODE").str()) + " " + Ctx::hex(xb::rtrim(dbe::fieldGet("NAME").str())) + " " +
                   xb::str(dbe::fieldGet("AMOUNT")) + " " + pyx::dbe::dateToDtos(dbe::fieldGet("DAY").date()) + " " +
                   (dbe::fieldGet("FLAG").logical() ? "T" : "F") + (r == 7 ? "\nname " + Ctx::hex(xb::rtrim(dbe::fieldGet("NAME").str())) : ""));
         }
         dbe::DBGOBOTTOM();
         dbe::DBAPPEND();
         c.pos("blank");
         c.log("blank amount " + xb::str(dbe::fieldGet("AMOUNT")) + " day " +
               pyx::dbe::dateToDtos(dbe::fieldGet("DAY").date()) + "|");
         dbe::DBZAP();
         c.log("zapped " + std::to_string(dbe::LASTREC()));
     }},
    {"long scans beyond what is read ahead", "natural 4700 ",
     [](Ctx& c) {
         makeTable(c, "CN", 4700);
         dbe::DBCREATEINDEX(c.index("CN1"), "NAME");
         auto sum = [&] {
             int64_t n = 0, s = 0;
             for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                 ++n;
                 // The running value is multiplied before each record is added, so the same
                 // records in another order give another sum. This stands in for a list of 4700
                 // numbers. The amounts are quarters, so times 4 they are whole.
                 s = (s * 31 + dbe::RECNO() + int64_t(dbe::fieldGet("AMOUNT").num() * 4)) % 1000000007;
             }
             return std::to_string(n) + " " + std::to_string(s);
         };
         c.log("by name " + sum());
         dbe::ordSetFocus(0);
         c.log("natural " + sum());
         dbe::DBGOTO(4650);
         // From record 4650 in natural order this is a single jump back to record 50.
         dbe::DBSKIP(-4600);
         c.pos("back 4600");
     }},
};

// Runs f in another thread with its own workspace and, on the server, its
// own connection: another workstation.
std::string inOtherSession(Ctx& c, const std::string& table, bool shared, const std::function<std::string()>& f) {
    // The return value is f's result, or "neterr" if the table could not be opened, or the error's
    // text. The join comes before the return, so the other session has finished and closed its
    // tables before the caller's scan goes on.
    std::string out;
    std::thread t([&] {
        std::shared_ptr<pyx::dbe::pg::Server> s;
        if (c.server) s = servertest::attach();
        {
            // The inner block ends the workspace before the connection is detached, as its tables
            // belong to that connection.
            dbe::Workspace ws;
            dbe::WorkspaceSwitch sw(ws);
            try {
                dbe::DBUSEAREA(true, "", c.table(table), "T", shared, false);
                out = dbe::NETERR() ? std::string("neterr") : f();
            } catch (const xb::XbError& e) {
                // An exception that left the thread's function would end the whole test program.
                // Caught here it becomes part of the trace, and the tables are still closed below.
                out = std::string("error ") + e.what();
            }
            dbe::DBCLOSEALL();
        }
        servertest::detach(s);
    });
    t.join();
    // On the server another workstation's change is announced to this one a
    // moment after its commit (a notice of the server); the scan goes on
    // after that moment, as it does between two workstations.
    if (c.server) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return out;
}

// The scan stands on the sixth key when the other session writes. Record 12 starts with '4' and so
// lies in the part still to come; its new code moves it to the front, behind the scan. The
// appended record 31 sorts last. The rest should thus lose 12 and end with 31.
const Case kChangeCase = {"changes of another session show in a scan under way", "after other changes: ",
                          [](Ctx& c) {
                              makeTable(c, "CM", 30);
                              dbe::DBCREATEINDEX(c.index("CM1"), "CODE");
                              reopen(c, "CM");
                              dbe::ORDLISTADD(c.index("CM1"));
                              dbe::DBGOTOP();
                              dbe::DBSKIP(5);
                              c.pos("before");
                              c.log("other: " + inOtherSession(c, "CM", true, [&] {
                                        dbe::ORDLISTADD(c.index("CM1"));
                                        dbe::DBGOTO(12);
                                        if (!dbe::RLOCK()) return std::string("no lock");
                                        dbe::fieldPut("CODE", xb::Value(std::string("\x01")));
                                        dbe::DBAPPEND();
                                        dbe::fieldPut("CODE", xb::Value(std::string("\xfe")));
                                        dbe::DBCOMMIT();
                                        dbe::DBUNLOCK();
                                        return std::to_string(dbe::LASTREC());
                                    }));
                              std::string rest;
                              // Goes on from the current record without going to the top again; a
                              // fresh start would read everything anew and prove nothing about a
                              // scan under way.
                              for (; !dbe::Eof(); dbe::DBSKIP()) rest += std::to_string(dbe::RECNO()) + " ";
                              c.log("after other changes: " + rest);
                              c.log("count " + std::to_string(dbe::LASTREC()) + " all " + c.forward());
                          }};

// A scan far enough to read blocks ahead in both directions: rows another
// session changes in the part not yet passed show as changed, a row whose
// key moves away drops out, an appended row at the end comes.
const Case kLongChangeCase = {
    "changes of another session show in a long scan past the blocks read ahead", "forward rest 1900 ",
    [](Ctx& c) {
        makeTable(c, "CB", 3000);
        dbe::DBCREATEINDEX(c.index("CB1"), "NAME");
        reopen(c, "CB");
        dbe::ORDLISTADD(c.index("CB1"));
        // Counts from the current record, itself included, to the end in the given direction.
        // Amounts from makeTable stay below 25, so a value over 1000 was written by the other
        // session and is listed with its record number.
        auto rest = [&](int dir) {
            int64_t n = 0, s = 0;
            std::string seen;
            for (; !dbe::Eof() && !dbe::Bof(); dbe::DBSKIP(dir)) {
                ++n;
                const double amount = dbe::fieldGet("AMOUNT").num();
                s = (s * 31 + dbe::RECNO() + int64_t(amount * 4)) % 1000000007;
                if (amount > 1000) seen += " r" + std::to_string(dbe::RECNO()) + "=" + xb::str(dbe::fieldGet("AMOUNT"));
            }
            return std::to_string(n) + " " + std::to_string(s) + seen;
        };
        auto change = [&](std::vector<int> amounts, int rename, bool add) {
            return inOtherSession(c, "CB", true, [&] {
                dbe::ORDLISTADD(c.index("CB1"));
                for (int r : amounts) {
                    dbe::DBGOTO(r);
                    if (!dbe::RLOCK()) return std::string("no lock");
                    dbe::fieldPut("AMOUNT", xb::Value(1000.0 + r));
                }
                dbe::DBGOTO(rename);
                if (!dbe::RLOCK()) return std::string("no lock");
                // The new name has to land behind the scan. "A moved" sorts before all the "N"
                // names for the forward scan, "Zz moved" after them for the backward one.
                dbe::fieldPut("NAME", xb::Value(std::string(add ? "A moved" : "Zz moved")));
                if (add) {
                    dbe::DBAPPEND();
                    dbe::fieldPut("NAME", xb::Value("Zz new"));
                    dbe::fieldPut("AMOUNT", xb::Value(2000.0));
                }
                // Commits before it unlocks, so that no other session can lock the records before
                // the changes are written.
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
                return std::to_string(dbe::LASTREC());
            });
        };
        dbe::DBGOTOP();
        dbe::DBSKIP(1100);
        c.pos("forward 1100");
        // Names sort as text, so after 1100 skips the scan is still among the numbers that begin
        // with 1, and 900, 950, 999 and 2001 all lie ahead. Of the 1900 records left one moves
        // away and one is appended, so the count stays 1900.
        c.log("other: " + change({999, 950, 2001}, 900, true));
        c.log("forward rest " + rest(1));
        dbe::DBGOBOTTOM();
        dbe::DBSKIP(-1100);
        c.pos("backward 1100");
        // Now 3001 records: 1100 back from the bottom leaves 1901, and record 10, moved to the
        // end, makes it 1900. Records 1, 100 and 1005 lie ahead of a scan that runs towards the
        // top.
        c.log("other: " + change({1, 100, 1005}, 10, false));
        c.log("backward rest " + rest(-1));
        // Logs the length of the list rather than 3001 record numbers, to keep the trace readable.
        c.log("count " + std::to_string(dbe::LASTREC()) + " all " + std::to_string(c.forward().size()));
    }};

// A scan whose blocks read ahead come from two states of the table: another
// session moves rows out of a block already read ahead, and the server's
// change notice is kept from coming (the table's trigger is off), so only
// the scan's own check of where each block begins stands between it and a
// block that starts too late. Rows nobody touched show each once, in key
// order, exactly as on files.
const Case kAheadJoinCase = {
    "blocks read ahead from two states of the table join without a gap", "forward untouched 3890 as before",
    [](Ctx& c) {
        makeTable(c, "CJ", 4000);
        dbe::DBCREATEINDEX(c.index("CJ1"), "NAME");
        if (c.server) {
            // The trigger is switched off over a connection of its own, before the scan's area is
            // opened again. Files have no such notice, so there is nothing to do for them.
            auto s = servertest::attach();
            s->exec("ALTER TABLE cj DISABLE TRIGGER pyx_changed");
            servertest::detach(s);
        }
        reopen(c, "CJ");
        dbe::ORDLISTADD(c.index("CJ1"));
        for (int dir : {1, -1}) {
            // Taken afresh for each direction, because the forward pass has already moved ten rows
            // to the front when the backward pass begins.
            std::vector<int64_t> order;  // record numbers in the scan's direction
            for (dir > 0 ? dbe::DBGOTOP() : dbe::DBGOBOTTOM(); !dbe::Eof() && !dbe::Bof(); dbe::DBSKIP(dir))
                order.push_back(dbe::RECNO());
            // Past the first block of the scan: the next two are being read.
            dir > 0 ? dbe::DBGOTOP() : dbe::DBGOBOTTOM();
            dbe::DBSKIP(100 * dir);
            ::usleep(300000);
            // Rows of the third block move behind the scan.
            std::vector<int64_t> moved(order.begin() + 2200, order.begin() + 2210);
            c.log("other: " + inOtherSession(c, "CJ", true, [&] {
                      dbe::ORDLISTADD(c.index("CJ1"));
                      for (int64_t r : moved) {
                          dbe::DBGOTO(r);
                          if (!dbe::RLOCK()) return std::string("no lock");
                          // "A" sorts before the other names and "z" after them, so the rows go
                          // behind the scan in either direction. The record number keeps the new
                          // names distinct.
                          dbe::fieldPut("NAME", xb::Value(std::string(dir > 0 ? "A" : "z") + std::to_string(r)));
                      }
                      dbe::DBCOMMIT();
                      dbe::DBUNLOCK();
                      return std::string("moved");
                  }));
            std::string untouched, expected;
            int n = 0;
            for (; !dbe::Eof() && !dbe::Bof(); dbe::DBSKIP(dir)) {
                const int64_t r = dbe::RECNO();
                // Moved rows are left out whether they show or not; the case is only about the
                // others. From 4000 rows, less the 100 passed and the 10 moved, 3890 remain.
                if (std::find(moved.begin(), moved.end(), r) != moved.end()) continue;
                untouched += std::to_string(r) + " ";
                ++n;
            }
            for (size_t i = 100; i < order.size(); ++i)
                if (std::find(moved.begin(), moved.end(), order[i]) == moved.end()) expected += std::to_string(order[i]) + " ";
            c.log(std::string(dir > 0 ? "forward" : "backward") + " untouched " + std::to_string(n) + " " +
                  (untouched == expected ? "as before" : "differ"));
            // The full list is logged only when the order is wrong, so a failure shows which rows
            // were lost or repeated while a good trace stays one line.
            if (untouched != expected) c.log(untouched);
        }
    }};

// Locks between two sessions: another thread with its own workspace (and,
// on the server, its own connection) meets the locks of this one.
const Case kLockCase = {"record and file locks against another session", "other rlock 3: no",
                        [](Ctx& c) {
                            makeTable(c, "CL", 10);
                            reopen(c, "CL");
                            dbe::DBGOTO(3);
                            c.log(std::string("rlock 3: ") + (dbe::RLOCK() ? "yes" : "no"));
                            // Opens the table shared in the other session and runs f there. Its
                            // closing of all tables gives up the locks f took, so one probe does
                            // not stand in the way of the next or of this session's own FLOCK.
                            auto other = [&](const std::function<std::string()>& f) {
                                std::string out;
                                std::thread t([&] {
                                    std::shared_ptr<pyx::dbe::pg::Server> s;
                                    if (c.server) s = servertest::attach();
                                    dbe::Workspace ws;
                                    dbe::WorkspaceSwitch sw(ws);
                                    dbe::DBUSEAREA(true, "", c.table("CL"), "T", true, false);
                                    out = f();
                                    dbe::DBCLOSEALL();
                                    servertest::detach(s);
                                });
                                t.join();
                                return out;
                            };
                            c.log("other rlock 3: " + other([] {
                                      dbe::DBGOTO(3);
                                      return std::string(dbe::RLOCK() ? "yes" : "no");
                                  }));
                            c.log("other rlock 4: " + other([] {
                                      dbe::DBGOTO(4);
                                      return std::string(dbe::RLOCK() ? "yes" : "no");
                                  }));
                            // This session still holds record 3, so the whole file cannot be
                            // locked; after DBUNLOCK the same attempt is made again.
                            c.log("other flock: " + other([] { return std::string(dbe::FLOCK() ? "yes" : "no"); }));
                            dbe::DBUNLOCK();
                            c.log("after unlock other flock: " +
                                  other([] { return std::string(dbe::FLOCK() ? "yes" : "no"); }));
                            c.log(std::string("flock: ") + (dbe::FLOCK() ? "yes" : "no"));
                            c.log("other rlock 5 under flock: " + other([] {
                                      dbe::DBGOTO(5);
                                      return std::string(dbe::RLOCK() ? "yes" : "no");
                                  }));
                            c.log("other exclusive open: " + other([] { return std::string("opened"); }));
                            // Closing gives up the file lock, so the last step meets only the
                            // exclusive open and no lock left over.
                            dbe::DBCLOSEAREA();
                            dbe::DBUSEAREA(true, "", c.table("CL"), "T", false, false);
                            std::string ex;
                            std::thread t([&] {
                                std::shared_ptr<pyx::dbe::pg::Server> s;
                                if (c.server) s = servertest::attach();
                                dbe::Workspace ws;
                                dbe::WorkspaceSwitch sw(ws);
                                dbe::DBUSEAREA(true, "", c.table("CL"), "T", true, false);
                                // Here the open itself is the question, so the thread looks at
                                // NETERR instead of running a probe on the table.
                                ex = dbe::NETERR() ? "neterr" : "open";
                                dbe::DBCLOSEALL();
                                servertest::detach(s);
                            });
                            t.join();
                            c.log("shared open against exclusive: " + ex);
                        }};

// Runs one case on one driver in a workspace of its own and returns the trace. If the connection
// or the directory cannot be had, the reason is returned in place of a trace; check then fails and
// prints it.
std::string runOn(bool server, const Case& k) {
    dbe::Workspace ws;
    dbe::WorkspaceSwitch sw(ws);
    Ctx c;
    c.server = server;
    std::shared_ptr<pyx::dbe::pg::Server> s;
    std::string dir;
    if (server) {
        std::string why;
        s = servertest::attach(&why);
        if (!s) return "no connection: " + why;
        c.base = servertest::clusterLocation() + "/";
    } else {
        dir = pyx::test::makeTempDir("pyx-conf-");
        if (dir.empty()) return "no directory";
        c.base = dir + "/";
    }
    try {
        k.run(c);
    } catch (const xb::XbError& e) {
        // The error becomes a line of the trace, so the clean-up below still runs and the point
        // where the case broke off can be read.
        c.log(std::string("error ") + std::to_string(e.genCode) + "/" + std::to_string(e.osCode) + " " + e.what());
    }
    dbe::DBCLOSEALL();
    // A case that stopped on an error may have left deleted records hidden, which would change
    // what the next run sees. Tables are closed before this, as the connection and the directory
    // they live in go next.
    dbe::SETDELETED(false);
    servertest::detach(s);
    if (!dir.empty()) std::filesystem::remove_all(dir);
    return c.trace;
}

class Conformance : public ::testing::TestWithParam<int> {};

// Returns void because ASSERT_FALSE leaves the function with a plain return. An error line is
// refused in the trace from files; on the server it shows as a difference, so two drivers that
// fail alike do not pass.
void check(const Case& k) {
    ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
    const std::string files = runOn(false, k);
    const std::string server = runOn(true, k);
    EXPECT_NE(files.find(k.mustShow), std::string::npos) << k.name << "\n" << files;
    EXPECT_EQ(files.find("error "), std::string::npos) << files;
    EXPECT_EQ(server, files) << k.name;
}

TEST_P(Conformance, SameResultsOnFilesAndServer) { check(kCases[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Cases, Conformance, ::testing::Range(0, int(std::size(kCases))));

TEST(ConformanceLocks, SameLockResultsOnFilesAndServer) { check(kLockCase); }

TEST(ConformanceChanges, ChangesOfAnotherSessionShowAlike) { check(kChangeCase); }

TEST(ConformanceChanges, ChangesOfAnotherSessionShowInALongScan) { check(kLongChangeCase); }

TEST(ConformanceChanges, BlocksReadAheadFromTwoStatesJoinWithoutAGap) { check(kAheadJoinCase); }

}  // namespace
