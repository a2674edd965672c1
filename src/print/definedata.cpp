#include "print/definedata.h"

#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/dbe/dbe.h"
#include "platform/report/ll.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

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

// Plain ASCII reads the same in both code pages.
std::string to1252(std::string s) {
    for (unsigned char ch : s)
        if (ch >= 0x80) return xb::cp850ToCp1252(s);
    return s;
}

bool isPlainName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// What the evaluator gives for the item: for a bare name the current area's
// field of that name, else the private, else the evaluator's own answer
// (publics and the error of an unknown name).
xb::Value valueOf(const PreparedData::Item& item) {
    if (!item.plainName) return xb::eval(item.expr);
    dbe::Workspace& ws = dbe::workspace();
    if (xb::fieldProvider() != &ws) return xb::eval(item.expr);
    dbe::WorkArea* a = ws.findArea(ws.current());
    if (a && a->used()) {
        if (item.area != a || item.table != a->fileName()) {
            item.area = a;
            item.table = a->fileName();
            item.field = a->fieldPos(item.plainName->name);
        }
        if (item.field) return a->get(item.field);
    }
    if (const xb::Value* p = xb::findPrivate(item.plainName)) return *p;
    return xb::eval(item.expr);
}

void defineOne(int job, bool lField, const PreparedData::Item& item) {
    const xb::Value v = valueOf(item);
    std::string contents;
    int llType = ll::LL_TEXT;
    switch (item.type) {
        case 'N': case 'n':
            if (v.isNum()) {
                // A number printed last time for this item is not formatted again.
                int w = 0, d = 0;
                xb::defaultWidth(v.numInfo(), w, d);
                const double n = v.num();
                if (!item.numText.empty() && item.num == n && item.numWidth == w && item.numDec == d &&
                    std::signbit(item.num) == std::signbit(n)) {
                    contents = item.numText;
                } else {
                    contents = xb::str(n, w, d);
                    item.numText = contents;
                    item.num = n;
                    item.numWidth = w;
                    item.numDec = d;
                }
            } else {
                contents = xb::str(0.0, 10, 0);
            }
            llType = ll::LL_NUMERIC;
            break;
        case 'D': case 'd':
            contents = dayNumber(job, v.isDate() ? v.date() : xb::Date{});
            llType = ll::LL_DATE;
            break;
        case 'L': case 'l':
            contents = v.isLogical() && v.logical() ? "TRUE" : "FALSE";
            llType = ll::LL_BOOLEAN;
            break;
        case 'M': case 'm':
            contents = to1252(v.isText() ? v.str() : xb::toText(v));
            break;
        default:
            contents = to1252(rtrimmed(v.isText() ? v.str() : xb::toText(v)));
            break;
    }
    if (lField)
        ll::LLDEFINEFIELDEXT(job, item.llName, contents, llType, 0);
    else
        ll::LLDEFINEVARIABLEEXT(job, item.llName, contents, llType, 0);
}

char typeLetter(const std::string& t) { return t.empty() ? 'C' : t[0]; }

}  // namespace

void DEFINEDATA(bool lField, const std::vector<std::string>& aNames, const std::vector<std::string>& aTypes,
                int nCount) {
    const int job = jobHandle();
    for (int i = 0; i < nCount && size_t(i) < aNames.size(); ++i) {
        const std::string& name = aNames[size_t(i)];
        const char type = size_t(i) < aTypes.size() ? typeLetter(aTypes[size_t(i)]) : 'C';
        defineOne(job, lField, {compiled(name), xb::cp850ToCp1252(name), type, nullptr, nullptr, {}, 0, {}, 0, 0, 0});
    }
}

PreparedData::PreparedData(const std::vector<std::pair<std::string, std::string>>& rows) {
    items_.reserve(rows.size());
    for (const auto& [name, type] : rows) {
        items_.push_back({compiled(name), xb::cp850ToCp1252(name), typeLetter(type), nullptr, nullptr, {}, 0, {}, 0, 0, 0});
        if (isPlainName(name)) items_.back().plainName = xb::internName(name);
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
