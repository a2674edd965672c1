#pragma once
// The expression compiler and evaluator: an expression text is compiled into a
// tree once and evaluated many times (index keys, relations, filters, record
// reads, definition files, settings texts).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::xb {

class Expr;  // a compiled expression (defined in the evaluator)
using ExprPtr = std::shared_ptr<const Expr>;

// What a stored expression may assign to. Patterns are names, or prefixes
// ending in '*' ("ix_*"); matched without case. Empty: no assignment at all.
struct Sandbox {
    std::vector<std::string> assignable;
};

// Compiles; throws XbError(EG_SYNTAX) on a syntax error.
ExprPtr compile(std::string_view text, const Sandbox& sandbox = {});
// Evaluates in the current thread's context (work areas, variables).
// A refused call or assignment throws XbError(EG_NOFUNC / EG_REFUSED).
Value eval(const ExprPtr& e);
// Compile and evaluate in one step.
Value evalText(std::string_view text, const Sandbox& sandbox = {});
// The source text of a compiled expression.
const std::string& exprText(const ExprPtr& e);

}  // namespace pyx::xb
