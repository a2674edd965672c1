/*
 * Looks up texts by key in the language library named by c_LangDll and joins or trims parts of a
 * text by that library's language. c_LangDll has to be set first, since both the lookup and the
 * test for German read it at each call. Calls by name reach llr through fnLlr.
 */
#include "common/texts.h"

#include <vector>

#include "platform/lang/lang.h"
#include "platform/xbase/functions.h"

namespace pyx {

std::string c_LangDll;

bool LangDllLoad() {
    if (!lang::loadLibrary(c_LangDll)) return false;
    lang::setCurrentLibrary(c_LangDll);
    return true;
}

std::string llr(std::string_view key) {
    auto res = lang::loadResource(c_LangDll, lang::kTextType, key);
    if (!res || res->empty()) return {};
    bool blank = true;
    for (char c : *res)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            blank = false;
            break;
        }
    if (blank) return {};
    // Empty content has returned above, so size() - 1 can't wrap.
    return res->substr(0, res->size() - 1);
}

bool germanTexts() { return lang::codeOfLibrary(c_LangDll) == "DE"; }

std::string placesPadded(const std::string& padded) {
    if (germanTexts()) return padded;
    const size_t first = padded.find_first_not_of(' ');
    // A figure of blanks alone gives "", as substr(npos) would throw.
    return first == std::string::npos ? std::string() : padded.substr(first);
}

std::string titleJoin() { return germanTexts() ? "  " : " "; }

std::string withBlank(const std::string& left, const std::string& right) {
    // A blank already at the seam serves as the join: "a " and "b" give "a b".
    const bool own = (!left.empty() && left.back() == ' ') || (!right.empty() && right.front() == ' ');
    return own ? left + right : left + " " + right;
}

namespace common {
namespace {
xb::Value fnLlr(std::vector<xb::Value>& args) {
    if (args.empty() || !args[0].isText()) return xb::Value(std::string());
    return xb::Value(llr(args[0].str()));
}
}  // namespace

void registerLanguageFunctions() { xb::registerFunction("LLR", fnLlr); }
}  // namespace common

}  // namespace pyx
