// The checks of the options' entries without a window and without a box:
// the refusal each gives (check, text key, field) and the night-work window
// stored when the entries pass.
#include "admin/optionrules.h"

#include <gtest/gtest.h>

namespace pyx::admin {
namespace {

TEST(OptionEntryRules, TheNightWorkWindow) {
    const auto refused = OptionRefusal{OptionCheck::nightWindow, "OPNACHMI_FT", OptionField::nightStart};
    struct Case {
        bool ticked;
        const char* von;
        const char* bis;
        std::optional<OptionRefusal> expected;
        const char* stored;  // the value kept when it passes
    };
    const Case cases[] = {
        {true, "21:00", "07:00", std::nullopt, "G!9!"},
        {true, "22:01", "22:00", std::nullopt, nullptr},  // over midnight by a minute
        {true, "22:00", "22:00", refused, nullptr},
        {true, "07:00", "21:00", refused, nullptr},       // not over midnight
        {true, "21:00", "", refused, nullptr},            // an end that is no time
        {true, "21:00", "0700", refused, nullptr},
        {false, "07:00", "21:00", std::nullopt, ""},      // off: nothing stored whatever the fields hold
        {false, "", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ticked ? "on " : "off ") + c.von + " - " + c.bis);
        EXPECT_EQ(nightWindowRefusal(c.ticked, c.von, c.bis), c.expected);
        EXPECT_EQ(nightWindowValue(c.ticked, c.von, c.bis).has_value(), !c.expected);
        if (c.stored) EXPECT_EQ(nightWindowValue(c.ticked, c.von, c.bis), std::optional<std::string>(c.stored));
    }
}

TEST(OptionEntryRules, TheDateFormat) {
    const auto refused = OptionRefusal{OptionCheck::dateFormat, "DATNOK", OptionField::dateFormat};
    struct Case {
        const char* format;
        std::optional<OptionRefusal> expected;
    };
    const Case cases[] = {
        {"dd.mm.yy", std::nullopt},  {"yy/mm/dd", std::nullopt}, {"dd. mm. yy", std::nullopt},
        {"dd.mm.yyyy", refused},     {"ddmmyy", refused},        {"dd.mm.yy.", refused},
        {"dd.mm.yy  ", std::nullopt}, {"dd..mm..yy", std::nullopt}, {"dd.mm.yy.  ", refused},
        {"dd.dd.yy", refused},       {"ddd.mm.yy", refused},     {"", refused},
    };
    for (const Case& c : cases) EXPECT_EQ(dateFormatRefusal(c.format), c.expected) << "'" << c.format << "'";
}

}  // namespace
}  // namespace pyx::admin
