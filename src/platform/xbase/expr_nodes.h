#pragma once
// Inside the evaluator: the tree a compiled expression is made of. Not for
// use outside expr*.cpp.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"

namespace pyx::xb {

namespace detail {

// The parameters of one running code block.
struct Frame {
    static constexpr size_t kInline = 4;
    explicit Frame(size_t n, std::shared_ptr<Frame> parent);
    Value* vals;
    size_t n;
    std::shared_ptr<Frame> parent;  // the frame the block was created in
    Value inl[kInline];
    std::unique_ptr<Value[]> heap;
};

struct Ctx {
    const ExprPtr& owner;  // keeps the tree alive in blocks made while evaluating
    Frame* frame = nullptr;
    std::shared_ptr<Frame> frameOwner;  // set when frame may be captured by an inner block
};

class Node {
public:
    virtual ~Node() = default;
    virtual Value eval(Ctx& c) const = 0;
    int pos = 0;    // 1-based position in the text
    int depth = 1;  // height of the subtree
};
using NodePtr = std::unique_ptr<Node>;

// Something that can stand left of ":=" or after "@".
class LNode : public Node {
public:
    // Refuses (EG_REFUSED) before any side effect when the target is not assignable.
    virtual void checkAssign(Ctx& c) const = 0;
    virtual void store(Ctx& c, const Value& v) const = 0;
    // The value passed for "@target" (the variable, never a field).
    virtual Value byRefValue(Ctx& c) const { return eval(c); }
    // Whether "@" may take this target.
    virtual bool byRefOk() const { return true; }
};

enum class Op : uint8_t {
    Add, Sub, Mul, Div, Mod, Pow,
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, In,
    And, Or,
};
const char* opText(Op op);

// Tracks evaluations nested on this thread through eval, macros and blocks.
class NestGuard {
public:
    explicit NestGuard(int depth);
    ~NestGuard();
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;

private:
    int depth_;
};

// ---- node kinds ----

class LiteralNode : public Node {
public:
    explicit LiteralNode(Value v) : v_(std::move(v)) {}
    Value eval(Ctx&) const override { return v_; }
    const Value& value() const { return v_; }

private:
    Value v_;
};

class ArrayNode : public Node {
public:
    std::vector<NodePtr> items;
    Value eval(Ctx& c) const override;
};

class BlockNode : public Node {
public:
    size_t nparams = 0;
    bool shareFrames = false;  // an inner block may capture this block's frame
    std::vector<NodePtr> body;
    Value eval(Ctx& c) const override;
    Value call(const ExprPtr& owner, const std::shared_ptr<Frame>& env, std::vector<Value>& args) const;
};

class SeqNode : public Node {
public:
    std::vector<NodePtr> items;
    Value eval(Ctx& c) const override;
};

class LocalNode : public LNode {
public:
    LocalNode(int up, int index) : up_(up), index_(index) {}
    Value eval(Ctx& c) const override { return slot(c); }
    void checkAssign(Ctx&) const override {}
    void store(Ctx& c, const Value& v) const override { slot(c) = v; }

private:
    Value& slot(Ctx& c) const;
    int up_, index_;
};

// An unqualified name (field, else private, else public), or with memvarOnly
// a name after "M->".
class NameNode : public LNode {
public:
    NameNode(const Symbol* sym, bool assignable, bool memvarOnly, bool fieldOnly = false)
        : sym_(sym), assignable_(assignable), memvarOnly_(memvarOnly), fieldOnly_(fieldOnly) {}
    Value eval(Ctx& c) const override;
    void checkAssign(Ctx& c) const override;
    void store(Ctx& c, const Value& v) const override;
    Value byRefValue(Ctx& c) const override;
    const Symbol* symbol() const { return sym_; }
    bool assignable() const { return assignable_; }

private:
    const Symbol* sym_;
    bool assignable_;
    bool memvarOnly_;
    bool fieldOnly_;
};

// alias->field; an empty alias is the current work area (FIELD->name).
class FieldNode : public LNode {
public:
    FieldNode(const Symbol* alias, const Symbol* field) : alias_(alias), field_(field) {}
    Value eval(Ctx& c) const override;
    void checkAssign(Ctx& c) const override;
    void store(Ctx& c, const Value& v) const override;
    bool byRefOk() const override { return false; }

private:
    const Symbol* alias_;  // nullptr: current area
    const Symbol* field_;
};

class CallNode : public Node {
public:
    CallNode(const Symbol* name) : name_(name), fn_(findFunction(name->name)) {}
    CallNode(const Symbol* name, const FunctionInfo* fn) : name_(name), fn_(fn) {}
    std::vector<NodePtr> args;
    std::vector<bool> byRef;
    bool anyByRef = false;
    Value eval(Ctx& c) const override;

private:
    const Symbol* name_;
    mutable std::atomic<const FunctionInfo*> fn_;
};

class IifNode : public Node {
public:
    NodePtr cond, yes, no;
    Value eval(Ctx& c) const override;
};

class UnaryNode : public Node {
public:
    enum Kind : uint8_t { Neg, Plus, Not };
    UnaryNode(Kind k, NodePtr x) : kind(k), operand(std::move(x)) {}
    Kind kind;
    NodePtr operand;
    Value eval(Ctx& c) const override;
};

// Left-associative run of arithmetic operators: first op1 x1 op2 x2 ...
class ChainNode : public Node {
public:
    NodePtr first;
    std::vector<std::pair<Op, NodePtr>> rest;
    Value eval(Ctx& c) const override;
};

// .AND. / .OR. over two or more operands, left to right, short-circuit.
class LogicNode : public Node {
public:
    Op op = Op::And;
    std::vector<NodePtr> items;
    Value eval(Ctx& c) const override;
};

class CompareNode : public Node {
public:
    Op op = Op::Eq;
    NodePtr l, r;
    Value eval(Ctx& c) const override;
};

class AssignNode : public Node {
public:
    bool compound = false;  // "+=" and friends: target op value
    Op op = Op::Add;
    const LNode* target = nullptr;  // owned by targetOwner
    NodePtr targetOwner, value;
    Value eval(Ctx& c) const override;
};

class IncDecNode : public Node {
public:
    bool prefix = true;
    double delta = 1;
    const LNode* target = nullptr;
    NodePtr targetOwner;
    Value eval(Ctx& c) const override;
};

// a[i], a[i][j], a[i, j]
class IndexNode : public LNode {
public:
    NodePtr base;
    std::vector<NodePtr> index;
    bool assignable = false;  // the array comes from a variable the sandbox lets us change
    Value eval(Ctx& c) const override;
    void checkAssign(Ctx& c) const override;
    void store(Ctx& c, const Value& v) const override;
    bool byRefOk() const override { return false; }

private:
    Value& element(Ctx& c, Value& holder) const;
};

// &name and &(expr): the text is compiled at run time in the same sandbox.
class MacroNode : public Node {
public:
    NodePtr text;
    Value eval(Ctx& c) const override;

private:
    mutable std::mutex mu_;
    mutable std::string lastText_;
    mutable ExprPtr last_;
};

}  // namespace detail

class Expr {
public:
    std::string text;
    Sandbox sandbox;
    detail::NodePtr root;
};

namespace detail {
// The parser (expr_parse.cpp).
NodePtr parse(std::string_view text, const Sandbox& sandbox);
}

}  // namespace pyx::xb
