#include "bookings/bookinfo.h"

#include <algorithm>
#include <mutex>

#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/rechelp.h"

namespace pyx {

namespace {

int areaNumber(const xb::Value& area) { return records::workAreaOf(area).number(); }

// The info file of the user on whom the user area stands, in the period open.
std::string userBase(const xb::Value& userArea) {
    const xb::Value id = records::workAreaOf(userArea).get("ID");
    return biFileBase(id.isText() ? id.str() : std::string(), PeriName);
}

// The next number under the file lock, appended with the text: 2 when
// appended, 0 when nothing was stored.
int appendNewNumber(const std::string& text) {
    if (!FIL_LOCK(10) && !LOCKED("F")) return 0;
    int result = 0;
    const int order = dbe::ordSetFocus(0);
    dbe::DBGOBOTTOM();
    const double last = BINR();
    if (last >= kLastInfoNr) {
        OK(llr("BUINFO"), llr("BUINFVOLL_I"));
    } else {
        const std::string code = CODBINR(last + 1);
        if (ADD_REC(10) || LOCKED("A")) {
            dbe::fieldPut("NR", xb::Value(code));
            dbe::fieldPut("INFO", xb::Value(text));
            result = 2;
        }
    }
    dbe::ordSetFocus(order > 0 ? order : 1);
    return result;
}

// Opens the info file, creating it when missing. A second workstation that
// creates the same file at this moment holds it while it builds the index:
// a few more tries, half a second apart.
bool openCreating(const std::string& base, int& area) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) xb::clock().sleepHundredths(50);
        area = 0;
        if (BI_USE(true, {.cBase = base, .lCreate = true, .nArea = &area}) > 0) return true;
    }
    return false;
}

}  // namespace

std::string biFileBase(const std::string& userId, const std::string& periodName) {
    // The id at the width of the user table's field, as the user deletion
    // names the files; only its trimmed text must be a safe name part.
    const std::string trimmed = xb::rtrim(userId);
    if (!safeNamePart(trimmed) || !safeNamePart(periodName)) return {};
    return xb::padr(trimmed, std::max<long>(4, long(trimmed.size()))) + periodName;
}

bool BI_LOAD(std::string& text, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea) {
    dbe::KeepSelection guard;
    const std::string base = userBase(userArea);
    if (base.empty()) return false;
    int area = 0;
    const int r = BI_USE(true, {.cBase = base, .lCreate = false, .nArea = &area, .cAlias = "BI"});
    if (r <= 0) return false;
    infoArea = area;
    const std::string code = ZBUBICOD(bookingArea);
    dbe::DBSELECTAREA(area);
    dbe::DBSEEK(xb::Value(code), false);
    text = BINR() > 0 ? dbe::fieldGet("INFO").str() : std::string();
    return true;
}

int BI_SAVEAN(const std::string& textIn, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea) {
    dbe::KeepSelection guard;
    int result = 0;
    if (infoArea <= 0) {
        const std::string base = userBase(userArea);
        if (base.empty()) return 0;
        int area = 0;
        if (!openCreating(base, area)) return 0;
        infoArea = area;
        dbe::DBSELECTAREA(areaNumber(bookingArea));
        dbe::DBSETRELATION(area, xb::compile(kBiRelationKey), kBiRelationKey);
        dbe::DBGOTO(dbe::RECNO());
    }
    const std::string text = REMENDCHR(textIn, "\r\n");
    dbe::DBSELECTAREA(infoArea);
    // A booking without a text stands at the end of the info file: there is
    // no record to lock, the new number is drawn under the file lock.
    const bool atEnd = dbe::Eof();
    if (!atEnd && !REC_LOCK(0.5)) return 0;
    if (xb::alltrim(dbe::fieldGet("NR").str()).empty()) {
        if (text.empty())
            result = 1;
        else
            result = appendNewNumber(text);
    } else {
        dbe::fieldPut("INFO", xb::Value(text));
        result = 1;
    }
    DBCU();
    return result;
}

bool BI_SAVE(const std::string& text, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea) {
    dbe::KeepSelection guard;
    const int bookArea = areaNumber(bookingArea);
    int result = BI_SAVEAN(text, userArea, bookingArea, infoArea);
    if (result > 0) {
        std::string code;
        if (result == 2) {
            dbe::DBSELECTAREA(infoArea);
            code = dbe::fieldGet("NR").str();
        }
        dbe::DBSELECTAREA(bookArea);
        if (result != 2) code = ZBUBICOD();
        if (REC_LOCK(5)) {
            const std::string b = dbe::fieldGet("B").str();
            dbe::fieldPut("B", xb::Value(xb::padr(b, 6) + code));
            DBCU();
        } else {
            result = 0;
        }
    }
    dbe::DBSELECTAREA(bookArea);
    dbe::DBCLEARRELATION();
    if (infoArea > 0) BI_USE(false, {.nArea = infoArea});
    infoArea = 0;
    return result > 0;
}

// ---- oTbl_BI ------------------------------------------------------------------------

oTbl_BI::~oTbl_BI() {
    try {
        if (offen) use();
    } catch (...) {
    }
}

oTbl_BI& oTbl_BI::init() {
    offen = false;
    UsrID = "    ";
    BI_ = 0;
    return *this;
}

void oTbl_BI::use(const std::string& userId, xb::Date date) {
    if (offen) {
        BI_USE(false, {.nArea = BI_});
        offen = false;
    }
    if (userId.empty()) return;
    std::string period = PeriName;
    if (!date.empty()) {
        const xb::Value name = EPERINAM(date);
        if (name.isText()) period = name.str();
    }
    const std::string base = biFileBase(userId, period);
    if (base.empty()) return;
    dbe::KeepSelection guard;
    int area = 0;
    offen = BI_USE(true, {.cBase = base, .lCreate = false, .nArea = &area}) > 0;
    BI_ = offen ? area : 0;
}

xb::Value oTbl_BI::read(const std::string& packedNr, const std::string& fieldName) {
    if (!offen) return xb::Value(std::string());
    dbe::KeepSelection guard;
    const std::string field = fieldName.empty() ? std::string("INFO") : fieldName;
    dbe::DBSELECTAREA(BI_);
    if (dbe::FIELDPOS(field) == 0) return xb::Value(std::string());
    xb::Value value = dbe::fieldGet(field);
    if (!xb::alltrim(packedNr).empty() && dbe::DBSEEK(xb::Value(packedNr), false) && BINR() > 0)
        return dbe::fieldGet(field);
    return SETEMPTYVAL(value);
}

namespace bookings {

namespace {

// BI_LOAD / BI_SAVEAN / BI_SAVE by name: (text, user area, booking area,
// info area); text and info area are written back when passed by reference.
xb::Value byName(std::vector<xb::Value>& a, int which) {
    a.resize(std::max<size_t>(a.size(), 4));
    std::string text = a[0].isText() ? a[0].str() : std::string();
    int info = a[3].isNum() ? int(a[3].num()) : 0;
    xb::Value r;
    if (which == 0) {
        const bool ok = BI_LOAD(text, a[1], a[2], info);
        if (ok) a[0] = xb::Value(text);
        r = xb::Value(ok);
    } else if (which == 1) {
        r = xb::Value(BI_SAVEAN(text, a[1], a[2], info));
    } else {
        r = xb::Value(BI_SAVE(text, a[1], a[2], info));
    }
    a[3] = xb::Value(info);
    return r;
}
xb::Value fnBiLoad(std::vector<xb::Value>& a) { return byName(a, 0); }
xb::Value fnBiSavean(std::vector<xb::Value>& a) { return byName(a, 1); }
xb::Value fnBiSave(std::vector<xb::Value>& a) { return byName(a, 2); }

}  // namespace

void registerBookInfo() {
    static std::once_flag once;
    std::call_once(once, [] {
        xb::registerFunction("BI_LOAD", &fnBiLoad);
        xb::registerFunction("BI_SAVEAN", &fnBiSavean);
        xb::registerFunction("BI_SAVE", &fnBiSave);
    });
}

}  // namespace bookings

}  // namespace pyx
