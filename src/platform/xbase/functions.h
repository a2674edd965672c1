#pragma once
// The registry of functions callable by name from stored expressions.
// Names are matched without regard to case. Only what is registered here can be
// called from stored text: that is the sandbox's allow-list.
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::xb {

// Arguments arrive as a mutable list; the evaluator writes back those passed by
// reference (@var) after the call. Missing trailing arguments are not in the list.
using NativeFn = Value (*)(std::vector<Value>& args);

struct FunctionInfo {
    std::string name;  // as registered (display); lookup is case-insensitive
    NativeFn fn = nullptr;
};

void registerFunction(std::string_view name, NativeFn fn);

// The native form of a function without arguments: registerFunction("X",
// withoutArguments<X>) for a function whose result makes a Value.
template <auto F>
Value withoutArguments(std::vector<Value>&) {
    return Value(F());
}
// nullptr when no function of that name is registered.
const FunctionInfo* findFunction(std::string_view name);
// Calls a registered function; throws XbError(EG_NOFUNC) when unknown.
Value callFunction(std::string_view name, std::vector<Value>& args);

// Upper-cases ASCII letters only; used for names (identifiers are ASCII).
std::string upperName(std::string_view s);

}  // namespace pyx::xb
