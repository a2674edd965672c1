// The period change dialog's course: proposal, retries, and the way back
// after a cancel.
#include "tables/period.h"

#include <mutex>

#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

int xz_ARZR = 1;

namespace {

std::mutex gMu;
PeriodChangeServices gServices;
std::function<double(xb::Date)> gOpener;

PeriodChangeServices services() {
    std::lock_guard lock(gMu);
    PeriodChangeServices s = gServices;
    if (!s.openPeriod) s.openPeriod = gOpener;
    return s;
}

constexpr int kDateElement = 8;  // 1-based, as the dialog numbers them

// Marks a text key for the check of the language files.
constexpr const char* textKey(const char* key) { return key; }

// The language text of a key through llr, which the text layer (built after
// this folder) registers by name; "" before it is there.
std::string llr(const char* key) {
    if (!xb::findFunction("llr")) return {};
    std::vector<xb::Value> args{xb::Value(key)};
    return xb::callFunction("llr", args).str();
}

}  // namespace

void setPeriodChangeServices(PeriodChangeServices s) {
    std::lock_guard lock(gMu);
    gServices = std::move(s);
}

void setPeriodOpener(std::function<double(xb::Date)> open) {
    std::lock_guard lock(gMu);
    gOpener = std::move(open);
}

int periodDaysBack(int kind) {
    switch (kind) {
        case 1: return 365;
        case 2: return 90;
        case 3: return 30;
        default: return 0;
    }
}

// The menu entry's text as a window title: without its access-key marker.
static std::string withoutAccessKey(std::string s) {
    std::erase(s, '~');
    return s;
}

xb::Date periodProposal() {
    const xb::Date today = detail::today();
    if (!AktPeri) return today;
    return xb::addDays(today, -periodDaysBack(xz_ARZR));
}

xb::Value periodChangeParams(xb::Date proposed) {
    return xb::Value::array({
        xb::Value(0), xb::Value(""), xb::Value(".t."),  // no user choice
        xb::Value(0), xb::Value(""), xb::Value(".t."),  // no subject choice
        xb::Value(1),                                   // one date
        xb::Value(proposed), xb::Value(),
        xb::Value(xb::makeDate(1980, 1, 1)), xb::Value(detail::today()),
        xb::Value(withoutAccessKey(llr(textKey("ZE05MP05_I")))), xb::Value(llr(textKey("PEWTIT"))),
        xb::Value(llr(textKey("PERIDATUM"))), xb::Value(llr(textKey("IC_ABBRUCH_TN"))),
        xb::Value(llr(textKey("IC_OK_TN"))),
    });
}

xb::Value periodChangeCaptions() {
    return xb::Value::array({xb::Value("n/v"), xb::Value(""), xb::Value(llr(textKey("IC_DATUM"))),
                             xb::Value(""), xb::Value("")});
}

bool PERIWEOK(xb::Date date) {
    const PeriodChangeServices s = services();
    if (!s.openPeriod || date.empty()) return false;
    if (s.openPeriod(date) < 0) return false;
    if (s.refreshMain) s.refreshMain();
    if (s.rebuildMenu) s.rebuildMenu();
    return true;
}

void PeriWechsel() {
    const PeriodChangeServices s = services();
    std::function<void()> giveFocusBack;
    if (s.holdFocus) giveFocusBack = s.holdFocus();
    // The period open now, to go back to when an attempt failed and the user
    // then cancels: the failed open may already have replaced its tables.
    const xb::Date before = AktPeri || PeriADat.empty() ? detail::today() : PeriADat;

    xb::Value params = periodChangeParams(periodProposal());
    const xb::Value captions = periodChangeCaptions();
    bool failed = false;
    for (;;) {
        if (!s.askDate || !s.askDate(params, captions)) {
            if (failed) PERIWEOK(before);
            break;
        }
        const auto& a = params.arr();
        const xb::Value chosen = a && a->size() >= kDateElement ? (*a)[kDateElement - 1] : xb::Value();
        if (chosen.isDate() && PERIWEOK(chosen.date())) break;
        failed = true;
    }
    if (giveFocusBack) giveFocusBack();
}

}  // namespace pyx
