#pragma once
// The engine's use of the expression evaluator (internal).
#include <string_view>

#include "platform/xbase/expr.h"

namespace pyx::dbe {

xb::ExprPtr compileExpr(std::string_view text);
xb::Value evalExpr(const xb::ExprPtr& e);

}  // namespace pyx::dbe
