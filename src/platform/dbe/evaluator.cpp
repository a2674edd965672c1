#include "platform/dbe/evaluator.h"

#include "platform/dbe/dbe.h"

// The evaluator's implementation lands in its own commit; until then only
// bare field names work as keys.
namespace pyx::xb {
ExprPtr compile(std::string_view text, const Sandbox& sandbox) __attribute__((weak));
Value eval(const ExprPtr& e) __attribute__((weak));
}  // namespace pyx::xb

namespace pyx::dbe {

xb::ExprPtr compileExpr(std::string_view text) {
    if (!&xb::compile) throw xb::XbError(EG_UNSUPPORTED, "expression evaluator missing", std::string(text));
    return xb::compile(text, xb::Sandbox{});
}

xb::Value evalExpr(const xb::ExprPtr& e) {
    if (!&xb::eval) throw xb::XbError(EG_UNSUPPORTED, "expression evaluator missing");
    return xb::eval(e);
}

}  // namespace pyx::dbe
