#include "bookings/split.h"

#include <algorithm>

#include "bookings/bookinfo.h"
#include "common/texthelp.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx {

namespace {

std::string slice(const std::string& row, size_t from1, size_t width) {
    if (row.size() < from1) return std::string(width, ' ');
    std::string s = row.substr(from1 - 1, width);
    s.resize(width, ' ');
    return s;
}

std::string fitted(std::string s, size_t width, bool right) {
    if (s.size() > width) s.resize(width);
    return right ? xb::padl(s, long(width)) : xb::padr(s, long(width));
}

std::string wholeNumber(double n, size_t width) {
    const long long v = (long long)(n < 0 ? n - 0.5 : n + 0.5);
    return fitted(std::to_string(v), width, true);
}

int areaOf(const xb::Value& v) { return records::workAreaOf(v).number(); }

bool isTime(const std::string& t) { return t.size() == 5 && GTZEIT(t); }

}  // namespace

void LIESZBTARDS(const std::vector<std::string>& rows, int nRow, std::string* start, std::string* end,
                 std::string* subject, std::string* duration, std::string* percent, std::string* subjectNr,
                 std::string* info, double* lasb) {
    if (nRow < 1 || size_t(nRow) > rows.size()) return;
    const std::string& r = rows[size_t(nRow) - 1];
    if (start) *start = slice(r, 1, 5);
    if (end) *end = slice(r, 6, 5);
    if (subject) *subject = slice(r, 11, 48);
    if (duration) *duration = xb::alltrim(slice(r, 59, 5));
    if (percent) *percent = slice(r, 64, 3);
    if (subjectNr) *subjectNr = slice(r, 67, 8);
    if (info) *info = r.size() > 78 ? r.substr(78) : std::string();
    if (lasb) *lasb = xb::val(slice(r, 75, 4));
}

std::vector<std::string>& SPDETSATZ(std::vector<std::string>& rows, const std::string& start, const std::string& end,
                                    const std::string& subject, const std::string& duration,
                                    const std::string& percent, double subjectNr, double lasb,
                                    const std::string& info) {
    std::string r = fitted(start, 5, false) + fitted(end, 5, false) + fitted(subject, 48, false) +
                    fitted(duration, 5, true) + fitted(percent, 3, true) + wholeNumber(subjectNr, 8) +
                    wholeNumber(lasb, 4) + REMENDCHR(info, "\r\n");
    rows.push_back(std::move(r));
    return rows;
}

bool splitRowsValid(const std::vector<std::string>& rows, const std::string& from, const std::string& to) {
    if (rows.empty()) return false;
    std::string prevEnd = from;
    for (int i = 1; i <= int(rows.size()); ++i) {
        std::string s, e;
        LIESZBTARDS(rows, i, &s, &e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!isTime(s) || !isTime(e) || !(s < e)) return false;
        if (!prevEnd.empty() && s < prevEnd) return false;
        if (!to.empty() && e > to) return false;
        prevEnd = e;
    }
    return true;
}

SplitOutcome ZBUTEILSP(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_, int& BI_,
                       bool lList, const std::string&, const std::string&) {
    SplitOutcome out;
    const int ze = areaOf(ZE_);
    dbe::DBSELECTAREA(ze);
    const std::string userDate = ZBUUDTCODAN();
    std::string start, end, nr, info;
    double lasb = 0;
    LIESZBTARDS(rows, 1, &start, &end, nullptr, nullptr, nullptr, &nr, &info, &lasb);
    if (!isTime(start) || !isTime(end)) return out;
    if (!REC_LOCK(5) && !LOCKED("R")) return out;
    const xb::Date date = ZBuDatumAn();
    const bool infoWasClosed = BI_ <= 0;

    // Stores a part's text for the booking on which ZE_ stands; the info
    // code to write, or keep when nothing could be stored.
    auto storeInfo = [&](const std::string& text, std::string code) {
        if (xb::alltrim(text).empty()) return code;
        const int r = BI_SAVEAN(text, UD_, xb::Value(ze), BI_);
        if (r > 0 && BI_ > 0) {
            dbe::WorkArea* bi = dbe::workspace().findArea(BI_);
            if (bi && bi->used() && !bi->eof()) code = bi->get("NR").str();
        }
        dbe::DBSELECTAREA(ze);
        return code;
    };

    dbe::fieldPut("A", xb::Value(userDate + *ZCOD(start)));
    const std::string code = storeInfo(info, ZBUBICOD(xb::Value(ze)));
    dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + xb::padr(code, 3)));
    if (lasb == -3) dbe::DBDELETE();
    out.written = true;
    out.ok = true;

    const double rate = STDSATZ(UD_, date);
    for (int i = 2; i <= int(rows.size()); ++i) {
        LIESZBTARDS(rows, i, &start, &end, nullptr, nullptr, nullptr, &nr, &info, &lasb);
        if (lasb == -3) continue;
        if (!isTime(start) || !isTime(end)) {
            for (int j = i; j <= int(rows.size()); ++j) out.notStored.push_back(j);
            out.ok = false;
            break;
        }
        dbe::DBSELECTAREA(ze);
        if (!ERZEUGZE(rate)) {
            out.notStored.push_back(i);
            out.ok = false;
            continue;
        }
        dbe::fieldPut("A", xb::Value(userDate + *ZCOD(start)));
        dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + "   "));
        if (!xb::alltrim(info).empty()) {
            // The relation to the info table follows the new record only
            // once the record pointer is set again.
            dbe::DBGOTO(dbe::RECNO());
            const std::string c = storeInfo(info, "   ");
            dbe::fieldPut("B", xb::Value(CODBEZNR(xb::val(nr)) + *ZCOD(end) + xb::padr(c, 3)));
        }
    }
    dbe::DBSELECTAREA(ze);
    DBCU();
    if (infoWasClosed && BI_ > 0 && !lList) {
        dbe::DBCLEARRELATION();
        BI_USE(false, {.nArea = BI_});
        BI_ = 0;
        dbe::DBSELECTAREA(ze);
    }
    return out;
}

bool ZBTSave(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_, int& BI_,
             gui::XbpBrowse* oOwnBrw, SplitOutcome* outcome) {
    const bool lList = oOwnBrw != nullptr;
    SplitOutcome out;
    const int ze = areaOf(ZE_);
    dbe::DBSELECTAREA(ze);
    // Parts that overlap, leave gaps backwards or run outside the booking
    // would store bookings the day's checks never allow.
    if (splitRowsValid(rows, ZBuAnfZAn(), ZBuEndZAn())) out = ZBUTEILSP(rows, UD_, ZE_, BI_, lList);
    if (lList) {
        for (size_t i = 1; i < rows.size(); ++i) oOwnBrw->up();
        oOwnBrw->refreshAll();
    }
    if (outcome) *outcome = out;
    return out.ok;
}

}  // namespace pyx
