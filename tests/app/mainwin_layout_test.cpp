// The main window's body and status bar: what a fresh window shows, the
// controls' places and pictures, the status bar's fields and the layout that
// the resize steps give.
#include "mainwin_env.h"

#include <QWidget>

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

// Compares the main window's controls with fixed places, picture numbers and texts. Apart from the
// test of the defaults, which constructs its own form, the tests get the window from makeForm,
// which also adds the status bar. Positions count from the lower left corner, so the status bar
// sits at y 0 and larger y values lie higher up.
class MainLayout : public MainWindowTest {};

// The clock is set before makeForm because no tick follows: 09:41 has to come from building the
// window itself.
TEST_F(MainLayout, FreshWindowShowsEZB3DisabledTheClockAndNoDuration) {
    clock.at(ymd(2024, 3, 15), 9, 41);
    app::NewForm& f = makeForm();
    EXPECT_FALSE(f.EZB3->isEnabled());
    EXPECT_TRUE(f.EZB1->isEnabled());
    EXPECT_TRUE(f.EZB2->isEnabled());
    EXPECT_EQ(captionOf(f.AktZeit), "09:41");
    EXPECT_EQ(captionOf(f.AktDauer), "");
    EXPECT_EQ(f.AktDauer->cargo.str(), "");
    EXPECT_EQ(f.EZB4, nullptr);
    EXPECT_EQ(f.oTooltip, nullptr);
    EXPECT_EQ(f.AktZeit->parent(), f.EZB5);
}

// The values are read before create(), so they come from the constructor alone. The form is a
// local one and never becomes the application window; create() must leave it hidden until somebody
// calls show().
TEST_F(MainLayout, DefaultsOfAnEmptyInit) {
    app::NewForm f;
    EXPECT_EQ(f.currentPos(), (Point{210, 140}));
    EXPECT_EQ(f.currentSize(), (Size{460, 330}));
    EXPECT_TRUE(f.parent()->isDesktop());
    EXPECT_TRUE(f.taskList);
    const auto font = gui::ppValue(f.presParams(), gui::XBP_PP_COMPOUNDNAME);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->str(), "8.Arial");
    EXPECT_EQ(f.getTitle().substr(0, 7), " P:Y:X ");
    f.create();
    EXPECT_FALSE(f.isVisible());
}

// One expected button. The four numbers are its pictures in the order standard, hilite, pressed,
// inactive; EZB3 alone has an inactive picture of its own (311), the other two reuse their
// standard one. The member text only labels failures.
struct ButtonCase {
    const char* member;
    Point pos;
    Size size;
    int standard, hilite, pressed, inactive;
    const char* tipStart;
};

TEST_F(MainLayout, ClockButtonsPlacesPicturesAndTips) {
    app::NewForm& f = makeForm();
    const ButtonCase cases[] = {
        {"EZB1", {22, 176}, {72, 72}, 301, 302, 303, 301, "Eine T"},
        {"EZB2", {95, 145}, {18, 30}, 308, 309, 310, 308, "Individuellen Text"},
        {"EZB3", {22, 72}, {72, 72}, 312, 313, 314, 311, "Die aktuelle"},
    };
    // Paired with cases by index, so a new button needs an entry in both arrays, in the same
    // place, and a higher loop bound.
    VykPushButton* buttons[] = {f.EZB1, f.EZB2, f.EZB3};
    for (size_t i = 0; i < 3; ++i) {
        const ButtonCase& c = cases[i];
        VykPushButton* b = buttons[i];
        EXPECT_EQ(b->currentPos(), c.pos) << c.member;
        EXPECT_EQ(b->currentSize(), c.size) << c.member;
        EXPECT_EQ(b->nBmpStandard, c.standard) << c.member;
        EXPECT_EQ(b->nBmpHilite, c.hilite) << c.member;
        EXPECT_EQ(b->nBmpPressed, c.pressed) << c.member;
        EXPECT_EQ(b->nBmpInactive, c.inactive) << c.member;
        // Searching backwards from position 0 can match at the very start only, so this tests a
        // prefix and leaves the rest of the tip open.
        EXPECT_EQ(b->toolTipText.rfind(c.tipStart, 0), 0u) << c.member;
        EXPECT_EQ(b->fontCompoundName(), "8.Arial") << c.member;
    }
    EXPECT_EQ(f.EZB5->currentPos(), (Point{22, 145}));
    EXPECT_EQ(f.AktZeit->currentPos(), (Point{3, 3}));
    EXPECT_EQ(f.AktDauer->currentPos(), (Point{22, 41}));
}

TEST_F(MainLayout, TabVisitsTheClockButtonsInOrder) {
    app::NewForm& f = makeForm();
    std::vector<QWidget*> tabbed;
    QWidget* w = f.EZB1->widget();
    // The focus chain is a ring that also holds widgets Tab does not stop at; those are skipped,
    // and the limit of 50 steps ends the walk if three stops are not found.
    for (int i = 0; i < 50 && tabbed.size() < 3; ++i, w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) tabbed.push_back(w);
    ASSERT_EQ(tabbed.size(), 3u);
    EXPECT_EQ(tabbed[0], f.EZB1->widget());
    EXPECT_EQ(tabbed[1], f.EZB2->widget());
    EXPECT_EQ(tabbed[2], f.EZB3->widget());
}

// The expected widths come from the drawing area, as the frame takes part of the 540 x 360. For a
// drawing area 540 wide the workstation field would run from x 420 to the right edge. Fields 20
// high at y 1 leave one pixel free above and below in the bar of 22.
TEST_F(MainLayout, StatusBarAlongTheBottomWithTheWorkstationFieldRight) {
    app::NewForm& f = makeForm({540, 360});
    const Size da = f.drawingArea()->currentSize();
    const app::Statusleiste& s = *f.oStatusLeiste;
    EXPECT_EQ(s.nLeistenhoehe, 22);
    EXPECT_EQ(s.nAPb, 120);
    EXPECT_EQ(s.nAUb, da.w - 120);
    EXPECT_EQ(s.Leiste->currentPos(), (Point{0, 0}));
    EXPECT_EQ(s.Leiste->currentSize(), (Size{da.w, 22}));
    EXPECT_EQ(s.AktUserStatus->currentPos(), (Point{8, 1}));
    EXPECT_EQ(s.AktUserStatus->currentSize(), (Size{da.w - 120, 20}));
    EXPECT_EQ(s.ArbPlatz->currentPos(), (Point{da.w - 120, 1}));
    EXPECT_EQ(s.ArbPlatz->currentSize(), (Size{120, 20}));
    EXPECT_EQ(s.ArbPlatz->parent(), s.Leiste);
}

// The logo ends at the right edge. The panel starts just above the status bar and stops 56 below
// the top: a drawing area 360 high would give it 360 - 56 - 23 = 281.
TEST_F(MainLayout, LogoAndPanelAtCreation) {
    app::NewForm& f = makeForm({540, 360});
    const Size da = f.drawingArea()->currentSize();
    EXPECT_EQ(f.Logo->currentPos(), (Point{da.w - 258, 40}));
    EXPECT_EQ(f.Logo->currentSize(), (Size{258, 100}));
    EXPECT_EQ(f.BuBtn_Ra->currentPos(), (Point{0, 23}));
    EXPECT_EQ(f.BuBtn_Ra->currentSize(), (Size{116, da.h - 56 - 23}));
}

}  // namespace
}  // namespace pyx::test
