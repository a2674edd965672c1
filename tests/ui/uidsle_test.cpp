// The user-id field: typed keys become capitals and only id characters get
// into the text.
#include "ui/uidsle.h"

#include "platform/xbase/codepage.h"
#include "support/uitest.h"

namespace pyx {
namespace {

// filterKey() returns the key to use, and 0 for one that is to have no effect. Umlauts become
// their base letter, editing keys pass unchanged, and Esc becomes 0.
TEST(UIdSLEKeys, CapitalsAndIdCharactersOnly) {
    struct Case {
        int key, want;
    };
    // Turns a UTF-8 literal into its one-byte code. Going through unsigned char keeps codes above
    // 127 positive, as key codes are.
    const auto cp = [](const char* utf8) { return int(static_cast<unsigned char>(xb::T(utf8)[0])); };
    const std::vector<Case> cases = {
        {'m', 'M'},  {'M', 'M'}, {'z', 'Z'}, {'7', '7'}, {'_', '_'},
        {cp("ö"), 'O'}, {cp("Ö"), 'O'}, {cp("ä"), 'A'}, {cp("Ä"), 'A'}, {cp("ü"), 'U'}, {cp("Ü"), 'U'},
        {cp("ß"), 'S'}, {cp("é"), 0}, {' ', 0}, {'-', 0}, {'.', 0}, {',', 0}, {'@', 0}, {'{', 0},
        {gui::xbeK_BS, gui::xbeK_BS}, {gui::xbeK_TAB, gui::xbeK_TAB}, {gui::xbeK_ENTER, gui::xbeK_ENTER},
        {gui::xbeK_LEFT, gui::xbeK_LEFT}, {gui::xbeK_DEL, gui::xbeK_DEL}, {gui::xbeK_HOME, gui::xbeK_HOME},
        {gui::xbeK_END, gui::xbeK_END}, {gui::xbeK_F4, gui::xbeK_F4}, {gui::xbeK_ESC, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(UIdSLE::filterKey(c.key), c.want) << "key " << c.key;
}

class UIdSLETest : public test::UiTest {};

TEST_F(UIdSLETest, TypedTextHoldsOnlyTheIdInCapitals) {
    auto dlg = makeDialog({200, 80});
    auto* f = new UIdSLE(dlg->drawingArea(), nullptr, gui::Point{10, 30}, gui::Size{100, 22});
    f->create();
    std::vector<int> seen;
    // The handler is given the key after filtering, so it is also called for refused characters,
    // with 0.
    f->keyboard = [&](const xb::Value& k, const xb::Value&, gui::XbpWindow*) { seen.push_back(int(k.num())); };
    for (unsigned char c : xb::T("mö-ß x_1.")) f->handleEvent(gui::xbeP_Keyboard, xb::Value(int(c)), {});
    EXPECT_EQ(f->editBuffer(), "MOSX_1");
    f->handleEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_BS), {});
    EXPECT_EQ(f->editBuffer(), "MOSX_");
    // Nine typed characters and the backspace make ten calls, although just six characters reached
    // the text.
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen[2], 0);  // the hyphen reached the handler as 0
}

}  // namespace
}  // namespace pyx
