// Evaluation of the expression tree.
#include <cmath>
#include <memory>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr_nodes.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/rtl.h"

namespace pyx::xb {

namespace detail {

namespace {

// Sum of the tree heights of the evaluations nested on this thread: bounds
// the stack the evaluator can take, whatever the mix of macros and blocks.
constexpr int kMaxNestedHeight = 6000;

// Both counters are changed only by NestGuard: the first counts the evaluations now running on
// this thread, the second adds up their tree depths.
thread_local int tNestLevels = 0;
thread_local int tNestHeight = 0;

// Argument lists are reused per thread and call depth, so that a call does
// not allocate once the lists have grown.
struct ArgPool {
    // Held by pointer, so a list in use keeps its address when a deeper call makes this vector
    // grow.
    std::vector<std::unique_ptr<std::vector<Value>>> lists;
    size_t top = 0;
};
thread_local ArgPool tArgs;

// Borrows the next free list for the length of one call. Lists are returned in reverse order, also
// when an exception unwinds; clear drops the values but keeps the capacity for the next call.
class ArgList {
public:
    ArgList() {
        if (tArgs.top == tArgs.lists.size()) tArgs.lists.push_back(std::make_unique<std::vector<Value>>());
        v_ = tArgs.lists[tArgs.top++].get();
    }
    ~ArgList() {
        v_->clear();
        --tArgs.top;
    }
    std::vector<Value>& get() { return *v_; }

private:
    std::vector<Value>* v_;
};

[[noreturn]] void argError(Op op) {
    throw XbError(EG_ARG, std::string("argument error: ") + opText(op), opText(op));
}

// Decimals of a sum, difference or remainder: the larger count, where a negative count gives way
// to the other side. 2 and 3 give 3; -1 and 2 give 2.
int16_t addDec(const Number& a, const Number& b) {
    if (a.dec < 0) return b.dec;
    if (b.dec < 0) return a.dec;
    return std::max(a.dec, b.dec);
}

// A computed number gets width -1 whatever the widths of its operands.
Value num(double v, int16_t dec) { return Value(Number{v, -1, dec}); }

// acc := acc op r
void arith(Op op, Value& acc, const Value& r) {
    // Plus and minus come first because they also take texts and dates; the operators after this
    // switch need two numbers.
    switch (op) {
        case Op::Add:
            // A character value grows in place, so a long chain of "+" does not copy the text
            // gathered so far; other texts are built anew.
            if (acc.isText() && r.isText()) {
                if (acc.isChar()) acc.strRef().append(r.str());
                else acc = Value(acc.str() + r.str());
            } else if (acc.isNum() && r.isNum()) {
                acc = num(acc.num() + r.num(), addDec(acc.numInfo(), r.numInfo()));
            } else if (acc.isDate() && r.isNum()) {
                acc = Value(addDays(acc.date(), r.num()));
            } else if (acc.isNum() && r.isDate()) {
                // A number may stand before a date only in a sum; number minus date ends in the
                // argument error.
                acc = Value(addDays(r.date(), acc.num()));
            } else {
                argError(op);
            }
            return;
        case Op::Sub:
            if (acc.isText() && r.isText()) {
                // xBase text minus: the left text's trailing blanks move to the end.
                const std::string& l = acc.str();
                size_t keep = l.find_last_not_of(' ');
                // "ab  " - "cd" gives keep = 2 and so "abcd  ": the length is the sum of both. A
                // left text of blanks only gives keep = 0.
                keep = keep == std::string::npos ? 0 : keep + 1;
                std::string out = l.substr(0, keep);
                out += r.str();
                out.append(l.size() - keep, ' ');
                acc = Value(std::move(out));
            } else if (acc.isNum() && r.isNum()) {
                acc = num(acc.num() - r.num(), addDec(acc.numInfo(), r.numInfo()));
            } else if (acc.isDate() && r.isNum()) {
                acc = Value(addDays(acc.date(), -r.num()));
            } else if (acc.isDate() && r.isDate()) {
                // Days between the two dates, without decimals.
                acc = num(double(dateDiff(acc.date(), r.date())), 0);
            } else {
                argError(op);
            }
            return;
        default:
            break;
    }
    if (!acc.isNum() || !r.isNum()) argError(op);
    const double a = acc.num(), b = r.num();
    switch (op) {
        case Op::Mul: {
            int16_t da = acc.numInfo().dec, db = r.numInfo().dec;
            // Decimals add up, as 1.25 * 0.5 needs 2 + 1 = 3; if either side has no set count,
            // neither has the product.
            acc = num(a * b, da >= 0 && db >= 0 ? int16_t(da + db) : int16_t(-1));
            return;
        }
        case Op::Div:
            if (b == 0) throw XbError(EG_ZERODIV, "zero divisor", "/");
            acc = num(a / b, -1);
            return;
        case Op::Mod:
            if (b == 0) throw XbError(EG_ZERODIV, "zero divisor", "%");
            // fmod gives the result the sign of the left side: -7 % 3 is -1.
            acc = num(std::fmod(a, b), addDec(acc.numInfo(), r.numInfo()));
            return;
        case Op::Pow:
            acc = num(std::pow(a, b), -1);
            return;
        default:
            argError(op);
    }
}

}  // namespace

const char* opText(Op op) {
    switch (op) {
        case Op::Add: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        case Op::Div: return "/";
        case Op::Mod: return "%";
        case Op::Pow: return "**";
        case Op::Eq: return "=";
        case Op::ExactEq: return "==";
        case Op::Ne: return "<>";
        case Op::Lt: return "<";
        case Op::Le: return "<=";
        case Op::Gt: return ">";
        case Op::Ge: return ">=";
        case Op::In: return "$";
        case Op::And: return ".AND.";
        case Op::Or: return ".OR.";
    }
    return "?";
}

NestGuard::NestGuard(int depth) : depth_(depth) {
    // Both limits are tested before the counters move, since a constructor that throws gets no
    // destructor call to undo them. With trees of depth 100, 60 evaluations reach 6000 and the
    // 61st is refused, well before the limit of 200 levels.
    if (tNestLevels >= kMaxEvalNesting || tNestHeight + depth > kMaxNestedHeight)
        throw XbError(EG_REFUSED, "expressions nested too deeply (runaway recursion)", "eval");
    ++tNestLevels;
    tNestHeight += depth;
}

NestGuard::~NestGuard() {
    --tNestLevels;
    tNestHeight -= depth_;
}

Frame::Frame(size_t count, std::shared_ptr<Frame> up) : n(count), parent(std::move(up)) {
    // Short parameter lists live inside the frame and cost no allocation. vals then points into
    // the frame itself, so a frame must stay where it was built.
    if (count <= kInline) {
        vals = inl;
    } else {
        heap = std::make_unique<Value[]>(count);
        vals = heap.get();
    }
}

// ---- literals, sequences, blocks ----

Value ArrayNode::eval(Ctx& c) const {
    Array a;
    a.reserve(items.size());
    for (const auto& i : items) a.push_back(i->eval(c));
    return Value::array(std::move(a));
}

Value SeqNode::eval(Ctx& c) const {
    Value v;
    // Each item is evaluated for its effects; the last one gives the value.
    for (const auto& i : items) v = i->eval(c);
    return v;
}

Value BlockNode::eval(Ctx& c) const {
    // The block may run long after this evaluation ended. Capturing owner keeps the tree alive,
    // and with it the raw self pointer; env keeps the enclosing parameters alive. env is null when
    // the enclosing frame is on the stack.
    ExprPtr owner = c.owner;
    std::shared_ptr<Frame> env = c.frameOwner;
    const BlockNode* self = this;
    return Value::block([owner, env, self](std::vector<Value>& args) { return self->call(owner, env, args); });
}

Value BlockNode::call(const ExprPtr& owner, const std::shared_ptr<Frame>& env, std::vector<Value>& args) const {
    // A block counts as an evaluation of its own, so a block that calls itself runs into the limit
    // instead of using up the stack.
    NestGuard guard(depth);
    auto run = [&](Ctx& c) {
        Frame& f = *c.frame;
        // Surplus arguments are ignored, and parameters without an argument keep the default
        // Value.
        const size_t given = std::min(args.size(), nparams);
        for (size_t i = 0; i < given; ++i) f.vals[i] = args[i];
        Value r;
        for (const auto& b : body) r = b->eval(c);
        // Hand the parameters back: the caller writes back those passed by reference.
        for (size_t i = 0; i < given; ++i) args[i] = f.vals[i];
        return r;
    };
    // Only a frame on the heap can be passed on to inner blocks through frameOwner. shareFrames
    // must therefore be set wherever an inner block reads these parameters; other blocks save the
    // allocation.
    if (shareFrames) {
        auto f = std::make_shared<Frame>(nparams, env);
        Ctx c{owner, f.get(), f};
        return run(c);
    }
    Frame f(nparams, env);
    Ctx c{owner, &f, nullptr};
    return run(c);
}

// ---- names ----

Value& LocalNode::slot(Ctx& c) const {
    // up_ is the number of blocks to step outward: 0 is the running block's own parameter, 1 one
    // of the block around it.
    Frame* f = c.frame;
    for (int k = 0; k < up_; ++k) f = f->parent.get();
    return f->vals[index_];
}

Value NameNode::eval(Ctx&) const {
    Value out;
    // A field hides a variable of the same name, unless the node is limited to variables.
    if (!memvarOnly_)
        if (FieldProvider* fp = fieldProvider(); fp && fp->getField({}, sym_->name, out)) return out;
    // Must stand before the lookups below, or a fields-only sandbox could read variables.
    if (fieldOnly_) throw XbError(EG_NOVAR, "not declared: " + sym_->name, sym_->name);
    if (Value* p = findPrivate(sym_)) return *p;
    if (PublicVar* pub = findPublic(sym_)) {
        readPublic(*pub, out);
        return out;
    }
    throw XbError(EG_NOVAR, "variable does not exist: " + sym_->name, sym_->name);
}

Value NameNode::byRefValue(Ctx&) const {
    // Fields are skipped here, unlike in eval, because store writes variables only. Otherwise x +=
    // 1 could read a field x and write the result to a variable x.
    if (fieldOnly_) throw XbError(EG_REFUSED, "not a variable: " + sym_->name, sym_->name);
    if (Value* p = findPrivate(sym_)) return *p;
    if (PublicVar* pub = findPublic(sym_)) {
        Value out;
        readPublic(*pub, out);
        return out;
    }
    throw XbError(EG_NOVAR, "variable does not exist: " + sym_->name, sym_->name);
}

void NameNode::checkAssign(Ctx&) const {
    // Permission is tested before existence, so a name the sandbox does not allow gets the same
    // refusal whether or not it is declared.
    if (!assignable_)
        throw XbError(EG_REFUSED, "assignment to " + sym_->name + " is not allowed here", sym_->name);
    if (!findPrivate(sym_) && !findPublic(sym_))
        throw XbError(EG_REFUSED, "assignment to " + sym_->name + " refused: no such variable is declared",
                      sym_->name);
}

void NameNode::store(Ctx& c, const Value& v) const {
    // Also guarantees that the variable exists, which the unchecked findPublic result below
    // depends on.
    checkAssign(c);
    if (Value* p = findPrivate(sym_)) *p = v;
    else writePublic(*findPublic(sym_), v);
}

Value FieldNode::eval(Ctx&) const {
    // An empty alias asks the provider for a field without naming a work area.
    const std::string_view alias = alias_ ? std::string_view(alias_->name) : std::string_view();
    Value out;
    FieldProvider* fp = fieldProvider();
    if (fp && fp->getField(alias, field_->name, out)) return out;
    const std::string full = (alias_ ? alias_->name : std::string("FIELD")) + "->" + field_->name;
    // Separates an alias that is not in use from a known alias lacking the field. Without an alias
    // it is always the field that is reported.
    if (alias_ && (!fp || !fp->isAlias(alias)))
        throw XbError(EG_NOVAR, "alias not in use: " + alias_->name, full);
    throw XbError(EG_NOVAR, "field does not exist: " + full, full);
}

void FieldNode::checkAssign(Ctx&) const {
    throw XbError(EG_REFUSED, "an expression cannot assign the field " + field_->name, field_->name);
}

void FieldNode::store(Ctx& c, const Value&) const { checkAssign(c); }

// ---- calls ----

Value CallNode::eval(Ctx& c) const {
    // The function found is remembered in the node. Threads sharing the tree may look it up at the
    // same time, and the acquire here pairs with the release below. An entry without fn is looked
    // up again.
    const FunctionInfo* f = fn_.load(std::memory_order_acquire);
    if (!f || !f->fn) {
        f = findFunction(name_->name);
        if (!f || !f->fn)
            throw XbError(EG_NOFUNC, "function not callable: " + name_->name, name_->name);
        fn_.store(f, std::memory_order_release);
    }
    // Taken before the arguments are evaluated, so calls inside them use the lists above this one.
    ArgList list;
    std::vector<Value>& a = list.get();
    if (!anyByRef) {
        for (const auto& x : args) a.push_back(x->eval(c));
        return f->fn(a);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (byRef[i]) {
            // The cast is unchecked: byRef may be set only for arguments that are LNode. The
            // target is checked before the call, so a refused one stops the function from running
            // at all.
            auto* lv = static_cast<const LNode*>(args[i].get());
            lv->checkAssign(c);
            a.push_back(lv->byRefValue(c));
        } else {
            a.push_back(args[i]->eval(c));
        }
    }
    Value r = f->fn(a);
    // The function may have shortened the list, hence the second bound. Values are written back
    // from left to right, so a variable passed twice keeps the later one.
    for (size_t i = 0; i < args.size() && i < a.size(); ++i)
        if (byRef[i]) static_cast<const LNode*>(args[i].get())->store(c, a[i]);
    return r;
}

Value IifNode::eval(Ctx& c) const {
    Value v = cond->eval(c);
    if (!v.isLogical()) throw XbError(EG_ARG, "argument error: IIF", "IIF");
    // Only the chosen branch is evaluated; the other has no effects and raises no errors.
    return v.logical() ? yes->eval(c) : no->eval(c);
}

// ---- operators ----

Value UnaryNode::eval(Ctx& c) const {
    Value v = operand->eval(c);
    switch (kind) {
        case Neg:
            if (!v.isNum()) throw XbError(EG_ARG, "argument error: -", "-");
            // Width and decimals stay as they were, unlike with computed numbers.
            return Value(Number{-v.num(), v.numInfo().width, v.numInfo().dec});
        case Plus:
            if (!v.isNum()) throw XbError(EG_ARG, "argument error: +", "+");
            return v;
        case Not:
            if (!v.isLogical()) throw XbError(EG_ARG, "argument error: .NOT.", ".NOT.");
            return Value(!v.logical());
    }
    return v;
}

Value ChainNode::eval(Ctx& c) const {
    Value acc = first->eval(c);
    // Folds from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    for (const auto& [op, x] : rest) arith(op, acc, x->eval(c));
    return acc;
}

Value LogicNode::eval(Ctx& c) const {
    const bool isAnd = op == Op::And;
    for (const auto& i : items) {
        Value v = i->eval(c);
        if (!v.isLogical()) argError(op);
        // Stops at the first .F. of an .AND. or the first .T. of an .OR.; later items are neither
        // evaluated nor checked for their type.
        if (v.logical() != isAnd) return Value(!isAnd);
    }
    return Value(isAnd);
}

Value CompareNode::eval(Ctx& c) const {
    Value a = l->eval(c);
    Value b = r->eval(c);
    if (op == Op::In) {
        if (!a.isText() || !b.isText()) argError(op);
        const std::string& needle = a.str();
        // An empty text is contained in nothing, so "" $ "abc" is .F.; upper and lower case
        // differ.
        return Value(!needle.empty() && b.str().find(needle) != std::string::npos);
    }
    try {
        switch (op) {
            case Op::Eq: return Value(valuesEqual(a, b, false));
            case Op::ExactEq: return Value(valuesEqual(a, b, true));
            // The opposite of "=", not of "==", so it follows the same non-exact comparison.
            case Op::Ne: return Value(!valuesEqual(a, b, false));
            case Op::Lt: return Value(compareValues(a, b) < 0);
            case Op::Le: return Value(compareValues(a, b) <= 0);
            case Op::Gt: return Value(compareValues(a, b) > 0);
            case Op::Ge: return Value(compareValues(a, b) >= 0);
            default: break;
        }
    } catch (XbError& e) {
        // Name the operator, not the helper, as the failed operation.
        e.operation = opText(op);
        // Rethrows the same object, so the changed operation reaches the caller.
        throw;
    }
    argError(op);
}

Value AssignNode::eval(Ctx& c) const {
    // Checked first, so that a refused assignment does not run the right side and its effects.
    target->checkAssign(c);
    if (!compound) {
        Value v = value->eval(c);
        target->store(c, v);
        return v;
    }
    // The old value is read before the right side runs: with x at 1, x += (x := 5) gives 1 + 5 =
    // 6.
    Value cur = target->byRefValue(c);
    arith(op, cur, value->eval(c));
    target->store(c, cur);
    return cur;
}

Value IncDecNode::eval(Ctx& c) const {
    target->checkAssign(c);
    Value old = target->byRefValue(c);
    Value now;
    // Numbers keep their decimals; dates move by delta days.
    if (old.isNum()) now = num(old.num() + delta, old.numInfo().dec);
    else if (old.isDate()) now = Value(addDays(old.date(), delta));
    else throw XbError(EG_ARG, delta > 0 ? "argument error: ++" : "argument error: --", delta > 0 ? "++" : "--");
    target->store(c, now);
    return prefix ? now : old;
}

// ---- arrays ----

namespace {
// Returns the element itself, not a copy, so store can assign through it. The reference is good
// only while the array lives and keeps its size.
Value& elementOf(const Value& holder, const Value& idx) {
    if (!holder.isArray() || !holder.arr()) throw XbError(EG_ARG, "argument error: array access", "[]");
    if (!idx.isNum()) throw XbError(EG_ARG, "argument error: array index", "[]");
    Array& a = *holder.arr();
    // Fractions are cut: 2.9 reads element 2, and 0.5 becomes 0, a bound error. The upper bound is
    // compared as a double, before the conversion to size_t.
    const double i = std::trunc(idx.num());
    if (i < 1 || i > double(a.size()))
        throw XbError(EG_BOUND, "bound error: array access", "[]");
    return a[size_t(i) - 1];
}
}  // namespace

Value IndexNode::eval(Ctx& c) const {
    Value v = base->eval(c);
    for (const auto& i : index) {
        // Copied out first, because the element lies inside the array v holds; assigning to v may
        // release that array.
        Value e = elementOf(v, i->eval(c));
        v = std::move(e);
    }
    return v;
}

void IndexNode::checkAssign(Ctx&) const {
    if (!assignable) throw XbError(EG_REFUSED, "assignment to this array element is not allowed here", "[]");
}

void IndexNode::store(Ctx& c, const Value& v) const {
    checkAssign(c);
    Value holder = base->eval(c);
    // Walks all indexes but the last: for a[2, 3] it fetches row 2, and the final line writes its
    // element 3. This relies on an array Value sharing its elements with its copies.
    for (size_t k = 0; k + 1 < index.size(); ++k) {
        Value e = elementOf(holder, index[k]->eval(c));
        holder = std::move(e);
    }
    elementOf(holder, index.back()->eval(c)) = v;
}

// ---- macros ----

Value MacroNode::eval(Ctx& c) const {
    Value t = text->eval(c);
    if (!t.isText()) throw XbError(EG_ARG, "argument error: & needs a text", "&");
    ExprPtr e;
    {
        // Remembers only the last text compiled. The lock is not held while compiling or
        // evaluating, since a macro that comes back to this node would lock mu_ a second time. Two
        // threads may both compile; the later result stays.
        std::lock_guard lock(mu_);
        if (last_ && lastText_ == t.str()) e = last_;
    }
    if (!e) {
        // The owner's sandbox goes along, so a macro may do no more than the expression it stands
        // in.
        e = compile(t.str(), c.owner->sandbox);
        std::lock_guard lock(mu_);
        lastText_ = t.str();
        last_ = e;
    }
    // Starts with an empty context: parameters of a surrounding block are not visible inside the
    // macro text.
    return xb::eval(e);
}

}  // namespace detail

// ---- the interface ----

ExprPtr compile(std::string_view text, const Sandbox& sandbox) {
    auto e = std::make_shared<Expr>();
    // Text and sandbox are copied before parsing, so what the parser reads lives as long as the
    // tree; macros take the sandbox from here later.
    e->text = std::string(text);
    e->sandbox = sandbox;
    e->root = detail::parse(e->text, e->sandbox);
    return e;
}

Value eval(const ExprPtr& e) {
    if (!e || !e->root) throw XbError(EG_ARG, "argument error: no compiled expression", "eval");
    detail::NestGuard guard(e->root->depth);
    // No frame at the top level; frames come only with block calls.
    detail::Ctx c{e, nullptr, nullptr};
    return e->root->eval(c);
}

Value evalText(std::string_view text, const Sandbox& sandbox) { return eval(compile(text, sandbox)); }

ExprPtr compileCriterion(std::string_view text) {
    // Blank text is replaced by a constant true, so null is left to mean only a text that does not
    // compile.
    const std::string t = alltrim(text).empty() ? std::string(".t.") : std::string(text);
    return guarded([&] { return compile(t, Sandbox{}); }, [](const XbError&) { return ExprPtr(); });
}

bool criterionHolds(const ExprPtr& e) {
    if (!e) return false;
    return guarded(
        [&] {
            const Value v = eval(e);
            return v.isLogical() && v.logical();
        },
        [](const XbError&) { return false; });
}

const std::string& exprText(const ExprPtr& e) {
    // Gives a null expression an empty text that outlives the call, as a reference is returned.
    static const std::string none;
    return e ? e->text : none;
}

bool sandboxAllows(const Sandbox& sandbox, std::string_view name) {
    for (const auto& p : sandbox.assignable)
        if (nameMatches(name, p)) return true;
    return false;
}

}  // namespace pyx::xb
