// The sandbox of stored expressions and protection against pathological input.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <thread>

#include "expr_test_record.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"

using namespace pyx::xb;

namespace {

// Checks what expression text may do under a given Sandbox, and that extreme or endlessly
// recursive text ends in an error code rather than a crash. Most refusals go through errorCode,
// which turns a thrown XbError into its genCode. Each test declares the publics or privates its
// texts touch and often reads them afterwards, because a refusal must also leave the old value in
// place. Deep nesting and recursion run on a thread with a small stack. gSideEffects is raised by
// registered helper functions and shows whether a call really ran.
int gSideEffects = 0;

// Drops the value and returns EG_NONE when evaluation succeeds, so a caller sees only whether and
// how it failed. The default Sandbox lets text read variables and call registered functions, but
// refuses assignments to variables.
int errorCode(const std::string& text, const Sandbox& sb = {}) {
    return guarded([&] { evalText(text, sb); return int(EG_NONE); }, [](const XbError& e) { return e.genCode; });
}

// Runs fn on a thread with a small stack: the limits must hold long before
// such a stack runs out.
void onSmallStack(std::function<void()> fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t t;
    // pthread_create takes a plain function pointer, so this lambda captures nothing and gets fn
    // through the void pointer. The pointer stays valid because the join below waits until fn has
    // run. An exception leaving fn would end the process, so errors have to be caught inside it.
    auto run = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    // On failure ASSERT_EQ returns from onSmallStack, so pthread_join never sees a handle that was
    // not set.
    ASSERT_EQ(pthread_create(&t, &attr, run, &fn), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

class Sandboxed : public pyx::xb::test::RecordTest {
protected:
    static void SetUpTestSuite() {
        registerFunction("SideEffect", [](std::vector<Value>&) {
            ++gSideEffects;
            return Value("x");
        });
        registerFunction("CallBlock", [](std::vector<Value>& a) { return a.at(0).call(); });
        registerFunction("EvalAgain", [](std::vector<Value>& a) { return evalText(a.at(0).str()); });
        // Each level evaluates a fresh text, so the argument sets the depth of nested evalText
        // calls. Countdown(2) evaluates "Countdown(1) + 1", which evaluates "Countdown(0) + 1",
        // and the result is 0 + 1 + 1 = 2.
        registerFunction("Countdown", [](std::vector<Value>& a) {
            int n = int(a.at(0).num());
            return n <= 0 ? Value(0) : evalText("Countdown(" + std::to_string(n - 1) + ") + 1");
        });
    }
};

TEST_F(Sandboxed, OnlyRegisteredFunctionsCanBeCalled) {
    EXPECT_EQ(errorCode("FERASE('QVC.NTX')"), EG_NOFUNC);
    EXPECT_EQ(errorCode("RUN('rm -rf /')"), EG_NOFUNC);
    EXPECT_EQ(errorCode("upper(NAME) + __NoSuchThing()"), EG_NOFUNC);
    // Refused inside a block: raised when the block runs, and caught there too.
    Value b = evalText("{|| ERASEALL()}");
    EXPECT_EQ(guarded([&] { b.call(); return 0; }, [](const XbError& e) { return e.genCode; }), EG_NOFUNC);
}

TEST_F(Sandboxed, AssignmentOnlyToDeclaredVariablesTheSandboxNames) {
    declarePublic("xLng", "DE");
    declarePublic("c_DatP", "/data/");
    // A plain entry permits that one name, without regard to case. An entry ending in * permits
    // names that start with the part before it, so x* covers xLng but not c_DatP.
    const Sandbox start{{"xLng"}};
    const Sandbox settings{{"x*", "xz_*", "z_*", "Ti_*"}};

    EXPECT_EQ(evalText("xLng := \"EN\"", start).str(), "EN");
    EXPECT_EQ(evalText("XLNG := \"FR\"", start).str(), "FR");  // lines are evaluated upper-cased too

    struct Refused {
        const char* text;
        Sandbox sb;
    };
    // The rows cover several grounds for refusal. The name may be missing from the list, also when
    // written with M-> or changed with +=. It may match x* and yet be undeclared, as
    // xNeverDeclared is. Texts that name record fields are refused even under *.
    for (const Refused& r : std::vector<Refused>{{"xLng := 'IT'", {}},
                                                 {"c_DatP := '/tmp/'", settings},
                                                 {"c_DatP := '/tmp/'", start},
                                                 {"M->c_DatP := '/tmp/'", settings},
                                                 {"xNeverDeclared := 1", settings},
                                                 {"NAME := 'Huber'", {{"*"}}},
                                                 {"XZ->A := 'x'", {{"*"}}},
                                                 {"FIELD->NAME := 'x'", {{"*"}}},
                                                 {"c_DatP += 'x'", settings},
                                                 {"c_DatP := SideEffect()", settings}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(errorCode(r.text, r.sb), EG_REFUSED);
    }
    // The counter runs from process start, so comparing with zero holds only while no earlier test
    // lets SideEffect run.
    EXPECT_EQ(gSideEffects, 0);  // refused before the value was computed
    Value v;
    ASSERT_TRUE(getPublic("xLng", v));
    EXPECT_EQ(v.str(), "FR");
    ASSERT_TRUE(getPublic("c_DatP", v));
    EXPECT_EQ(v.str(), "/data/");
    EXPECT_FALSE(variableExists("xNeverDeclared"));  // an assignment never creates a variable
    EXPECT_EQ(rec.field("", "NAME").str(), test::pad("Meier", 20));
    EXPECT_EQ(rec.field("XZ", "A").str(), "ABCDEFGH");
    // Publics stay until they are released, unlike privates, which end with their PrivateScope.
    // Left behind, they would be visible to later tests.
    releasePublic("xLng");
    releasePublic("c_DatP");
}

TEST_F(Sandboxed, DefinitionEntriesAssignTheImportsPrivates) {
    PrivateScope scope;
    scope.declare("ix_Separator", ";");
    scope.declare("ixNAME");
    const Sandbox import{{"ix*"}};
    evalText("ix_Separator := ','", import);
    // The right side is a text literal, so its content is stored and not evaluated; FELD need not
    // exist here.
    evalText("ixNAME := \"alltrim(FELD(2))\"", import);
    EXPECT_EQ(findPrivate("ix_Separator")->str(), ",");
    EXPECT_EQ(findPrivate("ixNAME")->str(), "alltrim(FELD(2))");
    EXPECT_EQ(errorCode("ix_Undeclared := 1", import), EG_REFUSED);
}

TEST_F(Sandboxed, BoundProgramVariablesKeepTheirType) {
    std::string lang = "DE";
    bool flag = false;
    // The name is bound to the address of the C++ variable, and assignments in expressions write
    // through it. The variables must therefore outlive the binding, which is why both names are
    // released before lang and flag go out of scope.
    bindPublic("xLngBound", &lang);
    bindPublic("xFlagBound", &flag);
    const Sandbox sb{{"x*"}};
    EXPECT_EQ(evalText("xLngBound := 'EN'", sb).str(), "EN");
    EXPECT_EQ(lang, "EN");
    EXPECT_EQ(evalText("xLngBound + '!'").str(), "EN!");
    // A number cannot go into a bound std::string: the assignment fails with EG_ARG although the
    // sandbox permits the name, and lang keeps "EN".
    EXPECT_EQ(errorCode("xLngBound := 5", sb), EG_ARG);
    EXPECT_EQ(lang, "EN");
    evalText("xFlagBound := !xFlagBound", sb);
    EXPECT_TRUE(flag);
    releasePublic("xLngBound");
    releasePublic("xFlagBound");
}

TEST_F(Sandboxed, MacroTextRunsInTheSameSandbox) {
    PrivateScope scope;
    scope.declare("n", 1);
    scope.declare("cCmd", "n := 99");
    // The assignment is hidden in the content of cCmd, yet it is judged by the sandbox of the
    // outer text. The default one refuses it and n stays 1; naming n permits it. Even * opens only
    // names, so an unknown function inside a macro still gives EG_NOFUNC.
    EXPECT_EQ(errorCode("&cCmd"), EG_REFUSED);
    EXPECT_EQ(findPrivate("n")->num(), 1);
    EXPECT_EQ(evalText("&cCmd", {{"n"}}).num(), 99);
    findPrivate("cCmd")->strRef() = "FERASE('x')";
    EXPECT_EQ(errorCode("&cCmd", {{"*"}}), EG_NOFUNC);
}

TEST_F(Sandboxed, PathologicalTextsAreErrorsNotCrashes) {
    onSmallStack([] {
        EXPECT_EQ(errorCode(std::string(100000, '(') + "1" + std::string(100000, ')')), EG_SYNTAX);
        EXPECT_EQ(errorCode(std::string(100000, '-') + "1"), EG_SYNTAX);
        EXPECT_EQ(errorCode(std::string(100000, '!') + ".T."), EG_SYNTAX);
        EXPECT_EQ(errorCode(std::string(50000, '{') + std::string(50000, '}')), EG_SYNTAX);
        std::string calls;
        for (int i = 0; i < 5000; ++i) calls += "upper(";
        EXPECT_EQ(errorCode(calls + "'a'" + std::string(5000, ')')), EG_SYNTAX);
        std::string assigns;
        // An assignment nests too, because its right side holds the next assignment.
        for (int i = 0; i < 5000; ++i) assigns += "a := ";
        EXPECT_EQ(errorCode(assigns + "1"), EG_SYNTAX);
        // Nesting within the limit still works.
        EXPECT_EQ(evalText(std::string(90, '(') + "1" + std::string(90, ')')).num(), 1);
    });
}

TEST_F(Sandboxed, LongFlatExpressionsEvaluate) {
    onSmallStack([] {
        // Length must not count as nesting: 50000 operators stand at one level here, and neither
        // the depth limit nor the small stack may be used up by them.
        std::string sum = "0", conj = ".T.";
        for (int i = 0; i < 50000; ++i) {
            sum += "+1";
            conj += ".and..T.";
        }
        EXPECT_EQ(evalText(sum).num(), 50000);
        EXPECT_TRUE(evalText(conj).logical());
    });
}

TEST_F(Sandboxed, RunawayRecursionIsRefused) {
    onSmallStack([] {
        // Declared inside the thread function because privates are visible only to the thread that
        // declared them.
        PrivateScope scope;
        // The macro a expands to itself, while b1 and b2 expand to each other, so the limit must
        // also catch a cycle that runs through more than one variable.
        scope.declare("a", "&a");
        scope.declare("b1", "&b2");
        scope.declare("b2", "1 + &b1");
        scope.declare("blk");
        EXPECT_EQ(errorCode("&a"), EG_REFUSED);
        EXPECT_EQ(errorCode("&b1"), EG_REFUSED);
        // Storing the block does not run it. The recursion starts only when CallBlock(blk) calls
        // it, and the block then looks up blk again.
        evalText("blk := {|| CallBlock(blk)}", {{"blk"}});
        EXPECT_EQ(errorCode("CallBlock(blk)"), EG_REFUSED);
        // cSelf is not declared yet, so the innermost evaluation fails with EG_NOVAR, and that
        // code passes unchanged through the nested EvalAgain calls. Once cSelf holds a call on
        // itself, the same function recurses until it is refused.
        EXPECT_EQ(errorCode("EvalAgain(\"EvalAgain('EvalAgain(cSelf)')\")"), EG_NOVAR);
        scope.declare("cSelf", "EvalAgain(cSelf)");
        EXPECT_EQ(errorCode("EvalAgain(cSelf)"), EG_REFUSED);
        // The limits count only what is running: afterwards deep but finite work succeeds.
        EXPECT_EQ(evalText("Countdown(150)").num(), 150);
        EXPECT_EQ(errorCode("Countdown(100000)"), EG_REFUSED);
        EXPECT_EQ(evalText("1 + 1").num(), 2);
    });
}

TEST_F(Sandboxed, OneCompiledExpressionOnManyThreads) {
    // The tree is compiled once and shared by the threads, while the record and cPart differ in
    // each. Thread 2 must get "   2" + "N2" + "2", that is "   2N22"; any state shared through the
    // tree or its macro would mix the digits.
    ExprPtr key = compile("str(B,4,0) + upper(NAME) + &cPart");
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed, and the vector is read after
    // the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            test::FakeRecord r;
            r.areas.push_back({"UD", {{"B", Value::number(t, 4, 0)}, {"NAME", Value("n" + std::to_string(t))}}});
            setFieldProvider(&r);
            PrivateScope scope;
            scope.declare("cPart", "'" + std::to_string(t) + "'");
            const std::string want = "   " + std::to_string(t) + "N" + std::to_string(t) + std::to_string(t);
            for (int i = 0; i < 2000; ++i)
                if (eval(key).str() != want) ++wrong[size_t(t)];
            // The provider is held as a pointer to the local record, so it is cleared before r is
            // destroyed.
            setFieldProvider(nullptr);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}


// A closed sandbox: only its own functions and the listed ones, names only
// from the field provider, no macros.
Value ownSeven(std::vector<Value>&) { return Value(7); }
Value sideEffect(std::vector<Value>&) {
    ++gSideEffects;
    return Value(1);
}
const FunctionInfo kOwnSeven{"Seven", ownSeven};

TEST(ClosedSandbox, CallsOnlyItsOwnAndListedFunctionsAndReadsNoVariables) {
    registerFunction("SIDEEFFECT_CLOSED", sideEffect);
    Sandbox sb;
    sb.callable = std::vector<std::string>{"Upper"};
    // The sandbox stores a pointer, so the FunctionInfo must outlive it. Seven is never registered
    // and is reachable only through this list.
    sb.functions.push_back(&kOwnSeven);
    sb.fieldsOnly = true;
    sb.macros = false;
    EXPECT_EQ(evalText("seven() + 1", sb).num(), 8);
    EXPECT_EQ(evalText("Upper(\"a\")", sb).str(), "A");
    PrivateScope scope;
    scope.declare("cName", Value("Upper(\"x\")"));
    // A snapshot is compared instead of zero because other tests share the counter.
    int before = gSideEffects;
    // The first two functions are registered but not listed in callable; the rest try a macro, two
    // variable reads and an assignment. Only the presence of an error is checked, not its code.
    for (const char* text : {"SIDEEFFECT_CLOSED()", "Lower(\"A\")", "&cName", "cName", "M->cName", "cName := 1"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(errorCode(text, sb), EG_NONE);
    }
    EXPECT_EQ(gSideEffects, before);
    // The same texts outside the closed sandbox behave as before.
    EXPECT_EQ(evalText("cName").str(), "Upper(\"x\")");
    EXPECT_EQ(evalText("Lower(\"A\")").str(), "a");
}

}  // namespace
