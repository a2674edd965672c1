#pragma once
// The expression compiler and evaluator: an expression text is compiled into a
// tree once and evaluated many times (index keys, relations, filters, record
// reads, definition files, settings texts).
//
// Identifiers are block parameters, else fields of the current work area
// (fieldProvider(), fields.h), else private then public variables
// (memvar.h). Functions are called from the registry (functions.h) by name
// without regard to case; nothing else can be called.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/value.h"

namespace pyx::xb {

class Expr;  // a compiled expression (defined in the evaluator)
using ExprPtr = std::shared_ptr<const Expr>;

// What a stored expression may assign to. Patterns are names, or prefixes
// ending in '*' ("ix_*"); matched without case. Empty: no assignment at all.
// Only variables that exist (a visible private or a declared public) can be
// assigned; block parameters always can. Fields are never assigned.
//
// A closed sandbox (formulas of shared report projects) also limits calls and
// names: with `callable` set, only the sandbox's own `functions` (found first,
// they must outlive every expression compiled with them) and the registered
// functions named in `callable` can be called, anything else is refused at
// compile time; with `fieldsOnly`, an identifier is only ever a field of the
// field provider, never a variable; with `macros` false, '&' is refused.
struct Sandbox {
    std::vector<std::string> assignable;
    std::optional<std::vector<std::string>> callable;
    std::vector<const FunctionInfo*> functions;
    bool fieldsOnly = false;
    bool macros = true;
};

// A syntax error (genCode EG_SYNTAX) with the 1-based position in the text
// where it was found.
class XbSyntaxError : public XbError {
public:
    XbSyntaxError(int position, const std::string& what, std::string_view text)
        : XbError(EG_SYNTAX, "syntax error at " + std::to_string(position) + ": " + what, std::string(text)),
          position(position) {}
    int position = 0;
};

// Compiles; throws XbSyntaxError (EG_SYNTAX) on a syntax error.
ExprPtr compile(std::string_view text, const Sandbox& sandbox = {});
// Evaluates in the current thread's context (work areas, variables).
// A refused call or assignment throws XbError(EG_NOFUNC / EG_REFUSED).
Value eval(const ExprPtr& e);
// Compile and evaluate in one step.
Value evalText(std::string_view text, const Sandbox& sandbox = {});
// A stored selection criterion: an empty text selects every record, one that
// does not compile nobody (nullptr).
ExprPtr compileCriterion(std::string_view text);
// True when the criterion yields true; false for none, any other value and an
// error.
bool criterionHolds(const ExprPtr& e);
// The source text of a compiled expression.
const std::string& exprText(const ExprPtr& e);

// An expression whose value is exactly text: a literal in quotes the text does
// not hold, or quoted pieces joined by "+" in parentheses. Typed values go into
// built expressions (filters) this way, so they can never become code.
std::string quoteText(std::string_view text);

// True when a sandbox lets a stored expression assign the variable name.
bool sandboxAllows(const Sandbox& sandbox, std::string_view name);

// Limits against pathological input: nesting depth of one expression text,
// and evaluations nested through macros, code blocks and functions that
// evaluate expressions. Beyond them compile raises EG_SYNTAX and evaluation
// EG_REFUSED, long before the thread's stack could run out.
constexpr int kMaxExprNesting = 100;
constexpr int kMaxEvalNesting = 200;

}  // namespace pyx::xb
