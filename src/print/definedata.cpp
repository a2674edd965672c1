#include "print/definedata.h"

#include <map>

#include "platform/report/ll.h"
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

}  // namespace

void DEFINEDATA(bool lField, const std::vector<std::string>& aNames, const std::vector<std::string>& aTypes,
                int nCount) {
    const int job = jobHandle();
    for (int i = 0; i < nCount && size_t(i) < aNames.size(); ++i) {
        const std::string& name = aNames[size_t(i)];
        const char type = size_t(i) < aTypes.size() && !aTypes[size_t(i)].empty() ? aTypes[size_t(i)][0] : 'C';
        const xb::Value v = xb::eval(compiled(name));
        std::string contents;
        int llType = ll::LL_TEXT;
        switch (type) {
            case 'N': case 'n':
                contents = v.isNum() ? xb::str(v) : xb::str(0.0, 10, 0);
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
                contents = xb::cp850ToCp1252(v.isText() ? v.str() : xb::toText(v));
                break;
            default:
                contents = xb::cp850ToCp1252(rtrimmed(v.isText() ? v.str() : xb::toText(v)));
                break;
        }
        const std::string llName = xb::cp850ToCp1252(name);
        if (lField)
            ll::LLDEFINEFIELDEXT(job, llName, contents, llType, 0);
        else
            ll::LLDEFINEVARIABLEEXT(job, llName, contents, llType, 0);
    }
}

void DEFINEDATA(bool lField, const xb::Value& aNames, const xb::Value& aTypes, const xb::Value& nCount) {
    std::vector<std::string> names, types;
    if (aNames.isArray())
        for (const auto& v : *aNames.arr()) names.push_back(v.isText() ? v.str() : std::string());
    if (aTypes.isArray())
        for (const auto& v : *aTypes.arr()) types.push_back(v.isText() ? v.str() : std::string());
    DEFINEDATA(lField, names, types, nCount.isNum() ? int(nCount.num()) : 0);
}

}  // namespace pyx
