#pragma once
// The booking stage of the terminal import: a staged row opens, closes or
// splits its employee's bookings as clocking in and out does, under his
// booking lock. The rows of an employee another workstation holds wait for
// the next run, in their order.
#include <set>
#include <string>

#include "admin/izstages.h"
#include "admin/terminalimport.h"

namespace pyx::admin::iz {

// How the definition books its rows.
struct BookRules {
    int satzArt = 2;          // 1 start and end, 2 come and go by kind, 3 alternating events
    std::string kindCome;     // ix_SA_Kommt
    std::string kindGo;       // ix_SA_Geht
    double subjCome = 10;     // the subject of a go that finds nothing open that day
    bool unattended = true;   // no question waits: a booking another workstation holds keeps the row
};

// The tables the stage reads and writes: the user table (its area standing
// on the row's employee: his lock and his rate) and the bookings (ZE).
struct BookTables {
    int users = 0;
    int bookings = 0;
};

enum class RowResult { Booked, Kept };

// Books one staged row. Kept: nothing of the row was written, because its
// employee is in held (a row of his was kept before: his events stay in
// their order) or another workstation holds his lock or the booking the row
// must close; he is added to held then and the row counted as kept. The
// bookings area is left current, on its order 1. Counts what it finds into
// counts: lines booked before, write faults, goes without a come.
RowResult bookRow(const BookRules& rules, const StagedLine& row, const BookTables& tables, std::set<int>& held,
                  TerminalImportCounts& counts);

}  // namespace pyx::admin::iz
