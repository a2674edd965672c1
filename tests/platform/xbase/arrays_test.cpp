/*
 * Exercises the array functions, first directly on an Array and then by name through callFunction.
 * Positions given to them and returned by ascan count from 1, with 0 for not found, while the C++
 * subscripts in the checks count from 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/xbase/arrays.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

using namespace pyx::xb;

namespace {
Array nums(std::initializer_list<int> v) {
    Array a;
    for (int x : v) a.emplace_back(x);
    return a;
}
std::vector<double> asNums(const Array& a) {
    std::vector<double> out;
    // nil shows as -1, a number the test data does not use.
    for (const auto& v : a) out.push_back(v.isNil() ? -1 : v.num());
    return out;
}
}  // namespace

TEST(Arrays, AddSizeInsertDelete) {
    Array a = nums({1, 2, 3});
    aadd(a, Value(4));
    EXPECT_EQ(asNums(a), (std::vector<double>{1, 2, 3, 4}));
    ains(a, 2);  // nil in, last falls off
    EXPECT_EQ(asNums(a), (std::vector<double>{1, -1, 2, 3}));
    adel(a, 1);  // nil comes in at the end
    EXPECT_EQ(asNums(a), (std::vector<double>{-1, 2, 3, -1}));
    asize(a, 2);
    EXPECT_EQ(asNums(a), (std::vector<double>{-1, 2}));
    asize(a, 3);
    EXPECT_TRUE(a[2].isNil());
    ains(a, 9);  // outside: unchanged
    adel(a, 0);
    EXPECT_EQ(a.size(), 3u);
}

TEST(Arrays, ScanHonoursTheComparisonRules) {
    Array a{Value(1), Value("Meier"), Value("Mei"), Value(2)};
    EXPECT_EQ(ascan(a, Value("Mei")), 2);  // "Meier" = "Mei" with SET EXACT off
    setExact(true);
    EXPECT_EQ(ascan(a, Value("Mei")), 3);
    setExact(false);
    EXPECT_EQ(ascan(a, Value(2)), 4);
    // Start 1 and count 3 cover positions 1 to 3; the 2 stands at position 4.
    EXPECT_EQ(ascan(a, Value(2), 1, 3), 0);   // count stops before it
    EXPECT_EQ(ascan(a, Value("Mei"), 3), 3);  // start
    EXPECT_EQ(ascan(a, Value(true)), 0);      // other kinds never match, no error
    // isNum comes first because the block is also given the texts; 1 fails the comparison, so the
    // hit is 2 at position 4.
    Value block = Value::block([](std::vector<Value>& args) { return Value(args[0].isNum() && args[0].num() > 1); });
    EXPECT_EQ(ascan(a, block), 4);
}

TEST(Arrays, SortAscendingAndByBlock) {
    Array a{Value("b"), Value("a"), Value("ab"), Value("B")};
    asort(a);
    std::vector<std::string> got;
    for (const auto& v : a) got.push_back(v.str());
    EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "ab", "b"}));  // by byte value, exactly
    Array n = nums({3, 1, 2, 5, 4});
    // Positions 2 to 4 are already in order, so the 3 before and the 4 after them must stay put.
    asort(n, 2, 3);  // only 1, 2, 5
    EXPECT_EQ(asNums(n), (std::vector<double>{3, 1, 2, 5, 4}));
    // The block answers whether its first argument goes before the second, so > sorts downwards;
    // count -1 reaches to the end.
    asort(n, 1, -1, Value::block([](std::vector<Value>& args) { return Value(args[0].num() > args[1].num()); }));
    EXPECT_EQ(asNums(n), (std::vector<double>{5, 4, 3, 2, 1}));
}

TEST(Arrays, CloneCopiesNestedArrays) {
    Value inner = Value::array(nums({1, 2}));
    Array outer{inner, Value(3)};
    // outer refers to the same array as inner, so the 99 written below reaches outer but must not
    // reach the copy.
    Array copy = aclone(outer);
    (*inner.arr())[0] = Value(99);
    EXPECT_EQ((*copy[0].arr())[0].num(), 1);
    EXPECT_EQ(copy[1].num(), 3);
}

TEST(Arrays, ByNameWorkOnTheSharedArray) {
    Value a = Value::array();
    // args holds another handle to the array of a, so what the functions change shows through a.
    std::vector<Value> args{a, Value(7)};
    callFunction("AADD", args);
    args = {a, Value(3)};
    callFunction("asize", args);
    EXPECT_EQ(a.arr()->size(), 3u);
    EXPECT_EQ((*a.arr())[0].num(), 7);
    args = {a, Value(7)};
    EXPECT_EQ(callFunction("AScan", args).num(), 1);
    args = {a};
    Value c = callFunction("AClone", args);
    EXPECT_NE(c.arr(), a.arr());
    args = {Value(4)};
    EXPECT_EQ(callFunction("Array", args).arr()->size(), 4u);
    args = {Value("no array"), Value(1)};
    EXPECT_THROW(callFunction("AADD", args), XbError);
}
