#include "print/definedata.h"

#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/dbe/dbe.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/reportjob.h"

namespace pyx {

namespace {

// Names are compiled once per thread: the print loops declare the same
// names for every record.
const xb::ExprPtr& compiled(const std::string& name) {
    thread_local std::map<std::string, xb::ExprPtr> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, xb::compile(name, xb::Sandbox{})).first;
    return it->second;
}

int jobHandle() {
    static const xb::Symbol* const name = xb::internName("hJob");
    if (const xb::Value* p = xb::findPrivate(name)) return p->isNum() ? int(p->num()) : 0;
    xb::Value v;
    return xb::getVariable("hJob", v) && v.isNum() ? int(v.num()) : 0;
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The date as the layer's day number, converted by the layer itself from the
// date text in the program's format.
std::string dayNumber(int job, xb::Date d) {
    if (d.empty()) d = xb::ctod("01.01.01");
    const std::string expr = "DateToJulian(DATE(\"" + xb::dtoc(d) + "\"))";
    const int h = ll::LLEXPRPARSE(job, expr, false);
    std::string buffer(255, '\0');
    ll::LLEXPREVALUATE(job, h, buffer, 255);
    ll::LLEXPRFREE(job, h);
    return buffer;
}

bool isPlainName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// What the evaluator gives for the item: for a bare name the current area's
// field of that name, else the private, else the evaluator's own answer
// (publics and the error of an unknown name). A private is read in place.
const xb::Value& valueOf(const PreparedData::Item& item, xb::Value& tmp) {
    if (!item.plainName) return tmp = xb::eval(item.expr);
    dbe::Workspace& ws = dbe::workspace();
    if (xb::fieldProvider() != &ws) return tmp = xb::eval(item.expr);
    dbe::WorkArea* a = ws.findArea(ws.current());
    if (a && a->used()) {
        if (item.area != a || item.table != a->fileName()) {
            item.area = a;
            item.table = a->fileName();
            item.field = a->fieldPos(item.plainName->name);
        }
        if (item.field) return tmp = a->get(item.field);
    }
    if (const xb::Value* p = xb::findPrivate(item.plainName)) return *p;
    return tmp = xb::eval(item.expr);
}

// The text the layer gets for a text or memo value: trailing blanks cut for
// a text, in code page 1252.
std::string textContents(const xb::Value& v, bool memo) {
    std::string s = v.isText() ? v.str() : xb::toText(v);
    return to1252(memo ? std::move(s) : rtrimmed(std::move(s)));
}

// The declaration's contents and the layer's type for the value; the item
// keeps what it gave last and gives it again while the value is the same.
const std::string& contentsOf(int job, const PreparedData::Item& item, const xb::Value& v, int& llType) {
    switch (item.type) {
        case 'N': case 'n':
            llType = ll::LL_NUMERIC;
            if (v.isNum()) {
                int w = 0, d = 0;
                xb::defaultWidth(v.numInfo(), w, d);
                const double n = v.num();
                if (item.numText.empty() || item.num != n || item.numWidth != w || item.numDec != d ||
                    std::signbit(item.num) != std::signbit(n)) {
                    item.numText = xb::str(n, w, d);
                    item.num = n;
                    item.numWidth = w;
                    item.numDec = d;
                }
                return item.numText;
            }
            item.contents = xb::str(0.0, 10, 0);
            return item.contents;
        case 'D': case 'd': {
            llType = ll::LL_DATE;
            const xb::Date d = v.isDate() ? v.date() : xb::Date{};
            if (!item.converted || item.day != d.jd) {
                item.contents = dayNumber(job, d);
                item.day = d.jd;
                item.converted = true;
            }
            return item.contents;
        }
        case 'L': case 'l':
            llType = ll::LL_BOOLEAN;
            item.contents = v.isLogical() && v.logical() ? "TRUE" : "FALSE";
            return item.contents;
        default: {
            llType = ll::LL_TEXT;
            const bool memo = item.type == 'M' || item.type == 'm';
            if (v.isText()) {
                if (!item.converted || item.source != v.str()) {
                    item.source = v.str();
                    item.contents = textContents(v, memo);
                    item.converted = true;
                }
            } else {
                item.converted = false;
                item.contents = textContents(v, memo);
            }
            return item.contents;
        }
    }
}

void defineOne(int job, bool lField, const PreparedData::Item& item) {
    xb::Value tmp;
    const xb::Value& v = valueOf(item, tmp);
    int llType = ll::LL_TEXT;
    const std::string& contents = contentsOf(job, item, v, llType);
    // The text shows a number in its default form; the report computes
    // with its full value (hours of 0:23 are not 0.38 hours).
    std::optional<double> number;
    if (llType == ll::LL_NUMERIC && v.isNum()) number = v.num();
    ll::llDefineKept(job, lField, item.kept, item.llName, contents, llType, number);
}

char typeLetter(const std::string& t) { return t.empty() ? 'C' : t[0]; }

}  // namespace

void DEFINEDATA(bool lField, const std::vector<std::string>& aNames, const std::vector<std::string>& aTypes,
                int nCount) {
    const int job = jobHandle();
    for (int i = 0; i < nCount && size_t(i) < aNames.size(); ++i) {
        const std::string& name = aNames[size_t(i)];
        const char type = size_t(i) < aTypes.size() ? typeLetter(aTypes[size_t(i)]) : 'C';
        PreparedData::Item item;
        item.expr = compiled(name);
        item.llName = xb::cp850ToCp1252(name);
        item.type = type;
        defineOne(job, lField, item);
    }
}

PreparedData::PreparedData(const std::vector<std::pair<std::string, std::string>>& rows) {
    items_.reserve(rows.size());
    for (const auto& [name, type] : rows) {
        Item& item = items_.emplace_back();
        item.expr = compiled(name);
        item.llName = xb::cp850ToCp1252(name);
        item.type = typeLetter(type);
        if (isPlainName(name)) item.plainName = xb::internName(name);
    }
}

void PreparedData::define(bool lField) const {
    const int job = jobHandle();
    for (const Item& item : items_) defineOne(job, lField, item);
}

void DEFINEDATA(bool lField, const xb::Value& aNames, const xb::Value& aTypes, const xb::Value& nCount) {
    std::vector<std::string> names, types;
    if (aNames.isArray())
        for (const auto& v : *aNames.arr()) names.push_back(v.isText() ? v.str() : std::string());
    if (aTypes.isArray())
        for (const auto& v : *aTypes.arr()) types.push_back(v.isText() ? v.str() : std::string());
    DEFINEDATA(lField, names, types, nCount.isNum() ? int(nCount.num()) : 0);
}

namespace {
const xb::Symbol* reportSymbol(const char* name) {
    thread_local std::unordered_map<const char*, const xb::Symbol*> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, xb::internName(name)).first;
    return it->second;
}
}  // namespace

void setReportValue(const char* name, xb::Value v) {
    if (xb::Value* p = xb::findPrivate(reportSymbol(name))) *p = std::move(v);
    else xb::setVariable(name, v);
}

xb::Value reportValue(const char* name) {
    if (const xb::Value* p = xb::findPrivate(reportSymbol(name))) return *p;
    xb::Value v;
    xb::getVariable(name, v);
    return v;
}

xb::Value FieldPositions::get(dbe::WorkArea& a, const char* name) {
    auto [it, fresh] = pos_.try_emplace({&a, name}, 0);
    if (fresh) it->second = a.fieldPos(name);
    return it->second ? a.get(it->second) : a.get(name);
}

}  // namespace pyx
