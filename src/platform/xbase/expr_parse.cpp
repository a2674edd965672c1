// Lexer and parser of the stored-expression language: text to tree.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "platform/xbase/expr_nodes.h"

namespace pyx::xb::detail {

namespace {

// End doubles as "nothing": it is the previous token at the start of the text, and it marks an
// unknown word between dots.
enum class Tk : uint8_t {
    End, Num, Str, Ident, True, False, Nil,
    And, Or, Not,
    LParen, RParen, LBrace, RBrace, LBrack, RBrack, Comma, Pipe, At, Amp, Arrow, Colon,
    Assign, PlusAssign, MinusAssign, MulAssign, DivAssign, ModAssign, PowAssign,
    Inc, Dec,
    Plus, Minus, Star, Slash, Percent, Pow,
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Dollar,
};

// pos and len always refer to the source text, so a message can quote a token as it was typed even
// though s holds the converted form. num and dec are set for Num tokens only.
struct Tok {
    Tk kind = Tk::End;
    int pos = 0;      // 1-based
    int len = 0;      // characters of source
    std::string s;    // identifier (upper case) or string contents
    double num = 0;
    int dec = 0;
};

// These tests are plain ASCII ranges and do not depend on the locale. A byte outside them can
// stand inside a quoted string but not in a name.
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// After one of these a '[' indexes; elsewhere it opens a [string].
bool endsOperand(Tk k) {
    switch (k) {
        case Tk::Num: case Tk::Str: case Tk::Ident: case Tk::True: case Tk::False: case Tk::Nil:
        // The closing brackets count as operands too, so {10,20}[2] indexes a literal array and
        // a[1][2] goes on to a second index.
        case Tk::RParen: case Tk::RBrack: case Tk::RBrace: case Tk::Inc: case Tk::Dec:
            return true;
        default:
            return false;
    }
}

// Turns the text into tokens in one pass. The only context it needs is the kind of the token
// before, which decides what '[' means.
class Lexer {
public:
    explicit Lexer(std::string_view text) : t_(text) {}

    // The list always ends with exactly one End token, so it is never empty. Parser::peek() and
    // take() rely on that.
    std::vector<Tok> run() {
        std::vector<Tok> out;
        Tk prev = Tk::End;
        for (;;) {
            Tok tok = next(prev);
            prev = tok.kind;
            out.push_back(std::move(tok));
            if (prev == Tk::End) return out;
        }
    }

private:
    // Takes a 0-based offset and reports it 1-based, like Tok::pos.
    [[noreturn]] void fail(size_t at, const std::string& what) { throw XbSyntaxError(int(at) + 1, what, t_); }

    // Besides building the token, this moves the read position to start + len. The caller must
    // therefore pass the full source length, quotes and dots included, or the next token starts in
    // the wrong place.
    Tok make(Tk k, size_t start, size_t len) {
        Tok t;
        t.kind = k;
        t.pos = int(start) + 1;
        t.len = int(len);
        i_ = start + len;
        return t;
    }

    bool at(size_t k, char c) const { return k < t_.size() && t_[k] == c; }

    // The order of the tests matters: numbers come before the dotted words so that ".5" is a
    // number, and two-character operators come before single characters.
    Tok next(Tk prev) {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n')) ++i_;
        const size_t s = i_;
        if (s >= t_.size()) return make(Tk::End, s, 0);
        const char c = t_[s];

        // A 0 stands in for the character after a final '.', so a lone dot at the end of the text
        // is not taken for a number.
        if (isDigit(c) || (c == '.' && isDigit(s + 1 < t_.size() ? t_[s + 1] : 0))) return number(s);
        if (isIdentStart(c)) {
            size_t e = s;
            while (e < t_.size() && isIdentChar(t_[e])) ++e;
            Tok t = make(Tk::Ident, s, e - s);
            // Names are stored in upper case, which is why the parser can compare them with "IIF",
            // "M" or "FIELD" directly.
            for (size_t k = s; k < e; ++k) t.s += up(t_[k]);
            if (t.s == "NIL") t.kind = Tk::Nil;
            return t;
        }
        // In a[1] the bracket follows a name and becomes LBrack; in x + [abc] it follows an
        // operator and opens a string.
        if (c == '"' || c == '\'' || (c == '[' && !endsOperand(prev))) {
            const char close = c == '[' ? ']' : c;
            // There is no escape character: the string runs to the first closing mark, across line
            // breaks if need be. quoteText() builds its output around this rule.
            size_t e = t_.find(close, s + 1);
            if (e == std::string_view::npos) fail(s, "text without its closing " + std::string(1, close));
            Tok t = make(Tk::Str, s, e + 1 - s);
            // The contents leave out both delimiters: for 'abc' starting at s, e is s + 4 and the
            // three characters from s + 1 are kept.
            t.s.assign(t_.substr(s + 1, e - s - 1));
            return t;
        }
        if (c == '.') {
            // .T. .F. .Y. .N. .AND. .OR. .NOT.
            size_t e = s + 1;
            std::string w;
            while (e < t_.size() && isIdentStart(t_[e])) w += up(t_[e++]);
            // The closing dot is required, and case does not matter because w was raised to upper
            // case. An unknown word such as ".XOR." falls through to the error, which points at
            // the first dot.
            if (at(e, '.')) {
                Tk k = Tk::End;
                if (w == "T" || w == "Y") k = Tk::True;
                else if (w == "F" || w == "N") k = Tk::False;
                else if (w == "AND") k = Tk::And;
                else if (w == "OR") k = Tk::Or;
                else if (w == "NOT") k = Tk::Not;
                if (k != Tk::End) return make(k, s, e + 1 - s);
            }
            fail(s, "unexpected '.'");
        }
        // The longest operator wins, so "a--1" reads as a-- followed by 1; subtracting a negative
        // number needs a space, as in "a - -1".
        auto two = [&](char a, char b) { return c == a && at(s + 1, b); };
        if (two(':', '=')) return make(Tk::Assign, s, 2);
        if (two('+', '=')) return make(Tk::PlusAssign, s, 2);
        if (two('-', '=')) return make(Tk::MinusAssign, s, 2);
        if (two('*', '=')) return make(Tk::MulAssign, s, 2);
        if (two('/', '=')) return make(Tk::DivAssign, s, 2);
        if (two('%', '=')) return make(Tk::ModAssign, s, 2);
        if (two('^', '=')) return make(Tk::PowAssign, s, 2);
        if (two('*', '*')) return make(Tk::Pow, s, 2);
        if (two('+', '+')) return make(Tk::Inc, s, 2);
        if (two('-', '-')) return make(Tk::Dec, s, 2);
        if (two('-', '>')) return make(Tk::Arrow, s, 2);
        if (two('=', '=')) return make(Tk::ExactEq, s, 2);
        if (two('!', '=') || two('<', '>')) return make(Tk::Ne, s, 2);
        if (two('<', '=')) return make(Tk::Le, s, 2);
        if (two('>', '=')) return make(Tk::Ge, s, 2);
        switch (c) {
            case '(': return make(Tk::LParen, s, 1);
            case ')': return make(Tk::RParen, s, 1);
            case '{': return make(Tk::LBrace, s, 1);
            case '}': return make(Tk::RBrace, s, 1);
            case '[': return make(Tk::LBrack, s, 1);
            case ']': return make(Tk::RBrack, s, 1);
            case ',': return make(Tk::Comma, s, 1);
            case '|': return make(Tk::Pipe, s, 1);
            case '@': return make(Tk::At, s, 1);
            case '&': return make(Tk::Amp, s, 1);
            case ':': return make(Tk::Colon, s, 1);
            case '+': return make(Tk::Plus, s, 1);
            case '-': return make(Tk::Minus, s, 1);
            case '*': return make(Tk::Star, s, 1);
            case '/': return make(Tk::Slash, s, 1);
            case '%': return make(Tk::Percent, s, 1);
            case '^': return make(Tk::Pow, s, 1);
            case '=': return make(Tk::Eq, s, 1);
            case '#': return make(Tk::Ne, s, 1);
            case '<': return make(Tk::Lt, s, 1);
            case '>': return make(Tk::Gt, s, 1);
            case '$': return make(Tk::Dollar, s, 1);
            case '!': return make(Tk::Not, s, 1);
            default: break;
        }
        fail(s, "unexpected character '" + std::string(1, c) + "'");
    }

    Tok number(size_t s) {
        size_t e = s;
        while (e < t_.size() && isDigit(t_[e])) ++e;
        // Counts the digits after the point, so the literal keeps its written precision: "1.50"
        // gives 2, "1." and "1" give 0.
        int dec = 0;
        // "1.5" and "1." take the point; "1.and." leaves it to the operator.
        if (at(e, '.') && !(e + 1 < t_.size() && isIdentStart(t_[e + 1]))) {
            ++e;
            while (e < t_.size() && isDigit(t_[e])) {
                ++e;
                ++dec;
            }
        }
        // Rejects "12ab" at the 'a' instead of splitting it into a number and a name. It also
        // rejects "1e5", so strtod() below sees only digits and at most one point.
        if (e < t_.size() && isIdentChar(t_[e])) fail(e, "unexpected character after a number");
        Tok t = make(Tk::Num, s, e - s);
        std::string digits(t_.substr(s, e - s));
        t.num = std::strtod(digits.c_str(), nullptr);
        t.dec = dec;
        return t;
    }

    std::string_view t_;
    size_t i_ = 0;
};

// Height of a node with these children: the tallest child plus one. Null children are skipped, and
// with no children the result is 1, the same as Node's default.
int depthOf(std::initializer_list<const Node*> kids) {
    int d = 0;
    for (const Node* k : kids)
        if (k) d = std::max(d, k->depth);
    return d + 1;
}

// Unlike depthOf(), this does not add the node's own level; callers add 1. The second argument is
// a starting height, used when there is one more child outside the list.
template <class Vec>
int depthOfAll(const Vec& v, int d = 0) {
    for (const auto& k : v)
        if (k) d = std::max(d, k->depth);
    return d;
}

// Recursive descent parser with one method per precedence level, each calling the next tighter
// one. It fills in pos and depth as nodes are finished and settles block parameters and sandbox
// rules while parsing, so a forbidden call is refused even if it would never be evaluated.
class Parser {
public:
    // The whole text is tokenized first, so a lexical error near the end is reported before any
    // grammar error ahead of it. toks_ does not change afterwards, which keeps the Tok references
    // held by the methods below valid.
    Parser(std::string_view text, const Sandbox& sb) : text_(text), sb_(sb), toks_(Lexer(text).run()) {}

    NodePtr run() {
        if (peek().kind == Tk::End) fail(peek(), "empty expression");
        NodePtr n = expr();
        // expr() stops at the first token it cannot use. Without this check "a b" would parse as
        // just a.
        if (peek().kind != Tk::End) fail(peek(), "unexpected " + describe(peek()));
        return n;
    }

private:
    // Counts live recursion, to bound the stack while parsing; Node::depth measures the finished
    // tree instead. For ((1)) the count reaches 3, one for each expr() call. If the constructor
    // throws, its destructor does not run and nest_ stays raised, which does no harm because the
    // exception ends the parse.
    struct Nest {
        Parser& p;
        Nest(Parser& parser, const Tok& at) : p(parser) {
            if (++p.nest_ > kMaxExprNesting) p.fail(at, "expression nested too deeply");
        }
        ~Nest() { --p.nest_; }
    };

    [[noreturn]] void fail(const Tok& at, const std::string& what) { throw XbSyntaxError(at.pos, what, text_); }

    std::string describe(const Tok& t) const {
        if (t.kind == Tk::End) return "end of expression";
        // Quotes the source rather than Tok::s, so the user sees the original case and delimiters.
        return "'" + std::string(text_.substr(size_t(t.pos - 1), size_t(t.len))) + "'";
    }

    // Clamped to the last token, so looking past the end gives End.
    const Tok& peek(size_t ahead = 0) const { return toks_[std::min(i_ + ahead, toks_.size() - 1)]; }
    const Tok& take() {
        const Tok& t = toks_[i_];
        // End is never consumed, so repeated calls at the end keep returning it.
        if (i_ + 1 < toks_.size()) ++i_;
        return t;
    }
    bool accept(Tk k) {
        if (peek().kind != k) return false;
        take();
        return true;
    }
    const Tok& expect(Tk k, const char* what) {
        if (peek().kind != k) fail(peek(), std::string(what) + " expected, found " + describe(peek()));
        return take();
    }

    template <class N>
    std::unique_ptr<N> node(const Tok& at) {
        // For node types with a default constructor. LiteralNode, UnaryNode, LocalNode, NameNode,
        // FieldNode and CallNode need arguments, and their makers set pos themselves.
        auto n = std::make_unique<N>();
        n->pos = at.pos;
        return n;
    }

    // ---- precedence levels, lowest first ----

    NodePtr expr() {
        // Assignment is the loosest level and groups to the right: a := b := 1 parses as a := (b
        // := 1), because the value is read by another expr() call.
        Nest guard(*this, peek());
        NodePtr lhs = orExpr();
        const Tok& t = peek();
        bool compound = true;
        Op op = Op::Add;
        switch (t.kind) {
            case Tk::Assign: compound = false; break;
            case Tk::PlusAssign: op = Op::Add; break;
            case Tk::MinusAssign: op = Op::Sub; break;
            case Tk::MulAssign: op = Op::Mul; break;
            case Tk::DivAssign: op = Op::Div; break;
            case Tk::ModAssign: op = Op::Mod; break;
            case Tk::PowAssign: op = Op::Pow; break;
            default: return lhs;
        }
        // The left side has already been parsed as an ordinary expression and only now has to be
        // an LNode. So a + b := 1 fails here, while (a) := 1 passes, since parentheses around one
        // item leave no node behind.
        auto* target = dynamic_cast<LNode*>(lhs.get());
        if (!target) fail(t, "cannot assign to this");
        take();
        auto n = node<AssignNode>(t);
        n->compound = compound;
        n->op = op;
        n->target = target;
        // Moving the unique_ptr hands over ownership but leaves the node where it is, so target
        // stays valid as long as targetOwner lives.
        n->targetOwner = std::move(lhs);
        n->value = expr();
        n->depth = depthOf({n->targetOwner.get(), n->value.get()});
        return n;
    }

    NodePtr orExpr() { return logic(Tk::Or, Op::Or, &Parser::andExpr); }
    NodePtr andExpr() { return logic(Tk::And, Op::And, &Parser::notExpr); }

    // A single operand is returned as it is. A run of the same operator becomes one flat node: a
    // .or. b .or. c is one LogicNode with three items and depth 2, not a nested pair.
    NodePtr logic(Tk tk, Op op, NodePtr (Parser::*sub)()) {
        const Tok& start = peek();
        NodePtr first = (this->*sub)();
        if (peek().kind != tk) return first;
        auto n = node<LogicNode>(start);
        n->op = op;
        n->items.push_back(std::move(first));
        while (accept(tk)) n->items.push_back((this->*sub)());
        n->depth = depthOfAll(n->items) + 1;
        return n;
    }

    // .NOT. binds looser than the comparisons: !a = b is !(a = b).
    NodePtr notExpr() {
        // This catches a Not only where an operand of .AND. or .OR. begins; elsewhere unaryExpr()
        // handles it.
        if (peek().kind == Tk::Not) {
            const Tok& t = take();
            Nest guard(*this, t);
            return unary(t, UnaryNode::Not, notExpr());
        }
        return relExpr();
    }

    // Comparisons group to the left, each round wrapping the tree built so far: a = b = c becomes
    // (a = b) = c with depth 3.
    NodePtr relExpr() {
        NodePtr l = addExpr();
        for (;;) {
            const Tok& t = peek();
            Op op;
            switch (t.kind) {
                case Tk::Eq: op = Op::Eq; break;
                case Tk::ExactEq: op = Op::ExactEq; break;
                case Tk::Ne: op = Op::Ne; break;
                case Tk::Lt: op = Op::Lt; break;
                case Tk::Le: op = Op::Le; break;
                case Tk::Gt: op = Op::Gt; break;
                case Tk::Ge: op = Op::Ge; break;
                case Tk::Dollar: op = Op::In; break;
                default: return l;
            }
            take();
            auto n = node<CompareNode>(t);
            n->op = op;
            n->l = std::move(l);
            n->r = addExpr();
            n->depth = depthOf({n->l.get(), n->r.get()});
            l = std::move(n);
        }
    }

    NodePtr addExpr() {
        return chain(&Parser::mulExpr, [](Tk k, Op& op) {
            if (k == Tk::Plus) op = Op::Add;
            else if (k == Tk::Minus) op = Op::Sub;
            else return false;
            return true;
        });
    }
    // The lambdas set op only when they return true, so chain() must not read it after a false.
    NodePtr mulExpr() {
        return chain(&Parser::powExpr, [](Tk k, Op& op) {
            if (k == Tk::Star) op = Op::Mul;
            else if (k == Tk::Slash) op = Op::Div;
            else if (k == Tk::Percent) op = Op::Mod;
            else return false;
            return true;
        });
    }
    // Powers group to the left as well, so 2^3^2 is (2^3)^2. The operands come from unaryExpr(),
    // so a sign binds tighter: -2^2 is (-2)^2.
    NodePtr powExpr() {
        return chain(&Parser::unaryExpr, [](Tk k, Op& op) {
            if (k != Tk::Pow) return false;
            op = Op::Pow;
            return true;
        });
    }

    template <class Pick>
    NodePtr chain(NodePtr (Parser::*sub)(), Pick pick) {
        const Tok& start = peek();
        NodePtr first = (this->*sub)();
        Op op;
        // This only looks at the operator; the loop below picks the same token again and consumes
        // it.
        if (!pick(peek().kind, op)) return first;
        auto n = node<ChainNode>(start);
        n->first = std::move(first);
        while (pick(peek().kind, op)) {
            take();
            n->rest.emplace_back(op, (this->*sub)());
        }
        // The run is stored flat, so 1+2+3+4 has depth 2 however many terms follow.
        int d = n->first->depth;
        for (auto& [o, x] : n->rest) d = std::max(d, x->depth);
        n->depth = d + 1;
        return n;
    }

    NodePtr unary(const Tok& t, UnaryNode::Kind k, NodePtr x) {
        auto n = std::make_unique<UnaryNode>(k, std::move(x));
        n->pos = t.pos;
        n->depth = depthOf({n->operand.get()});
        return n;
    }

    NodePtr unaryExpr() {
        const Tok& t = peek();
        switch (t.kind) {
            case Tk::Minus:
            case Tk::Plus:
            // A Not gets here when it follows an operator that binds tighter than .AND., and then
            // it takes only the next operand: a = !b = c is (a = !b) = c.
            case Tk::Not: {
                take();
                Nest guard(*this, t);
                auto k = t.kind == Tk::Minus ? UnaryNode::Neg : t.kind == Tk::Plus ? UnaryNode::Plus : UnaryNode::Not;
                return unary(t, k, unaryExpr());
            }
            case Tk::Inc:
            case Tk::Dec: {
                take();
                Nest guard(*this, t);
                return incDec(t, unaryExpr(), true);
            }
            default:
                return postfix();
        }
    }

    // Shared by ++x and x++. The result is not an LNode itself, so ++x++ is refused.
    NodePtr incDec(const Tok& t, NodePtr target, bool prefix) {
        auto* lv = dynamic_cast<LNode*>(target.get());
        if (!lv) fail(t, "cannot assign to this");
        auto n = node<IncDecNode>(t);
        n->prefix = prefix;
        n->delta = t.kind == Tk::Inc ? 1 : -1;
        n->target = lv;
        n->targetOwner = std::move(target);
        n->depth = depthOf({n->targetOwner.get()});
        return n;
    }

    NodePtr postfix() {
        NodePtr p = primary();
        for (;;) {
            const Tok& t = peek();
            if (t.kind == Tk::LBrack) {
                take();
                auto n = node<IndexNode>(t);
                // Must come before the move below, which leaves p null; rootAssignable() would
                // then answer false for every array.
                n->assignable = rootAssignable(p.get());
                n->base = std::move(p);
                do n->index.push_back(expr());
                while (accept(Tk::Comma));
                expect(Tk::RBrack, "']'");
                // The base's height seeds the maximum. In a[1][2] the inner node has depth 2 and
                // the outer one 3.
                n->depth = depthOfAll(n->index, n->base->depth) + 1;
                p = std::move(n);
            } else if (t.kind == Tk::Inc || t.kind == Tk::Dec) {
                take();
                p = incDec(t, std::move(p), false);
            } else if (t.kind == Tk::Colon) {
                fail(t, "objects are not supported in expressions");
            } else if (t.kind == Tk::Arrow) {
                // identifier() already consumes the arrow after a plain name, so one found here
                // follows something else, as in (a)->b or a->b->c.
                fail(t, "an alias must be a name");
            } else {
                return p;
            }
        }
    }

    // Whether an element of the array held by x may be changed.
    bool rootAssignable(const Node* x) const {
        // A block parameter always qualifies, a variable only if the sandbox allows it, and a
        // nested index takes over the answer of its base. Anything else, such as a function result
        // or a field, does not.
        if (dynamic_cast<const LocalNode*>(x)) return true;
        if (auto* n = dynamic_cast<const NameNode*>(x)) return n->assignable();
        if (auto* i = dynamic_cast<const IndexNode*>(x)) return i->assignable;
        return false;
    }

    NodePtr primary() {
        const Tok& t = peek();
        switch (t.kind) {
            case Tk::Num:
                take();
                return literal(t, Value::number(t.num, -1, t.dec));
            case Tk::Str:
                take();
                return literal(t, Value(t.s));
            case Tk::True:
                take();
                return literal(t, Value(true));
            case Tk::False:
                take();
                return literal(t, Value(false));
            case Tk::Nil:
                take();
                return literal(t, Value());
            case Tk::LParen: {
                take();
                auto seq = node<SeqNode>(t);
                do seq->items.push_back(expr());
                while (accept(Tk::Comma));
                expect(Tk::RParen, "')'");
                // Parentheses around one expression return that expression, adding neither a node
                // nor depth. Only a comma list keeps the SeqNode.
                if (seq->items.size() == 1) return std::move(seq->items.front());
                seq->depth = depthOfAll(seq->items) + 1;
                return seq;
            }
            case Tk::LBrace:
                take();
                // The check works on tokens, so "{ |" with a space also starts a block.
                if (peek().kind == Tk::Pipe) return block(t);
                return array(t);
            case Tk::Amp:
                return macro();
            case Tk::Ident:
                return identifier();
            case Tk::At:
                fail(t, "'@' only marks an argument passed by reference");
            case Tk::End:
                fail(t, "operand expected at the end of the expression");
            default:
                fail(t, "unexpected " + describe(t));
        }
    }

    NodePtr literal(const Tok& t, Value v) {
        auto n = std::make_unique<LiteralNode>(std::move(v));
        n->pos = t.pos;
        return n;
    }

    NodePtr array(const Tok& open) {
        auto n = node<ArrayNode>(open);
        if (!accept(Tk::RBrace)) {
            for (;;) {
                // A gap becomes NIL, also before the closing brace: {1,,2} has three items and
                // {1,} has two, while {} has none.
                if (peek().kind == Tk::Comma || peek().kind == Tk::RBrace) n->items.push_back(literal(peek(), Value()));
                else n->items.push_back(expr());
                if (accept(Tk::RBrace)) break;
                expect(Tk::Comma, "',' or '}'");
            }
        }
        n->depth = depthOfAll(n->items) + 1;
        return n;
    }

    NodePtr block(const Tok& open) {
        expect(Tk::Pipe, "'|'");
        // The node is created before the body is read because openBlocks_ needs its address; n
        // keeps it alive until it is popped again.
        auto n = node<BlockNode>(open);
        std::vector<const Symbol*> params;
        if (peek().kind != Tk::Pipe) {
            do {
                const Tok& p = expect(Tk::Ident, "parameter name");
                const Symbol* s = internName(p.s);
                // Names are compared by Symbol pointer, which depends on internName() giving one
                // Symbol per name.
                if (std::find(params.begin(), params.end(), s) != params.end()) fail(p, "parameter named twice");
                params.push_back(s);
            } while (accept(Tk::Comma));
        }
        expect(Tk::Pipe, "'|'");
        n->nparams = params.size();
        // Frames of enclosing blocks may now be captured: they must be shared.
        for (BlockNode* b : openBlocks_) b->shareFrames = true;
        // The scope must be open before the body is parsed, so that name() finds the parameters,
        // and closed afterwards, so that they do not leak into the text behind the block. nparams
        // is read above because params is moved from here.
        scopes_.push_back(std::move(params));
        openBlocks_.push_back(n.get());
        if (peek().kind != Tk::RBrace) {
            do n->body.push_back(expr());
            while (accept(Tk::Comma));
        }
        expect(Tk::RBrace, "'}'");
        openBlocks_.pop_back();
        scopes_.pop_back();
        n->depth = depthOfAll(n->body) + 1;
        return n;
    }

    NodePtr macro() {
        const Tok& amp = take();
        // Refused with EG_REFUSED rather than as a syntax error: the text is well formed but not
        // permitted.
        if (!sb_.macros) throw XbError(EG_REFUSED, "'&' is not allowed here", std::string(text_));
        auto n = node<MacroNode>(amp);
        const Tok& t = peek();
        if (t.kind == Tk::LParen) {
            take();
            n->text = expr();
            expect(Tk::RParen, "')'");
        } else if (t.kind == Tk::Ident) {
            take();
            // Going through name() lets & take its text from a block parameter as well as from a
            // variable or field.
            n->text = name(t);
        } else {
            fail(t, "a name or '(' expected after '&'");
        }
        n->depth = depthOf({n->text.get()});
        return n;
    }

    // A name on its own: block parameter, else field or variable.
    NodePtr name(const Tok& t) {
        const Symbol* s = internName(t.s);
        // Searches from the innermost block outwards, so an inner parameter hides an outer one of
        // the same name. In {|a| {|b| a+b}} the a becomes up 1, index 0 and the b becomes up 0,
        // index 0.
        for (size_t up = 0; up < scopes_.size(); ++up) {
            const auto& sc = scopes_[scopes_.size() - 1 - up];
            auto it = std::find(sc.begin(), sc.end(), s);
            if (it != sc.end()) {
                auto n = std::make_unique<LocalNode>(int(up), int(it - sc.begin()));
                n->pos = t.pos;
                return n;
            }
        }
        // A name the sandbox does not allow is still accepted here; it is only marked as not
        // assignable.
        auto n = std::make_unique<NameNode>(s, sandboxAllows(sb_, s->name), false, sb_.fieldsOnly);
        n->pos = t.pos;
        return n;
    }

    NodePtr identifier() {
        const Tok& t = take();
        if (peek().kind == Tk::LParen) return call(t);
        if (peek().kind == Tk::Arrow) {
            take();
            const Tok& f = peek();
            if (f.kind == Tk::LParen) fail(f, "alias expressions are not supported");
            if (f.kind != Tk::Ident) fail(f, "field name expected after '->'");
            take();
            const Symbol* fs = internName(f.s);
            NodePtr n;
            // M-> builds a NameNode without searching scopes_, so M->a means the variable even
            // inside a block with a parameter a. Where only fields are allowed, it is refused
            // outright.
            if ((t.s == "M" || t.s == "MEMVAR") && sb_.fieldsOnly)
                throw XbError(EG_REFUSED, "variables are not allowed here: " + fs->name, fs->name);
            if (t.s == "M" || t.s == "MEMVAR")
                n = std::make_unique<NameNode>(fs, sandboxAllows(sb_, fs->name), true);
            else if (t.s == "FIELD" || t.s == "_FIELD")
                n = std::make_unique<FieldNode>(nullptr, fs);
            else
                n = std::make_unique<FieldNode>(internName(t.s), fs);
            n->pos = t.pos;
            return n;
        }
        return name(t);
    }

    NodePtr call(const Tok& fnTok) {
        take();  // '('
        std::vector<NodePtr> args;
        std::vector<bool> byRef;
        if (!accept(Tk::RParen)) {
            for (;;) {
                const Tok& a = peek();
                // An omitted argument is passed as NIL and still counts: f(,) has two arguments,
                // f(1,) also two, and f() none.
                if (a.kind == Tk::Comma || a.kind == Tk::RParen) {
                    args.push_back(literal(a, Value()));
                    byRef.push_back(false);
                } else if (a.kind == Tk::At) {
                    take();
                    const Tok& v = peek();
                    if (v.kind != Tk::Ident) fail(v, "variable name expected after '@'");
                    // Reads just a name, not a full expression, so "@a+1" stops after a and fails
                    // at the check for ',' or ')'.
                    NodePtr target = identifier();
                    auto* lv = dynamic_cast<LNode*>(target.get());
                    if (!lv || !lv->byRefOk() || dynamic_cast<CallNode*>(target.get()))
                        fail(v, "only a variable can be passed by reference");
                    args.push_back(std::move(target));
                    // byRef must grow in step with args, as the two lists are matched by position.
                    byRef.push_back(true);
                } else {
                    args.push_back(expr());
                    byRef.push_back(false);
                }
                if (accept(Tk::RParen)) break;
                expect(Tk::Comma, "',' or ')'");
            }
        }
        // Handled before the sandbox's function list is consulted, so IIF and IF need no entry
        // there.
        if (fnTok.s == "IIF" || fnTok.s == "IF") {
            if (args.size() != 3) fail(fnTok, fnTok.s + "() takes three arguments");
            if (std::find(byRef.begin(), byRef.end(), true) != byRef.end()) fail(fnTok, "no '@' in " + fnTok.s + "()");
            auto n = node<IifNode>(fnTok);
            n->cond = std::move(args[0]);
            n->yes = std::move(args[1]);
            n->no = std::move(args[2]);
            n->depth = depthOf({n->cond.get(), n->yes.get(), n->no.get()});
            return n;
        }
        std::unique_ptr<CallNode> n;
        // With a callable list set, a name must be either one of the sandbox's own functions or
        // listed; otherwise the parse ends here. Without a list every name is accepted and
        // CallNode looks it up itself.
        if (sb_.callable) {
            const std::string up = upperName(fnTok.s);
            const FunctionInfo* own = nullptr;
            // The search runs to the end, so the last entry with a matching name wins. An own
            // function does not have to be in the callable list.
            for (const FunctionInfo* f : sb_.functions)
                if (f && upperName(f->name) == up) own = f;
            if (own) {
                n = std::make_unique<CallNode>(internName(fnTok.s), own);
            } else {
                bool listed = false;
                for (const std::string& c : *sb_.callable)
                    if (upperName(c) == up) listed = true;
                if (!listed) throw XbError(EG_REFUSED, "function not allowed here: " + fnTok.s, fnTok.s);
            }
        }
        if (!n) n = std::make_unique<CallNode>(internName(fnTok.s));
        n->pos = fnTok.pos;
        n->args = std::move(args);
        n->anyByRef = std::find(byRef.begin(), byRef.end(), true) != byRef.end();
        n->byRef = std::move(byRef);
        n->depth = depthOfAll(n->args) + 1;
        return n;
    }

    std::string_view text_;
    // Only a reference, like the view in text_, so both must outlive the parser. No node keeps
    // either one.
    const Sandbox& sb_;
    std::vector<Tok> toks_;
    size_t i_ = 0;
    int nest_ = 0;
    // scopes_ and openBlocks_ grow and shrink together, one entry per block being parsed, with the
    // innermost last.
    std::vector<std::vector<const Symbol*>> scopes_;
    std::vector<BlockNode*> openBlocks_;
};

}  // namespace

NodePtr parse(std::string_view text, const Sandbox& sandbox) { return Parser(text, sandbox).run(); }

}  // namespace pyx::xb::detail

namespace pyx::xb {

// Writes text as an expression that yields it again. Since a string cannot escape its own
// delimiter, text holding both kinds of quotes is split and joined with +: it's "ok" becomes
// ('it'+"'"+'s "ok"'). Empty text gives ''.
std::string quoteText(std::string_view text) {
    if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
    if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
    // Both quotes: single quotes go in double quotes, the rest in single quotes.
    std::string out = "(";
    size_t start = 0;
    while (start < text.size()) {
        // out starts as "(", so a length above 1 means a piece has already been written and a + is
        // needed.
        if (out.size() > 1) out += "+";
        if (text[start] == '\'') {
            // Takes a whole run of single quotes as one piece; the other branch takes everything
            // up to the next one. Both advance start by at least one character, so the loop ends.
            size_t end = text.find_first_not_of('\'', start);
            if (end == std::string_view::npos) end = text.size();
            out += "\"" + std::string(text.substr(start, end - start)) + "\"";
            start = end;
        } else {
            size_t end = text.find('\'', start);
            if (end == std::string_view::npos) end = text.size();
            out += "'" + std::string(text.substr(start, end - start)) + "'";
            start = end;
        }
    }
    // The parentheses keep the joined pieces together when the result is placed next to a tighter
    // operator.
    return out + ")";
}

}  // namespace pyx::xb
