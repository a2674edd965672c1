#pragma once
// The dynamic value of the run time: what fields, variables, array elements and
// expression results hold.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pyx::xb {

class Value;

// A date is a day number (Julian day number); 0 is the empty date.
struct Date {
    int32_t jd = 0;
    bool empty() const { return jd == 0; }
    friend bool operator==(Date a, Date b) { return a.jd == b.jd; }
    friend auto operator<=>(Date a, Date b) { return a.jd <=> b.jd; }
};

struct Number {
    double v = 0;
    int16_t width = -1;  // -1: not fixed (computed values); fields set it
    int16_t dec = -1;
};

struct Memo {
    std::string s;
};

using Array = std::vector<Value>;
using ArrayPtr = std::shared_ptr<Array>;  // arrays are shared by reference

// A code block gets its arguments as a mutable list; arguments passed by
// reference are written back by the caller after the call.
using BlockFn = std::function<Value(std::vector<Value>& args)>;
using BlockPtr = std::shared_ptr<BlockFn>;

enum class Type : uint8_t { Nil, Character, Numeric, Date, Logical, Memo, Array, Block };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::in_place_type<std::string>, s.data(), s.size()) {}
    // Text of n bytes at p, built in place (a field read from a record image).
    Value(const char* p, size_t n) : v_(std::in_place_type<std::string>, p, n) {}
    // The same for n < 16 where 15 bytes from p may be read (a record image
    // with room behind its end): one fixed-size copy, no call to memcpy.
    struct Short {};
    Value(Short, const char* p, size_t n) : v_(std::in_place_type<std::string>, p, 15) {
        if (n > 15) __builtin_unreachable();
        std::get_if<std::string>(&v_)->resize(n);
    }
    Value(double d) : v_(Number{d}) {}
    Value(int i) : v_(Number{double(i)}) {}
    Value(int64_t i) : v_(Number{double(i)}) {}
    Value(Number n) : v_(n) {}
    Value(Date d) : v_(d) {}
    Value(bool b) : v_(b) {}
    Value(Memo m) : v_(std::move(m)) {}
    Value(ArrayPtr a) : v_(std::move(a)) {}
    Value(BlockPtr b) : v_(std::move(b)) {}

    static Value number(double d, int width, int dec) { return Value(Number{d, int16_t(width), int16_t(dec)}); }
    static Value array(Array a = {}) { return Value(std::make_shared<Array>(std::move(a))); }
    static Value block(BlockFn f) { return Value(std::make_shared<BlockFn>(std::move(f))); }
    static Value memo(std::string s) { return Value(Memo{std::move(s)}); }

    Type type() const { return Type(v_.index()); }
    // The xBase type letter: "U", "C", "N", "D", "L", "M", "A", "B".
    char typeLetter() const;

    bool isNil() const { return type() == Type::Nil; }
    bool isChar() const { return type() == Type::Character; }
    bool isText() const { return type() == Type::Character || type() == Type::Memo; }
    bool isNum() const { return type() == Type::Numeric; }
    bool isDate() const { return type() == Type::Date; }
    bool isLogical() const { return type() == Type::Logical; }
    bool isMemo() const { return type() == Type::Memo; }
    bool isArray() const { return type() == Type::Array; }
    bool isBlock() const { return type() == Type::Block; }

    // Typed access; a value of another type gives the type's empty value
    // (text "", number 0, empty date, false, no array).
    const std::string& str() const;
    double num() const { return isNum() ? std::get<Number>(v_).v : 0.0; }
    const Number& numInfo() const;
    Date date() const { return isDate() ? std::get<Date>(v_) : Date{}; }
    bool logical() const { return isLogical() && std::get<bool>(v_); }
    const ArrayPtr& arr() const;
    const BlockPtr& blockFn() const;

    std::string& strRef();  // text or memo, in place (throws on other types)

    // Calls a code block (no-op giving nil for other types).
    Value call(std::vector<Value>& args) const;
    Value call() const;

    // xBase Empty(): nil, blank text, 0, empty date, .F., empty array.
    bool empty() const;

private:
    std::variant<std::monostate, std::string, Number, Date, bool, Memo, ArrayPtr, BlockPtr> v_;
};

}  // namespace pyx::xb
