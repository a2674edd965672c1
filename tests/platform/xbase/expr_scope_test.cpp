// Variables, private scope, code blocks and arguments passed by reference.
#include <gtest/gtest.h>

#include <thread>

#include "expr_test_record.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"

using namespace pyx::xb;

namespace {

// Checks which variable a name reaches when expressions, code blocks and registered functions call
// one another, and how changed arguments get back to the caller. Privates belong to PrivateScope
// objects on the C++ stack: the innermost declaration of the running thread wins, a public comes
// after it, and leaving a scope uncovers the outer value. The fixture registers helpers that read,
// hide or overwrite variables, and the tests call them from expression text. kAny permits writes
// to declared variables; the default Sandbox refuses them but leaves block parameters writable.
const Sandbox kAny{{"*"}};

// What a callee sees of the name X, as a text.
Value seeX(std::vector<Value>&) {
    return guarded([] { return evalText("X"); }, [](const XbError&) { return Value("<none>"); });
}

// A routine that declares its own private X and calls back into an expression.
Value withOwnX(std::vector<Value>& a) {
    // The scope stays open while the text is evaluated and ends on return, after the result has
    // been produced. That order lets the text see "inner" and leaves the caller's X untouched.
    PrivateScope scope;
    scope.declare("X", "inner");
    return evalText(a.at(0).str());
}

class ExprScope : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerFunction("SeeX", seeX);
        registerFunction("WithOwnX", withOwnX);
        // The helper only replaces its element of the argument vector. Whether a variable changes
        // depends on the caller: with @ the element is written back, without it the new value is
        // lost.
        registerFunction("SetRef", [](std::vector<Value>& a) {
            a.at(0) = Value("changed");
            return Value(true);
        });
        registerFunction("Bump", [](std::vector<Value>& a) {
            a.at(0) = Value(a.at(0).num() + 1);
            return Value();
        });
        registerFunction("CallBlock", [](std::vector<Value>& a) {
            // The block must get its arguments without itself in front, so they are copied out
            // and, after the call, copied back one place further right: rest[0] returns to a[1].
            // Without the copy back, a variable passed with @ would keep its old value.
            std::vector<Value> rest(a.begin() + 1, a.end());
            Value r = a.at(0).call(rest);
            for (size_t i = 0; i < rest.size(); ++i) a[i + 1] = rest[i];
            return r;
        });
    }
};

TEST_F(ExprScope, PrivatesAreSeenByCalleesUntilTheirScopeEnds) {
    declarePublic("X", "public");
    EXPECT_EQ(evalText("SeeX()").str(), "public");
    {
        PrivateScope outer;
        outer.declare("X", "outer");
        EXPECT_EQ(evalText("SeeX()").str(), "outer");
        EXPECT_EQ(evalText("WithOwnX('SeeX()')").str(), "inner");
        EXPECT_EQ(evalText("SeeX()").str(), "outer");  // the inner private ended with its routine
        {
            PrivateScope inner;
            EXPECT_EQ(evalText("SeeX()").str(), "outer");  // visible through a scope that hides nothing
            inner.declare("x", "lower-case name");
            EXPECT_EQ(evalText("SeeX()").str(), "lower-case name");
        }
        EXPECT_EQ(evalText("SeeX()").str(), "outer");
    }
    EXPECT_EQ(evalText("SeeX()").str(), "public");
    releasePublic("X");
    EXPECT_EQ(evalText("SeeX()").str(), "<none>");
}

TEST_F(ExprScope, AssignmentChangesTheVisiblePrivateNotTheHiddenOne) {
    PrivateScope outer;
    outer.declare("N", 1);
    {
        PrivateScope inner;
        inner.declare("N", 10);
        // Only the inner N moves from 10 to 15; the outer one is still 1 once the block closes.
        EXPECT_EQ(evalText("N := N + 5", kAny).num(), 15);
        EXPECT_EQ(evalText("N").num(), 15);
    }
    EXPECT_EQ(evalText("N").num(), 1);
    EXPECT_EQ(evalText("N += 2", kAny).num(), 3);
    // The postfix form yields the old value 3 and leaves 4 behind, so the prefix form on the next
    // line gives 5.
    EXPECT_EQ(evalText("N++", kAny).num(), 3);
    EXPECT_EQ(evalText("++N", kAny).num(), 5);
    EXPECT_EQ(evalText("--N", kAny).num(), 4);
    EXPECT_EQ(evalText("N *= 3", kAny).num(), 12);
    // The assignment yields 2 and is done before the right operand is read, so the sum is 2 + 2,
    // not 2 + 12.
    EXPECT_EQ(evalText("(N := 2) + N", kAny).num(), 4);
}

TEST_F(ExprScope, PrivatesBelongToTheirThread) {
    PrivateScope scope;
    scope.declare("X", "main thread");
    Value seen;
    std::thread t([&] { seen = evalText("SeeX()"); });
    // The join comes before seen is read, so the two threads never touch it at once.
    t.join();
    EXPECT_EQ(seen.str(), "<none>");
    EXPECT_EQ(evalText("SeeX()").str(), "main thread");
}

TEST_F(ExprScope, CodeBlocksTakeParametersAndReturnTheLastExpression) {
    Value add = evalText("{|a, b| a + b}");
    ASSERT_TRUE(add.isBlock());
    std::vector<Value> args{Value(2), Value(3)};
    EXPECT_EQ(add.call(args).num(), 5);

    Value seq = evalText("{|a| a := a * 2, a + 1}");
    std::vector<Value> one{Value(10)};
    // The first expression turns a into 20, and the last one, 20 + 1, is the result. No sandbox
    // entry is needed, since a is a parameter.
    EXPECT_EQ(seq.call(one).num(), 21);
    EXPECT_EQ(one[0].num(), 20);  // the parameter is handed back for a caller passing by reference

    Value none = evalText("{|a, b| valtype(a) + valtype(b)}");
    std::vector<Value> fewer{Value("x")};
    // The parameter left without an argument is NIL, whose type letter is U.
    EXPECT_EQ(none.call(fewer).str(), "CU");
    EXPECT_TRUE(evalText("{|| }").call().isNil());
    EXPECT_EQ(evalText("{|| 'no args'}").call().str(), "no args");
}

TEST_F(ExprScope, BlocksOutliveTheirExpressionAndCaptureOuterParameters) {
    Value maker;
    {
        ExprPtr e = compile("{|x| {|y| x + y}}");
        maker = eval(e);
    }  // the block keeps the tree alive
    std::vector<Value> a{Value(100)};
    // Each call of maker yields a block with its own x. Making add1 with x = 1 must not disturb
    // add100, which still gives 100 + 5 at the end.
    Value add100 = maker.call(a);
    std::vector<Value> b{Value(5)};
    EXPECT_EQ(add100.call(b).num(), 105);
    std::vector<Value> c{Value(1)};
    Value add1 = maker.call(c);
    EXPECT_EQ(add1.call(b).num(), 6);
    EXPECT_EQ(add100.call(b).num(), 105);
}

TEST_F(ExprScope, BlocksSeeThePrivatesOfTheirCaller) {
    // Evaluated before any X exists. The name is looked up when the block is called, so the same
    // block gives 1 + 1 and later 1 + 40.
    Value b = evalText("{|p| p + X}");
    PrivateScope scope;
    scope.declare("X", 1);
    std::vector<Value> a{Value(1)};
    EXPECT_EQ(b.call(a).num(), 2);
    {
        PrivateScope inner;
        inner.declare("X", 40);
        EXPECT_EQ(b.call(a).num(), 41);
    }
}

TEST_F(ExprScope, BlocksReadTheCurrentRecord) {
    test::FakeRecord rec;
    rec.areas.push_back({"UD", {{"REIHUNG", Value("05")}, {"B", Value("1234567")}}});
    // The provider points at the local rec and has to be cleared before rec is destroyed.
    setFieldProvider(&rec);
    Value filter = evalText("{|| REIHUNG < '10' .and. substr(B,1,4) == '1234'}");
    EXPECT_TRUE(filter.call().logical());
    rec.field("", "REIHUNG") = Value("12");
    EXPECT_FALSE(filter.call().logical());
    setFieldProvider(nullptr);
}

TEST_F(ExprScope, ByReferenceArgumentsAreWrittenBack) {
    PrivateScope scope;
    scope.declare("cVal", "original");
    scope.declare("nCnt", 1);
    EXPECT_TRUE(evalText("SetRef(@cVal)", kAny).logical());
    EXPECT_EQ(findPrivate("cVal")->str(), "changed");
    // By value the variable stays.
    findPrivate("cVal")->strRef() = "original";
    evalText("SetRef(cVal)", kAny);
    EXPECT_EQ(findPrivate("cVal")->str(), "original");
    // M->nCnt names the same variable as nCnt, so it goes from 1 to 2 to 3.
    evalText("(Bump(@nCnt), Bump(@M->nCnt))", kAny);
    EXPECT_EQ(findPrivate("nCnt")->num(), 3);
}

TEST_F(ExprScope, ByReferenceThroughBlockParameters) {
    // Called without an argument, p starts as NIL; @p still gives SetRef a place to write to, and
    // the second expression returns what it left there.
    EXPECT_EQ(evalText("{|p| SetRef(@p), p}").call().str(), "changed");
    // A block called with a variable by reference writes it back.
    PrivateScope scope;
    scope.declare("n", 5);
    // The block turns 5 into 50, CallBlock copies that back into its argument, and @n stores it
    // before the second n is read.
    EXPECT_EQ(evalText("(CallBlock({|a| a := a * 10}, @n), n)", kAny).num(), 50);
}

TEST_F(ExprScope, ByReferenceToAVariableOutsideTheSandboxIsRefusedBeforeTheCall) {
    PrivateScope scope;
    scope.declare("cVal", "original");
    try {
        // Passing with @ counts as a write, so it needs the same permission as an assignment.
        // Being refused up front, SetRef never gets to run.
        evalText("SetRef(@cVal)");
        ADD_FAILURE() << "no error";
    } catch (const XbError& e) {
        EXPECT_EQ(e.genCode, EG_REFUSED);
    }
    EXPECT_EQ(findPrivate("cVal")->str(), "original");
    try {
        // Even * covers only variables that exist; @ does not create one.
        evalText("SetRef(@NotDeclared)", kAny);
        ADD_FAILURE() << "no error";
    } catch (const XbError& e) {
        EXPECT_EQ(e.genCode, EG_REFUSED);
    }
}

TEST_F(ExprScope, ArrayElementsAreSharedAndAssignable) {
    PrivateScope scope;
    // declare returns a reference to the stored value, so arr follows later changes. Indexes start
    // at 1 in expressions and at 0 through arr(): aDbS[2, 2] is element [1][1] below.
    Value& arr = scope.declare("aDbS", Value::array({Value::array({Value("NR"), Value("N")}),
                                                      Value::array({Value("NAME"), Value("C")})}));
    EXPECT_EQ(evalText("aDbS[2][1]").str(), "NAME");
    EXPECT_EQ(evalText("aDbS[2, 2] := 'Huber'", {{"aDbS"}}).str(), "Huber");
    EXPECT_EQ((*(*arr.arr())[1].arr())[1].str(), "Huber");
    // Copying the Value shares the array instead of duplicating it, so the assignment through
    // parameter a shows up in aDbS as well.
    std::vector<Value> byValue{arr};
    EXPECT_EQ(evalText("{|a| a[1][2] := 7}").call(byValue).num(), 7);
    EXPECT_EQ((*(*arr.arr())[0].arr())[1].num(), 7);
    try {
        // Writing an element needs permission for the variable's name, just like writing the
        // variable itself.
        evalText("aDbS[1][1] := 'x'");
        ADD_FAILURE() << "no error";
    } catch (const XbError& e) {
        EXPECT_EQ(e.genCode, EG_REFUSED);
    }
}

}  // namespace
