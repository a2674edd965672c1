#pragma once
// The run-time error object and guarded blocks.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::xb {

// General error codes the program tests (genCode).
enum GenCode : int {
    EG_NONE = 0,
    EG_ARG = 1,        // argument error
    EG_BOUND = 2,      // bound error
    EG_ZERODIV = 5,    // zero divisor
    EG_NOVAR = 14,     // undefined variable
    EG_NOFUNC = 15,    // undefined or refused function
    EG_SYNTAX = 22,    // syntax error in an expression
    EG_OPEN = 21,      // open error
    EG_CREATE = 20,    // create error
    EG_WRITE = 24,
    EG_READ = 23,
    EG_LOCK = 41,      // lock error
    EG_SHARED = 32,    // sharing conflict (used with osCode 32)
    EG_REFUSED = 90,   // refused by the sandbox
};

class XbError : public std::runtime_error {
public:
    XbError(int genCode, std::string description, std::string operation = {}, int osCode = 0)
        : std::runtime_error(description), genCode(genCode), osCode(osCode),
          description(std::move(description)), operation(std::move(operation)) {}
    int genCode = 0;
    int osCode = 0;     // the operating system's error number (2 missing file, 32 sharing, ...)
    std::string description;
    std::string operation;
    std::string filename;
    // The other members of the error object, as the error listing shows them.
    std::string subSystem = "BASE";
    int subCode = 0;
    int severity = 2;  // an error (0 whatever, 1 warning, 2 error, 3 catastrophic)
    bool canRetry = false;
    bool canDefault = false;
    bool canSubstitute = false;
    int tries = 0;
    int thread = 0;
    std::vector<Value> args;  // the arguments of the failed operation, when known
    Value cargo;
};

// Runs body; an XbError (or other std::exception, turned into one) is handed
// to onError and its result returned. Mirrors BEGIN SEQUENCE ... RECOVER.
template <class Body, class OnError>
auto guarded(Body&& body, OnError&& onError) -> decltype(body()) {
    try {
        return body();
    } catch (const XbError& e) {
        return onError(e);
    } catch (const std::exception& e) {
        return onError(XbError(EG_NONE, e.what()));
    }
}

}  // namespace pyx::xb
