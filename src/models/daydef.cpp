// Day definition of a period.
#include "models/daydef.h"

#include <algorithm>

#include "common/notices.h"
#include "common/texts.h"
#include "models/areas.h"
#include "models/models.h"
#include "platform/xbase/dates.h"
#include "records/periods.h"
#include "tables/catalogue.h"

namespace pyx {

using dbe::KeepSelection;
using models::detail::area;
using models::detail::date;
using models::detail::num;
using models::detail::text;

// Opens the assignment table for the day at most once per walk, as the caller passes its own
// switched flag. The early return leaves assignArea untouched, whereas a failed open sets it to 0.
bool MK_CHECK(bool switched, xb::Date day, int& assignArea) {
    if (switched || DATIARZR(day)) return false;
    KeepSelection keep;
    int a = 0;
    const int r = MK_USE(true, {.cBase = day, .cSelect = "1", .lCreate = false, .nArea = &a, .cAlias = ""});
    assignArea = r > 0 ? a : 0;
    return r > 0;
}

namespace {

bool overnight(dbe::WorkArea& mp) { return xb::padr(text(mp, "KBis"), 5) > xb::padr(text(mp, "GVon"), 5); }

// Builds one text entry per day of a period. Each pass of segment() follows one model until the
// model changes, the assignment table is switched or the period ends. The constructor dereferences
// the model and rule areas, so they must have been checked beforehand.
class Walk {
public:
    Walk(xb::Date first, xb::Date last, bool vary, bool messages, int ud, int mo, int mp, int& mk)
        : first_(first), last_(last), vary_(vary), messages_(messages), ud_(ud), moN_(mo), mpN_(mp), mk_(mk),
          mo_(*area(mo)), mp_(*area(mp)) {}

    bool run(std::vector<std::string>& out) {
        days_.reserve(size_t(xb::dateDiff(last_, first_) + 1));
        day_ = first_;
        const std::string am = AusErMod(day_, true, ud_, mk_);
        model_ = am.substr(0, 3);
        variant_ = am[3];
        // The reference model is the last one seen with variant 1. If the period opens with
        // another variant, it has to come from the day before.
        reference_ = variant_ == '1' ? model_ : STDDMOD(xb::addDays(first_, -1), ud_, mk_);
        next_ = model_;
        while (day_ <= last_) {
            if (!segment()) return false;
            // The mark only ends the running segment; left set, it would cut the next one short
            // after its first day.
            switchMark_ = false;
            model_ = next_;
        }
        out = std::move(days_);
        return true;
    }

private:
    void fail(const char* key) {
        if (messages_ && key) notify({NoticeBox::error, llr("LUPZMOFEHL_I") + " " + model_ + ":" + llr(key)});
    }

    // One model from the segment's first day on, row by row.
    bool segment() {
        // The model row is sought only when the area does not already stand on it.
        if (mo_.eof() || text(mo_, "MNr") != model_ || xb::alltrim(model_).empty()) {
            if (xb::alltrim(model_).empty() || !mo_.seek(xb::Value(model_), false)) {
                fail("IC_NIGELADEN");
                return false;
            }
        }
        const int startType = int(num(mo_, "MStT"));
        const xb::Date start = date(mo_, "MStDat");
        if (startType != 1 && start.empty()) {
            fail("LUPSTDTFEHL_I");
            return false;
        }
        if (text(mo_, "Modell").find("!1") != std::string::npos)
            mark_ = '1';
        else if (text(mo_, "KV_SondBed").starts_with("{"))
            mark_ = '2';
        else
            mark_ = ' ';
        if (!mp_.seek(xb::Value(model_), false)) {
            fail("LUPPERIFEHL_I");
            return false;
        }
        // A cycle day of 0 means no position could be found, and the walk fails without a notice.
        const int cycle = models::cycleDay(day_, startType, start, int(num(mo_, "MoTage")));
        if (cycle == 0) return false;
        int sum = 0;
        for (;;) {
            if (mp_.eof() || text(mp_, "MNR") != model_) return false;  // rows cover fewer days
            sum += rowDays();
            if (cycle <= sum) break;
            // Rows are added up until they cover the cycle day. With rows of 5 and 2 days, cycle
            // day 6 stops at sum 7, and the position is 2 - (7 - 6) = 1, the first day of the
            // second row.
            mp_.skip(1);
        }
        // Position of the day within its row.
        const int pos = rowDays() - (sum - cycle);
        write(pos == 1);
        advance();
        int at = pos + 1;
        while (day_ <= last_ && next_ == model_ && !switchMark_) {
            while (at <= rowDays() && day_ <= last_ && !switchMark_ && next_ == model_) {
                write(at == 1);
                ++at;
                advance();
            }
            // The cycle wraps after the model's last row.
            mp_.skip(1);
            if (mp_.eof() || text(mp_, "MNR") != model_) mp_.seek(xb::Value(model_), false);
            at = 1;
        }
        return true;
    }

    int rowDays() { return int(num(mp_, "MPTage")); }

    // Gives '0' or '1' by ARBTAG for a row that stays within the day, '2' for the first overnight
    // day and '3' for one that follows another. Three nights after a day shift thus read 2, 3, 3.
    // Position 5 of the previous entry holds this character, after three places of model and two
    // of MPeri.
    char dayType(bool rowsFirstDay) {
        if (!overnight(mp_)) return ARBTAG(mpN_) ? '1' : '0';
        if (!rowsFirstDay) return '3';
        if (day_ != first_) return days_.back()[5] > '1' ? '3' : '2';
        // The period's first day: was the day before overnight work?
        const xb::Date before = xb::addDays(day_, -1);
        bool previous = false;
        if (MODWAHL(AusErMod(before, false, ud_, mk_), moN_) && MP_WAHL(before, nullptr, moN_, mpN_))
            previous = overnight(mp_);
        // Looking at the day before moved the model and rule areas; both must stand on the current
        // day again before the walk goes on reading rows.
        MODWAHL(AusErMod(day_, false, ud_, mk_), moN_);
        MP_WAHL(day_, nullptr, moN_, mpN_);
        return previous ? '3' : '2';
    }

    void write(bool rowsFirstDay) {
        std::string e = model_ + xb::padr(text(mp_, "MPeri"), 2);
        e += dayType(rowsFirstDay);
        e += variant_;
        if (variant_ == '1') {
            // Remembered for later days with another variant, whose entries name this model and
            // its period instead of the five blanks.
            reference_ = model_;
            e += "     ";
        } else {
            e += xb::padr(reference_, 3) + MODPERI(day_, reference_, moN_, mpN_, true, false);
        }
        e += mark_;
        days_.push_back(std::move(e));
    }

    // AusErMod(day, with variant), without a new seek while the row found
    // last still ends on or after the day: no other row of the user can come
    // first in the index then, so the answer is the same.
    std::string assignment() {
        dbe::WorkArea* mk = area(mk_);
        // cacheArea_ ties the remembered row to the area it was read from, so a switched table is
        // asked anew. A row without an end date is never answered from the cache.
        if (!mk || cacheArea_ != mk_ || cacheBis_.empty() || day_ > cacheBis_ || day_.empty()) {
            std::string r = AusErMod(day_, true, ud_, mk_);
            cacheArea_ = 0;
            if (mk && !mk->eof() && text(*mk, "ID") == text(*area(ud_), "ID")) {
                cacheArea_ = mk_;
                cacheVon_ = date(*mk, "VON");
                cacheBis_ = date(*mk, "BIS");
                // The clamp keeps the variant to a single digit, since callers read it as the
                // fourth character.
                cacheHit_ = text(*mk, "MNR") + char('0' + std::clamp(int(num(*mk, "WVG")), 1, 9));
            }
            return r;
        }
        // The row found may start later than the day asked. If it runs from the 10th to the 14th,
        // the 8th and 9th get the user's own model with variant 1, the 10th to 14th get the row's
        // model, and the 15th asks again.
        if (cacheVon_ <= day_) return cacheHit_;
        return text(*area(ud_), "MNR") + "1";
    }

    void advance() {
        day_ = xb::addDays(day_, 1);
        // Once the table has been switched, assignments are looked up daily even if the caller
        // declared them constant. The day test keeps a table from being opened for a day past the
        // period.
        if (day_ <= last_ && MK_CHECK(switched_, day_, mk_)) {
            switched_ = vary_ = switchMark_ = true;
        }
        if (vary_) {
            const std::string am = assignment();
            next_ = am.substr(0, 3);
            variant_ = am[3];
        } else {
            next_ = model_;
        }
    }

    const xb::Date first_, last_;
    bool vary_;
    const bool messages_;
    const int ud_, moN_, mpN_;
    int& mk_;
    dbe::WorkArea& mo_;
    dbe::WorkArea& mp_;

    xb::Date day_;
    std::string model_, next_, reference_;
    char variant_ = '1';
    char mark_ = ' ';
    bool switched_ = false, switchMark_ = false;
    std::vector<std::string> days_;
    int cacheArea_ = 0;
    xb::Date cacheVon_, cacheBis_;
    std::string cacheHit_;
};

}  // namespace

bool MPP_DEF(xb::Date first, xb::Date last, std::vector<std::string>& definition, bool assignmentsVary,
             bool messages, int userArea, int modelArea, int ruleArea, int& assignArea) {
    // Restores the selection only; the model and rule areas stay on the rows the walk reached.
    KeepSelection keep;
    definition.clear();
    if (first.empty() || last.empty() || last < first) return false;
    if (!area(userArea) || !area(modelArea) || !area(ruleArea)) return false;
    const int remembered = assignArea;
    std::vector<std::string> days;
    const bool ok = Walk(first, last, assignmentsVary, messages, userArea, modelArea, ruleArea, assignArea).run(days);
    // mk_ in the walk refers to assignArea, so a difference means the walk replaced it. An area
    // opened on the way is handed to MK_USE(false) and the caller's number put back, whether or
    // not the walk succeeded.
    if (assignArea != remembered) {
        if (assignArea > 0) MK_USE(false, {.nArea = assignArea});
        assignArea = remembered;
    }
    if (ok) definition = std::move(days);
    return ok;
}

}  // namespace pyx
