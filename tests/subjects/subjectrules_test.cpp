// The checks of one subject save without a window and without a box: the
// refusal each gives (check, text key, field) on the values typed, on a real
// subject table where the name is looked up.
#include "subjects/subjectrules.h"

#include "platform/dbe/dbe.h"
#include "records/pack.h"
#include "support/fixture_tables.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::subjects {
namespace {

std::optional<SubjectRefusal> refusal(SubjectCheck c, const char* key) {
    return SubjectRefusal{c, key, SubjectField::name};
}

class SubjectRules : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::useFreshDataDir("pyxsubjrules");
        ASSERT_FALSE(dir.empty());
        test::prepareTables();
        ASSERT_GT(BZ_USE(true, {.cBase = "2024"}), 0);
        area = dbe::SELECT("BZ");
    }
    void TearDown() override { test::releaseFixture(dir); }
    int64_t subject(double nr, const std::string& name) {
        return test::appendCommitted("BZ", {{"NR", xb::Value(nr)}, {"BEZ", xb::Value(name)},
                                            {"BZI", xb::Value(CODBEZNR(nr))}});
    }
    std::string dir;
    int area = 0;
};

TEST_F(SubjectRules, TheNameTyped) {
    const int64_t assembly = subject(1, "ASSEMBLY");
    const int64_t line = subject(2, "Assembly Line");
    const int64_t gone = subject(3, "RETIRED");
    dbe::DBSELECTAREA(area);
    dbe::DBGOTO(gone);
    ASSERT_TRUE(REC_LOCK(1));
    dbe::DBDELETE();
    DBCU();
    const auto missing = refusal(SubjectCheck::nameMissing, "FLD1CHKDT_I");
    const auto taken = refusal(SubjectCheck::nameTaken, "BZSDDOPPDT_I");
    struct Case {
        const char* typed;
        int64_t self;  // the record being saved (0: a subject of its own)
        std::optional<SubjectRefusal> expected;
    };
    const Case cases[] = {
        {"", 0, missing},
        {"   ", assembly, missing},
        {"ASSEMBLY", 0, taken},
        {" assembly ", line, taken},     // trimmed, case ignored
        {"assembly", assembly, std::nullopt},  // its own name
        {"ASSEMBLY LINE", assembly, taken},
        {"assembly line", line, std::nullopt},
        {"ASSEMB", 0, std::nullopt},     // a prefix is another name
        {"ASSEMBLY LINES", 0, std::nullopt},
        {"RETIRED", 0, std::nullopt},    // a deleted subject holds no name
        {"NEW", 0, std::nullopt},
    };
    dbe::WorkArea& bz = dbe::workspace().area(area);
    dbe::DBSELECTAREA(1);
    for (const Case& c : cases) {
        bz.ordSetFocus(1);
        bz.goTo(line);
        EXPECT_EQ(subjectNameRefusal(area, c.typed, c.self), c.expected) << "'" << c.typed << "' " << c.self;
        EXPECT_EQ(bz.ordSetFocus(1), 1) << "the order is put back";
        EXPECT_EQ(bz.recNo(), line) << "the record is put back";
        EXPECT_EQ(dbe::SELECT(), 1) << "the selected area is kept";
    }
}

TEST(SubjectRulesNumber, TheNumberTheCounterGave) {
    const auto none = refusal(SubjectCheck::noNumber, "BZKEINENR_I");
    struct Case {
        const char* what;
        xb::Value nr;
        std::optional<SubjectRefusal> expected;
    };
    const Case cases[] = {
        {"1", xb::Value(1), std::nullopt},
        {"12345678", xb::Value(12345678), std::nullopt},
        {"0.5", xb::Value(0.5), std::nullopt},
        {"0", xb::Value(0), none},
        {"-1", xb::Value(-1), none},
        {"nil", xb::Value(), none},
        {"a text", xb::Value("7"), none},
    };
    for (const Case& c : cases) EXPECT_EQ(subjectNumberRefusal(c.nr), c.expected) << c.what;
}

}  // namespace
}  // namespace pyx::subjects
