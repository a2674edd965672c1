/*
 * Reads a dynamic value by type without converting it: an accessor asks the variant for its
 * alternative and otherwise hands out a shared empty object. The emptiness test and the code block
 * call build on these accessors, so a null pointer ends in an empty result too. In-place text
 * access is the exception and throws.
 */
#include "platform/xbase/value.h"

#include <stdexcept>

namespace pyx::xb {

namespace {
// The accessors return references, so their fallbacks must outlive the call; a local would dangle.
const std::string kEmptyStr;
const ArrayPtr kNoArray;
const BlockPtr kNoBlock;
const Number kZero{};
}  // namespace

char Value::typeLetter() const {
    // Must keep the order of the variant's alternatives: a Date has index 3 and gives 'D'.
    static constexpr char letters[] = {'U', 'C', 'N', 'D', 'L', 'M', 'A', 'B'};
    return letters[v_.index()];
}

const std::string& Value::str() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* m = std::get_if<Memo>(&v_)) return m->s;
    return kEmptyStr;
}

const Number& Value::numInfo() const {
    if (auto* n = std::get_if<Number>(&v_)) return *n;
    return kZero;
}

const ArrayPtr& Value::arr() const {
    if (auto* a = std::get_if<ArrayPtr>(&v_)) return *a;
    return kNoArray;
}

const BlockPtr& Value::blockFn() const {
    if (auto* b = std::get_if<BlockPtr>(&v_)) return *b;
    return kNoBlock;
}

std::string& Value::strRef() {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* m = std::get_if<Memo>(&v_)) return m->s;
    throw std::logic_error("Value::strRef on a value that is not text");
}

Value Value::call(std::vector<Value>& args) const {
    const BlockPtr& b = blockFn();
    // A non-null pointer can still hold an empty function, and calling that would throw.
    if (!b || !*b) return Value();
    return (*b)(args);
}

Value Value::call() const {
    std::vector<Value> none;
    return call(none);
}

bool Value::empty() const {
    switch (type()) {
        case Type::Nil: return true;
        case Type::Character:
        case Type::Memo: {
            for (unsigned char c : str())
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
            return true;
        }
        case Type::Numeric: return num() == 0.0;
        case Type::Date: return date().empty();
        case Type::Logical: return !logical();
        case Type::Array: return !arr() || arr()->empty();
        case Type::Block: return false;
    }
    return true;
}

}  // namespace pyx::xb
