/*
 * Maps upper-cased names to native functions in one table shared by all threads, behind a
 * reader-writer lock. Lookup, call and ordinary registration each make sure first that the
 * standard set has gone in, exactly once.
 */
#include "platform/xbase/functions.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"

namespace pyx::xb {

void registerStandardFunctionsNow();  // stdfuncs.cpp

namespace {
struct Registry {
    std::shared_mutex mu;
    std::unordered_map<std::string, FunctionInfo> byName;
};
Registry& registry() {
    static Registry r;
    return r;
}

std::once_flag gStandardOnce;
// The standard set goes in first, so a later registration of the same name wins.
void ensureStandard() { std::call_once(gStandardOnce, registerStandardFunctionsNow); }
}  // namespace

void registerStandardFunctions() { ensureStandard(); }

std::string upperName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Skips ensureStandard, so code running inside the call_once can register with it;
// registerFunction there would wait on its own once flag.
void registerFunctionUnchecked(std::string_view name, NativeFn fn) {
    auto& r = registry();
    std::unique_lock lock(r.mu);
    r.byName[upperName(name)] = FunctionInfo{std::string(name), fn};
}

void registerFunction(std::string_view name, NativeFn fn) {
    ensureStandard();
    registerFunctionUnchecked(name, fn);
}

// The pointer outlives the lock because unordered_map keeps its elements in place when it grows
// and nothing here erases one.
const FunctionInfo* findFunction(std::string_view name) {
    ensureStandard();
    auto& r = registry();
    std::shared_lock lock(r.mu);
    auto it = r.byName.find(upperName(name));
    return it == r.byName.end() ? nullptr : &it->second;
}

Value callFunction(std::string_view name, std::vector<Value>& args) {
    const FunctionInfo* f = findFunction(name);
    if (!f || !f->fn) throw XbError(EG_NOFUNC, "function not callable: " + std::string(name), std::string(name));
    return f->fn(args);
}

}  // namespace pyx::xb
