/*
 * Appends each clock event as one fixed-width text row to the table file of its day and makes the
 * writers callable by name. EZP builds the row, opens or creates the day file, appends, fills in
 * the record number and then mirrors the row into record 1. The call adapters turn loose argument
 * lists into typed calls, for entries and expressions alike. The code works on the selected work
 * area, so EZP notes the caller's area first and selects it again at the end.
 */
#include "clock/dayevents.h"

#include <mutex>

#include "app/entries.h"
#include "clock/clockexport.h"
#include "clock/presencenote.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx {

namespace {

// An empty directory stays empty, so no "/" turns it into the root; "C:\data" becomes "C:/data/".
std::string directoryText(const std::string& dir) {
    std::string d = dir;
    for (char& c : d)
        if (c == '\\') c = '/';
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Record 12 becomes "    12", right-aligned to six characters, before it is packed.
std::string recordCode(int64_t recno) { return INT2COD(xb::str(double(recno), 6)); }

// Record 1 is the header while it is blank or holds a copy of another row;
// an event row there (the header's append failed) carries its own number.
bool isHeader(const std::string& a) {
    // The first event normally lands in record 2, so its copy in record 1 carries the code of 2
    // and may be overwritten by the next event.
    return xb::alltrim(a).empty() || xb::substr(a, 7, 3) != recordCode(1);
}

double numberField(const xb::Value& area, const char* field) {
    dbe::WorkArea& a = records::workAreaOf(area);
    return a.get(field).num();
}

// Missing trailing arguments read as nil; the static value keeps the returned reference valid.
const xb::Value& arg(const std::vector<xb::Value>& a, size_t i) {
    static const xb::Value nil;
    return i < a.size() ? a[i] : nil;
}

xb::Value callEZP(std::vector<xb::Value>& a) {
    return xb::Value(EZP(arg(a, 0).date(), arg(a, 1).isText() ? arg(a, 1).str() : std::string(),
                         int(arg(a, 2).num()), arg(a, 3).isText() ? arg(a, 3).str() : std::string(), arg(a, 4),
                         arg(a, 5), arg(a, 6)));
}

xb::Value callEZBX(std::vector<xb::Value>& a) {
    return xb::Value(double(EZBX(arg(a, 0).date(), arg(a, 1).isText() ? arg(a, 1).str() : std::string(),
                                 int(arg(a, 2).num()))));
}

}  // namespace

bool EZP(xb::Date date, const std::string& time, int type, const std::string& directory, const xb::Value& userArea,
         const xb::Value& subjectArea, const xb::Value& driver) {
    const int before = dbe::SELECT();
    // The row is put together before the file is touched: a row that cannot
    // be built is never half written.
    std::string row;
    try {
        const std::optional<std::string> timeCode = ZCOD(time);
        // The range check also keeps the type a single digit, '0' to '2', in the row.
        if (!timeCode || type < kEventLeave || type > kEventChange) return false;
        row = UCod(numberField(userArea, "B")) + *timeCode + char('0' + type);
        // A leave never reads the subject area; four blanks keep its row the same width.
        const std::string subject = type > kEventLeave ? CODBEZNR(numberField(subjectArea, "NR")) : "    ";
        row += "   " + subject;  // the record number goes in when the row is appended
    } catch (const xb::XbError&) {
        dbe::DBSELECTAREA(before);
        return false;
    }

    OpenArgs args;
    args.cBase = xb::dtos(date);
    args.cPath = directoryText(directory);
    if (driver.isText() && !xb::alltrim(driver.str()).empty()) args.cDriver = driver.str();
    const int opened = EP_USE(true, args);
    // The blank record must be appended before the event, so that the event doesn't take record 1.
    if (opened == TOR_CREATED && ADD_REC(5)) {
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    if (opened > 0) {
        if (ADD_REC(10)) {
            const int64_t recno = dbe::RECNO();
            // Offset 6 is the same place isHeader reads as position 7, so user and time codes
            // together must fill five characters before the type digit.
            row.replace(6, 3, recordCode(recno));
            dbe::fieldPut("A", xb::Value(row));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
            // The header copies the latest event; no other event row is touched.
            if (recno != 1) {
                dbe::DBGOTO(1);
                if (!dbe::Eof() && isHeader(dbe::fieldGet("A").str()) && REC_LOCK(5)) {
                    dbe::fieldPut("A", xb::Value(row));
                    dbe::DBCOMMIT();
                    dbe::DBUNLOCK();
                }
            }
        }
        EP_USE(false);
    }
    dbe::DBSELECTAREA(before);
    return opened > 0;
}

void registerDayEvents() {
    static std::once_flag once;
    // Only the expression functions are limited to one registration; the entries below are set on
    // every call.
    std::call_once(once, [] {
        xb::registerFunction("EZP", &callEZP);
        xb::registerFunction("EZBX", &callEZBX);
    });
    app::registerEntry("EZP", [](app::EntryCall& c) { return callEZP(c.args); });
    app::registerEntry("EZBX", [](app::EntryCall& c) { return callEZBX(c.args); });
    registerPresenceNote();
}

}  // namespace pyx
