/*
 * Reads each table into memory, writes it to the server and reads it back, with checksumOfArea run
 * on both sides so that the two results can be compared. Indexes are paired with tables first,
 * because an order can only be built once the rows of its table are loaded. All steps share the
 * work areas of dbe: each opens an area, uses it and closes it, and moveDirectory closes all areas
 * between steps. Failures are gathered in a Report, which printReport prints, so one bad table or
 * index does not stop the rest.
 */
#pragma once
// Moves the tables of a data directory into an empty server database: every
// table file (with its memo texts, deleted records and record numbers) and
// every index file as an order of the table it belongs to; then checks each
// table's record count and checksum and each order's key count on the
// server against the directory. Used by pyxmove and by pyxsetup --server.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/dbf.h"
#include "platform/dbe/pgdriver.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"

namespace pyx::movedir {

// records and checksum are those of the source table; the server's figures appear only in problem
// when they differ. ok stays false until the read-back matches and no order has failed.
struct TableReport {
    std::string name;
    int64_t records = 0;
    uint64_t checksum = 0;
    int orders = 0;
    bool ok = false;
    std::string problem;
};

struct Report {
    std::vector<TableReport> tables;
    std::vector<std::string> notCopied;  // files, each with the reason
    // An index that matches no table makes the whole report fail even when each table is ok. An
    // empty report counts as ok.
    bool ok() const {
        if (!notCopied.empty()) return false;
        for (const auto& t : tables)
            if (!t.ok) return false;
        return true;
    }
};

// Only n is folded to upper case, so ext must be given in capitals: "orders.dbf" matches ".DBF"
// but not ".dbf".
inline bool endsWithNoCase(const std::string& n, const char* ext) {
    const size_t k = std::char_traits<char>::length(ext);
    if (n.size() < k) return false;
    for (size_t i = 0; i < k; ++i) {
        char c = n[n.size() - k + i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != ext[i]) return false;
    }
    return true;
}

// A directory that cannot be opened gives an empty list. The length test leaves at least one
// character before the extension, which baseOf relies on, and the sort is needed because readdir
// promises no order.
inline std::vector<std::string> filesOf(const std::string& dir, const char* ext) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n[0] != '.' && endsWithNoCase(n, ext)) out.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Expects a name with a four-character extension: "cust01.dbf" gives "CUST01".
inline std::string baseOf(const std::string& file) {
    std::string b = file.substr(0, file.size() - 4);
    for (char& c : b)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return b;
}

// A checksum of what the current area's records say: number, deleted flag
// and every field's value, read through the work area as the program reads it.
inline uint64_t checksumOfArea(int64_t& count) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // Closes each value, so that "AB","C" and "A","BC" do not feed the same bytes into the
        // sum.
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    const dbe::Structure st = dbe::dbStruct();
    count = 0;
    // Deleted records must be visited too, and in table order rather than index order, or both
    // sides could walk different records. The old setting is put back after the loop.
    const bool wasDeleted = dbe::SETDELETED(false);
    dbe::ordSetFocus(0);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        ++count;
        // The record number is part of the sum, so the same rows under other numbers give a
        // different result. Deleted record 12 adds "12*".
        mix(std::to_string(dbe::RECNO()) + (dbe::DELETED() ? "*" : " "));
        for (size_t i = 0; i < st.size(); ++i) {
            const xb::Value v = dbe::FIELDGET(int(i) + 1);
            // Numbers are formatted with the field's own width and decimals, so the comparison
            // rests on the field's text and not on how a driver holds the number.
            switch (st[i].type) {
                case 'N':
                case 'F': mix(xb::str(v, st[i].width, st[i].dec)); break;
                case 'D': mix(dbe::dateToDtos(v.date())); break;
                case 'L': mix(v.logical() ? "T" : "F"); break;
                default: mix(v.str());
            }
        }
    }
    dbe::SETDELETED(wasDeleted);
    return h;
}

// The table an index file belongs to: the first table (those whose name it
// starts with first) against which its keys and condition evaluate and whose
// records it holds exactly. "" when none.
inline std::string tableOfIndex(const std::string& dir, const std::string& ntx, const std::vector<std::string>& dbfs) {
    const std::string ib = baseOf(ntx);
    std::vector<std::string> order = dbfs;
    // The score sets only the order of trial; ordCheck decides. For SALES2023.NTX, SALES2023.DBF
    // scores 0, SALES.DBF 1, STOCK2023.DBF 2, SALARY.DBF 3 and others 4. The stable sort keeps
    // equal scores in name order.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        auto score = [&](const std::string& t) {
            const std::string tb = baseOf(t);
            if (tb == ib) return 0;
            if (ib.rfind(tb, 0) == 0) return 1;
            // Year and period files: the same digits at the end.
            auto digits = [](const std::string& x) {
                size_t i = x.size();
                while (i > 0 && x[i - 1] >= '0' && x[i - 1] <= '9') --i;
                return x.substr(i);
            };
            const std::string d = digits(ib);
            // Without the empty test, names that end in no digits would all count as sharing a
            // period.
            if (!d.empty() && digits(tb) == d) return 2;
            if (tb.size() >= 3 && ib.compare(0, 3, tb, 0, 3) == 0) return 3;
            return 4;
        };
        return score(a) < score(b);
    });
    for (const std::string& t : order) {
        bool match = false;
        // An error while opening or checking just leaves match false, and the next table is tried.
        xb::guarded(
            [&] {
                dbe::DBUSEAREA(true, "", dir + "/" + t, "MOVECHECK", true, true);
                if (dbe::NETERR()) return;
                dbe::ORDLISTADD(dir + "/" + ntx);
                match = dbe::ordCheck(1).ok;
            },
            [](const xb::XbError&) {});
        // Closed after each attempt, under its own guard, so that MOVECHECK is free for the next
        // one.
        xb::guarded([] { dbe::DBCLOSEAREA(); }, [](const xb::XbError&) {});
        if (match) return t;
    }
    return {};
}

// location: the server's; tables already there are refused (nothing is done).
inline Report moveDirectory(const std::string& dir, pyx::dbe::pg::Server& srv, const std::string& location,
                            const std::function<void(const std::string&)>& progress = {}) {
    Report rep;
    const std::string to = location + "/";
    const std::vector<std::string> dbfs = filesOf(dir, ".DBF");
    const std::vector<std::string> ntxs = filesOf(dir, ".NTX");
    // Which table each index belongs to, before anything is written.
    std::vector<std::pair<std::string, std::string>> indexOf;  // ntx, dbf
    for (const std::string& n : ntxs) {
        const std::string t = tableOfIndex(dir, n, dbfs);
        if (t.empty())
            rep.notCopied.push_back(n + ": no table of the directory matches this index");
        else
            indexOf.emplace_back(n, t);
    }
    for (const std::string& t : dbfs) {
        TableReport tr;
        tr.name = baseOf(t);
        if (progress) progress(tr.name);
        bool copied = xb::guarded(
            [&] {
                dbe::DBUSEAREA(true, "", dir + "/" + t, "MOVEFROM", true, true);
                if (dbe::NETERR()) {
                    tr.problem = "the table is held exclusively by another user";
                    return false;
                }
                const dbe::Structure st = dbe::dbStruct();
                std::vector<dbe::pg::Server::Row> rows;
                // The count is only a size hint, clamped at zero before the cast to an unsigned
                // type.
                rows.reserve(size_t(std::max<int64_t>(0, dbe::LASTREC())));
                const bool wasDeleted = dbe::SETDELETED(false);
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                    // A row carries no record number; its place in the list stands for it, so
                    // deleted rows must be kept. The read-back checksum shows any shift.
                    dbe::pg::Server::Row r;
                    r.deleted = dbe::DELETED();
                    for (size_t i = 0; i < st.size(); ++i) r.values.push_back(dbe::FIELDGET(int(i) + 1));
                    rows.push_back(std::move(r));
                }
                dbe::SETDELETED(wasDeleted);
                // A second pass over the source, which must still be open; it also fills
                // tr.records.
                tr.checksum = checksumOfArea(tr.records);
                dbe::DBCLOSEAREA();
                dbe::DBCREATE(to + t, st);
                srv.load(to + t, rows);
                return true;
            },
            [&](const xb::XbError& e) {
                tr.problem = e.description.empty() ? std::string(e.what()) : e.description;
                return false;
            });
        // Clears whatever area an error left open before the next step.
        xb::guarded([] { dbe::DBCLOSEALL(); }, [](const xb::XbError&) {});
        // A failed table is listed in both places, and its orders are not attempted.
        if (!copied) {
            rep.notCopied.push_back(t + ": " + tr.problem);
            rep.tables.push_back(tr);
            continue;
        }
        // Its orders, built on the server from the same key expressions.
        std::string orderProblem;
        for (const auto& [n, owner] : indexOf) {
            if (owner != t) continue;
            bool ok = xb::guarded(
                [&] {
                    dbe::DBUSEAREA(true, "", dir + "/" + t, "MOVEFROM", true, true);
                    dbe::ORDLISTADD(dir + "/" + n);
                    // The definition and key count must be taken while the source area is open,
                    // since the next open is the server table.
                    const std::string key = dbe::ORDKEY(1), forText = dbe::workspace().area().ordFor(1);
                    const bool desc = dbe::ORDDESCEND(1);
                    const bool unique = dbe::workspace().area().ordUnique(1);
                    const std::string tag = dbe::workspace().area().ordName(1);
                    dbe::ordSetFocus(1);
                    const int64_t keys = dbe::ORDKEYCOUNT();
                    dbe::DBCLOSEAREA();
                    dbe::DBUSEAREA(true, "", to + t, "MOVETO", false, false);
                    // The condition applies to the order created next, so it must be set before
                    // ORDCREATE.
                    dbe::ORDCONDSET(dbe::OrdCond{forText, desc, 0});
                    dbe::ORDCREATE(to + n, tag, key, nullptr, unique);
                    const int64_t there = dbe::ORDKEYCOUNT();
                    dbe::DBCLOSEAREA();
                    // A differing count, say 998 against 1000, is not counted in orders and fails
                    // the table through orderProblem, but the index is not listed as not copied;
                    // only a raised error does that.
                    if (there != keys)
                        orderProblem += n + ": " + std::to_string(there) + " keys on the server, " + std::to_string(keys) +
                                        " in the index file; ";
                    else
                        ++tr.orders;
                    return true;
                },
                [&](const xb::XbError& e) {
                    orderProblem += n + ": " + (e.description.empty() ? std::string(e.what()) : e.description) + "; ";
                    return false;
                });
            if (!ok) rep.notCopied.push_back(n + ": the order could not be made on the server");
            xb::guarded([] { dbe::DBCLOSEALL(); }, [](const xb::XbError&) {});
        }
        // The check: count and checksum read back through the server driver.
        xb::guarded(
            [&] {
                dbe::DBUSEAREA(true, "", to + t, "MOVETO", true, true);
                int64_t n = 0;
                const uint64_t sum = checksumOfArea(n);
                dbe::DBCLOSEAREA();
                // Both figures must agree; even then the table is ok only if its orders raised no
                // problem.
                if (n != tr.records || sum != tr.checksum)
                    tr.problem = "on the server " + std::to_string(n) + " records, checksum " +
                                 (sum == tr.checksum ? "equal" : "different");
                else
                    tr.ok = orderProblem.empty();
                if (!orderProblem.empty()) tr.problem += orderProblem;
            },
            [&](const xb::XbError& e) { tr.problem = std::string("cannot read back: ") + e.what(); });
        rep.tables.push_back(tr);
    }
    (void)srv;
    return rep;
}

inline void printReport(const Report& rep, std::FILE* out) {
    for (const auto& t : rep.tables) {
        char sum[32];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(t.checksum));
        // The temporary FAILED string lives until the call ends, so its c_str() stays valid while
        // printing.
        std::fprintf(out, "%-10s %8lld records  checksum %s  %d orders  %s\n", t.name.c_str(),
                     static_cast<long long>(t.records), sum, t.orders, t.ok ? "ok" : ("FAILED: " + t.problem).c_str());
    }
    for (const auto& n : rep.notCopied) std::fprintf(out, "not copied: %s\n", n.c_str());
}

}  // namespace pyx::movedir
