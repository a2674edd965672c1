#include "platform/dbe/evaluator.h"

namespace pyx::dbe {

// Keys, conditions, filters and relations are stored texts: no assignment.
xb::ExprPtr compileExpr(std::string_view text) { return xb::compile(text, xb::Sandbox{}); }

xb::Value evalExpr(const xb::ExprPtr& e) { return xb::eval(e); }

}  // namespace pyx::dbe
