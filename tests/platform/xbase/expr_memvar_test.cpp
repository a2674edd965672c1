// Program-wide variables by name and their saving and restoring by pattern.
#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"

using namespace pyx::xb;

namespace {

// * stands for a run of characters, the empty run included, and ? for exactly one. The pattern has
// to cover the whole name, so xLng does not match xLngX, and uZ_ is a family apart from u_.
TEST(MemvarNames, PatternsMatchWithoutCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // In abcabd against *abd the first ab is followed by c, not d, so the matcher has to go back
    // and let the star take more.
    for (const Case& c : std::vector<Case>{{"u_WinPos", "u_*", true},
                                           {"U_WINPOS", "u_*", true},
                                           {"uZ_WFlPruefMin", "u_*", false},
                                           {"uZ_WFlPruefMin", "uZ_*", true},
                                           {"u_", "u_*", true},
                                           {"u", "u_*", false},
                                           {"xLng", "xLng", true},
                                           {"xLngX", "xLng", false},
                                           {"xz_BzSyntax", "x*", true},
                                           {"ix_Dateiname", "ix*", true},
                                           {"ixNAME", "ix*", true},
                                           {"c_DatP", "x*", false},
                                           {"anything", "*", true},
                                           {"f_warn", "f_*", true},
                                           {"Ti_EZPV", "ti_*", true},
                                           {"ab", "a?", true},
                                           {"abc", "a?", false},
                                           {"abcabd", "*abd", true},
                                           {"", "*", true},
                                           {"", "a*", false}}) {
        EXPECT_EQ(nameMatches(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    }
}

TEST(MemvarPublics, DeclaredOnceReadAndSetByAnyCase) {
    // The reference is the variable itself: the 1024 set by name below shows up in v.
    Value& v = declarePublic("BUFsize", 512);
    EXPECT_TRUE(isPublic("BUFSIZE"));
    Value out;
    ASSERT_TRUE(getPublic("bufsize", out));
    EXPECT_EQ(out.num(), 512);
    EXPECT_TRUE(setPublic("BufSize", Value(1024)));
    EXPECT_EQ(v.num(), 1024);
    // setPublic answers an unknown name with false and creates nothing, unlike putPublic.
    EXPECT_FALSE(setPublic("NoSuchPublic", Value(1)));
    EXPECT_FALSE(getPublic("NoSuchPublic", out));
    releasePublic("BUFSIZE");
    EXPECT_FALSE(isPublic("BUFsize"));
}

TEST(MemvarPublics, BoundCppVariablesFollowTheirOwner) {
    int n = 3;
    double d = 1.5;
    Date dt = makeDate(2024, 1, 2);
    Value any;
    // Binding keeps the address of the C++ variable, so name and variable share one value: the 4
    // assigned to n is read back by name, and the 7 set by name lands in n.
    bindPublic("mvInt", &n);
    bindPublic("mvDbl", &d);
    bindPublic("mvDate", &dt);
    bindPublic("mvAny", &any);
    n = 4;
    Value out;
    getPublic("MVINT", out);
    EXPECT_EQ(out.num(), 4);
    EXPECT_TRUE(setPublic("mvInt", Value(7.0)));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(setPublic("mvDbl", Value(2.25)));
    EXPECT_EQ(d, 2.25);
    EXPECT_TRUE(setPublic("mvAny", Value::array({Value(1)})));
    EXPECT_TRUE(any.isArray());
    for (const char* name : {"mvInt", "mvDbl", "mvDate"}) {
        SCOPED_TRACE(name);
        try {
            // A value of the wrong type throws, whereas an unknown name only gives false;
            // ADD_FAILURE is reached only when nothing was thrown.
            setPublic(name, Value("text"));
            ADD_FAILURE() << "no error";
        } catch (const XbError& e) {
            EXPECT_EQ(e.genCode, EG_ARG);
        }
    }
    EXPECT_EQ(dt, makeDate(2024, 1, 2));
    // The bound variables are locals, so their names have to go before the addresses become stale.
    for (const char* name : {"mvInt", "mvDbl", "mvDate", "mvAny"}) releasePublic(name);
}

TEST(MemvarPublics, SavedAndRestoredByPattern) {
    declarePublic("u_Pos", Value::array({Value(10), Value(20)}));
    declarePublic("u_Name", "Meier");
    declarePublic("uZ_WFlPruefMin", 5);
    declarePublic("c_UsrP", "/home/");

    NamedValues saved = publicsMatching("u_*");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].first, "u_Name");  // in name order, names as declared
    EXPECT_EQ(saved[1].first, "u_Pos");
    EXPECT_EQ(publicsMatching("uZ_*").size(), 1u);

    // After the snapshot u_Name changes but stays a text and can be restored; u_Pos turns from
    // array to text, which blocks its restoring.
    setPublic("u_Name", Value("changed"));
    setPublic("u_Pos", Value("wrong type"));
    // A file may name anything: only existing variables of the family and of the same type are set.
    NamedValues file = saved;
    file.emplace_back("c_UsrP", Value("/evil/"));
    file.emplace_back("uZ_WFlPruefMin", Value(99));
    file.emplace_back("u_NotDeclared", Value(1));
    // A number for a text variable is skipped, so the Meier from the earlier entry stays.
    file.emplace_back("u_Name", Value(42));
    EXPECT_EQ(restorePublics(file, "u_*"), 1);  // u_Name; u_Pos now holds a text, the file an array
    Value v;
    getPublic("u_Name", v);
    EXPECT_EQ(v.str(), "Meier");
    getPublic("c_UsrP", v);
    EXPECT_EQ(v.str(), "/home/");
    getPublic("uZ_WFlPruefMin", v);
    EXPECT_EQ(v.num(), 5);
    EXPECT_FALSE(isPublic("u_NotDeclared"));

    // Makes u_Pos an array again. The restore compares the kind of value and not the length, so
    // now both variables are set.
    setPublic("u_Pos", Value::array({}));
    EXPECT_EQ(restorePublics(saved, "u_*"), 2);
    getPublic("u_Pos", v);
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.arr()->size(), 2u);
    for (const char* name : {"u_Pos", "u_Name", "uZ_WFlPruefMin", "c_UsrP"}) releasePublic(name);
}

TEST(MemvarPrivates, ScopeHidesAndRestores) {
    declarePublic("DATENSATZ", "public");
    {
        PrivateScope outer;
        Value& d = outer.declare("DATENSATZ", "");
        EXPECT_EQ(findPrivate("datensatz"), &d);
        Value out;
        getVariable("DATENSATZ", out);
        EXPECT_EQ(out.str(), "");
        {
            PrivateScope inner;
            inner.declare("DATENSATZ", "inner");
            inner.declare("DATENSATZ", "again");  // same scope: only the value changes
            getVariable("DATENSATZ", out);
            EXPECT_EQ(out.str(), "again");
            // Writes to the innermost private; the one in outer and the public keep their values,
            // as the checks after the two scopes show.
            EXPECT_TRUE(setVariable("DATENSATZ", Value("set")));
            EXPECT_EQ(findPrivate("DATENSATZ")->str(), "set");
        }
        EXPECT_EQ(findPrivate("DATENSATZ"), &d);
        EXPECT_EQ(d.str(), "");
    }
    EXPECT_EQ(findPrivate("DATENSATZ"), nullptr);
    Value out;
    getVariable("DATENSATZ", out);
    EXPECT_EQ(out.str(), "public");
    releasePublic("DATENSATZ");
    EXPECT_FALSE(variableExists("DATENSATZ"));
    // With neither a private nor a public of that name there is nothing to set, and the answer is
    // false.
    EXPECT_FALSE(setVariable("DATENSATZ", Value(1)));
}

TEST(MemvarPrivates, ManyPrivatesKeepTheirPlaces) {
    PrivateScope scope;
    std::vector<Value*> slots;
    // The addresses handed out must stay valid while more privates are added; storage that moves
    // its elements as it grows would break the pointers collected here.
    for (int i = 0; i < 2000; ++i) slots.push_back(&scope.declare("P" + std::to_string(i), i));
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(findPrivate("p" + std::to_string(i)), slots[size_t(i)]);
        ASSERT_EQ(slots[size_t(i)]->num(), i);
    }
}

TEST(MemvarPrivates, DeclaringInAnOuterScopeWhileAnInnerIsOpenIsAMistake) {
    PrivateScope outer;
    PrivateScope inner;
    // A private can be declared only in the scope opened last. That is inner here, so outer
    // refuses with std::logic_error, not with an XbError.
    EXPECT_THROW(outer.declare("X1", 1), std::logic_error);
}

// Windows keep their settings in publics: a private of the same name that
// happens to be visible must not be read or written in its place.
TEST(MemvarByName, PublicValueSkipsAPrivateVariableValueSeesIt) {
    declarePublic("u_KeptPos", Value::array({Value(10), Value(20)}));
    {
        PrivateScope scope;
        scope.declare("U_KEPTPOS", Value("private"));
        // The public is an array and the private a text, so the kind of value already tells which
        // one was read.
        EXPECT_TRUE(publicValue("u_keptpos").isArray());
        EXPECT_EQ(variableValue("u_keptpos").str(), "private");
        // Writes past the visible private to the public, which shows once the scope has closed.
        putPublic("u_KeptPos", Value(7));
        EXPECT_EQ(variableValue("u_KeptPos").str(), "private");
    }
    EXPECT_EQ(publicValue("u_KeptPos").num(), 7);
    EXPECT_EQ(variableValue("u_KeptPos").num(), 7);
    releasePublic("u_KeptPos");
    // A released name reads as nil through both functions, not as an error.
    EXPECT_TRUE(publicValue("u_KeptPos").isNil());
    EXPECT_TRUE(variableValue("u_KeptPos").isNil());
}

TEST(MemvarByName, PutPublicDeclaresAMissingOneAndKeepsABindingsType) {
    // Were the name already declared, putPublic would merely set it and the declaring would go
    // untested.
    ASSERT_FALSE(isPublic("u_NewSetting"));
    putPublic("u_NewSetting", Value(true));
    EXPECT_TRUE(isPublic("u_NewSetting"));
    EXPECT_TRUE(publicValue("U_NEWSETTING").logical());
    releasePublic("u_NewSetting");

    int owner = 3;
    bindPublic("u_BoundCount", &owner);
    putPublic("u_BoundCount", Value(5));
    EXPECT_EQ(owner, 5);
    // The refused text throws and leaves owner at 5.
    EXPECT_THROW(putPublic("u_BoundCount", Value("five")), XbError);
    EXPECT_EQ(owner, 5);
    releasePublic("u_BoundCount");
}

}  // namespace
