/*
 * Adds up an employee's durations from a monthly wage-type table, one sum per configured balance
 * row. MOSALDEN opens the month's table under the alias LB, turns each row's list into numbers
 * with wageTypes and stores the text LbLaSum returns. LbLaSum selects the table by that alias, so
 * it must be open beforehand. Both put back the caller's work area, while EXINLB seeks in the
 * current one and moves its record pointer.
 */
#include "reports/balances.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "records/netvar.h"
#include "tables/evaluation.h"
#include "tables/globals.h"

namespace pyx::reports {
namespace {

constexpr int kWidth = 8;

// Right-aligned to four characters because seek keys are joined from these pieces: employee 12 and
// wage type 100 give "  12 100".
std::string num4(double n) {
    char b[16];
    std::snprintf(b, sizeof b, "%4.0f", n);
    return b;
}
std::string padLeft(std::string s, size_t w) {
    if (s.size() < w) s.insert(0, w - s.size(), ' ');
    return s;
}
std::string ltrim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
// Each month has its own table, named by two-digit year and month: 15 March 2024 gives LBD2403.
std::string tableName(xb::Date d) { return "LBD" + xb::dtos(d).substr(2, 4); }

int openLB(xb::Date d, int area) {
    int a = area;
    if (LB_USE(true, {.cBase = tableName(d), .cPath = c_DatP, .lCreate = false, .nArea = &a, .cAlias = "LB"}) > 0)
        return a;
    return 0;
}

}  // namespace

std::vector<double> wageTypes(const std::string& list) {
    std::vector<double> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(start, end - start);
        char* stop = nullptr;
        const double v = std::strtod(part.c_str(), &stop);
        // A part counts only if a number was read and nothing but blanks follows it, so "100,
        // 110,x,-120" gives 100, 110 and -120.
        if (stop != part.c_str() && ltrim(stop).empty()) out.push_back(v);
        start = end + 1;
    }
    return out;
}

Balances readBalances() {
    const xb::Value v = NetVar("MOBSLDN", {}, xb::Value(true));
    if (!v.isArray()) return std::nullopt;
    std::vector<Balance> rows;
    for (const xb::Value& r : *v.arr()) {
        Balance b;
        if (r.isArray() && r.arr()->size() >= 2) {
            b.title = (*r.arr())[0].str();
            b.list = (*r.arr())[1].str();
        }
        // An entry that is no pair still yields a blank row, which keeps the rows in step with the
        // configured entries.
        rows.push_back(b);
    }
    return rows;
}

bool EXINLB(double nIMN) { return dbe::DBSEEK(xb::Value(num4(nIMN))); }

std::string LbLaSum(double nIMN, const std::vector<double>& aLA, bool lWarn) {
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA("LB");
    std::string sum = "0:00";
    double dec = 0;
    bool decimal = false, started = false;
    for (double entry : aLA) {
        const double la = std::fabs(entry);
        // The sign only chooses between adding and subtracting; the key uses the absolute number,
        // so -120 seeks 120.
        const bool negative = entry < 0;
        const std::string key = num4(nIMN) + num4(la);
        if (!dbe::DBSEEK(xb::Value(key))) continue;
        const bool isDec = dbe::fieldGet("DAUER").str().find(':') == std::string::npos;
        if (!started) {
            decimal = isDec;
            started = true;
        } else if (isDec != decimal) {
            if (lWarn) OK(llr("IC_ACHTUNG"), llr("LDRULAADDFEH_I"));
            // Drops what was added so far; the first format found still shapes the result, 0.00 or
            // 0:00.
            sum = "0:00";
            dec = 0;
            break;
        }
        // The seek finds only the first match; comparing both fields ends the run where another
        // wage type or employee begins.
        while (!dbe::Eof() && dbe::fieldGet("IMN").num() == nIMN && dbe::fieldGet("LA").num() == la) {
            const std::string d = dbe::fieldGet("DAUER").str();
            if (decimal) dec += negative ? -std::atof(d.c_str()) : std::atof(d.c_str());
            else sum = ZEITas(sum, negative ? "-" : "+", trim(d));
            dbe::DBSKIP(1);
        }
    }
    std::string out;
    if (started && decimal) {
        char b[32];
        std::snprintf(b, sizeof b, "%*.2f", kWidth, dec);
        out = b;
    } else {
        out = padLeft(sum, kWidth);
    }
    dbe::DBSELECTAREA(before);
    return out;
}

xb::Date MOSALDEN(double nIMN, std::vector<Balance>& aSalden, xb::Date dDatum, xb::Date dStichtag) {
    const int before = dbe::SELECT();
    int area = openLB(dDatum, 0);
    if (area == 0) {
        dDatum = dStichtag;
        area = dDatum.empty() ? 0 : openLB(dDatum, 0);
    }
    // If the first month could not be opened, both dates are already equal here, so dStichtag's
    // month is not tried twice.
    if (area > 0 && dDatum != dStichtag && !EXINLB(nIMN)) {
        dDatum = dStichtag;
        LB_USE(false, {.nArea = area});
        area = dDatum.empty() ? 0 : openLB(dDatum, area);
    }
    if (area > 0) {
        for (Balance& b : aSalden) b.value = ltrim(LbLaSum(nIMN, wageTypes(b.list), false));
        LB_USE(false, {.nArea = area});
    } else {
        for (Balance& b : aSalden) b.value.clear();
        dDatum = xb::Date{};
    }
    dbe::DBSELECTAREA(before);
    return dDatum;
}

}  // namespace pyx::reports
