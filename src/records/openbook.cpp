#include "records/openbook.h"

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "records/pack.h"
#include "records/zebook.h"

namespace pyx {

std::string z_NPAnfZ = "21:00";
std::string z_NPEndZ = "04:00";

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Puts the selection and the booking area's order back, also when the search
// raised an error.
class Restore {
public:
    Restore(int previousArea) : previous_(previousArea) {}
    ~Restore() {
        try {
            if (order_ >= 0) dbe::ordSetFocus(order_);
        } catch (...) {
        }
        dbe::DBSELECTAREA(previous_);
    }
    void order(int o) { order_ = o; }

private:
    int previous_;
    int order_ = -1;
};

}  // namespace

int SUOFFZE(std::string_view userCode, std::string_view dateCode, const xb::Value& time) {
    dbe::WorkArea& a = records::workAreaOf({});
    const std::string user(userCode);

    // Order 1 is descending: the first record of a user and day is the one
    // that started latest.
    if (a.seek(xb::Value(user + std::string(dateCode)), false)) {
        if (!EXZBUENDZAN()) return OZE_OPEN;
        // Bookings of the same start minute tie in the order and come in record
        // order: a booking closed in the minute it began, then one begun in that
        // minute. The open one is the later, and it decides.
        const int64_t closed = a.recNo();
        const std::string start = a.get("A").str();
        for (a.skip(1); !a.eof() && a.get("A").str() == start; a.skip(1))
            if (!EXZBUENDZAN()) return OZE_OPEN;
        a.goTo(closed);
        return OZE_CLOSED;
    }

    const bool noTime = !time.isText();
    const bool noWindowEnd = blank(z_NPEndZ);
    const std::string now = noTime ? xb::timeOfDay().substr(0, 5) : time.str();

    // The user's latest booking in the file.
    if (!a.seek(xb::Value(user), false) || EXZBUENDZAN()) return OZE_NONE;

    const xb::Date dayBefore = xb::addDays(DDEC(dateCode), -1);
    const bool ofTheNightBefore = !dayBefore.empty() && ZBuDatumAn() == dayBefore &&
                                  (blank(z_NPAnfZ) || ZBuAnfZAn() >= z_NPAnfZ);
    if (!ofTheNightBefore) return OZE_OTHER_OPEN;
    if (noWindowEnd) return noTime ? OZE_OTHER_OPEN : OZE_NIGHT;
    return now < z_NPEndZ ? OZE_NIGHT : OZE_OTHER_OPEN;
}

int OFFENEZE(std::string_view userCode, std::string_view dateCode, const xb::Value& area) {
    dbe::Workspace& ws = dbe::workspace();
    int n = 0;
    if (area.isNum()) {
        n = int(area.num());
    } else {
        n = ws.areaOf("ZE");
        if (!n) throw xb::XbError(dbe::EG_NOALIAS, "alias does not exist: ZE", "OFFENEZE");
    }
    Restore restore(ws.current());
    dbe::DBSELECTAREA(n);
    restore.order(dbe::ordSetFocus(1));
    return SUOFFZE(userCode, dateCode);
}

}  // namespace pyx
