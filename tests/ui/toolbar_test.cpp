// The gradient toolbar on real windows: layout of buttons and separators in
// the three looks, the gradient's pixel rows in a grabbed strip, the four
// images of a button under the mouse, Activate, lookups, SetCaption and
// rebuild.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/gui/style.h"
#include "support/uitest.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

using gui::Point;
using gui::Size;

// Every image id draws a 24 x 24 square in a colour of its own, with a
// magenta (transparent) pixel in its upper-left corner.
QColor colourOfId(int id) { return QColor((id * 37) % 200 + 20, (id * 71) % 200 + 20, (id * 13) % 200 + 20); }
// The colour parts lie between 20 and 219, so no id can produce the magenta of the transparent
// pixel. Ids less than 200 apart differ in colour; id 100 gives 120, 120, 120 and id 101 gives
// 157, 191, 133. An id outside 1 to 899 gives a null pixmap, which stands for an image the program
// lacks.
QPixmap testImage(int id) {
    if (id <= 0 || id >= 900) return {};  // 900 and up: no such image
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(colourOfId(id));
    img.setPixelColor(0, 0, QColor(255, 0, 255));
    return QPixmap::fromImage(img);
}

// The protected layout members, for the checks.
class Bar : public VYKsymbolleiste {
public:
    using VYKsymbolleiste::VYKsymbolleiste;
    using VYKsymbolleiste::aNextPos;
    using VYKsymbolleiste::Linie;
    using VYKsymbolleiste::mitLinie;
    using VYKsymbolleiste::nBtnHoehe;
    using VYKsymbolleiste::nStyle;
};

// One run of a button's action with the arguments it received. The window pointer is kept for
// comparison and does not own anything.
struct Call {
    xb::Value pos;
    xb::Value mp2;
    gui::XbpWindow* obj = nullptr;
};

// Fixture for the gradient toolbar. make() builds a fresh dialog and bar, the element helpers give
// each button four neighbouring image ids and an action that logs into calls, and the colour of
// the image on show tells a test which state a button is in. The image resolver has to be in place
// before a bar is made, and the bar goes before the dialog.
class GradBarTest : public test::UiTest {
protected:
    void SetUp() override { gui::setBitmapResolver(testImage); }
    void TearDown() override {
        bar.reset();
        dlg.reset();
        // The resolver is set for the whole gui layer, not per window, so it is cleared here;
        // otherwise tests run later in the same program would get these coloured squares.
        gui::setBitmapResolver({});
        test::UiTest::TearDown();
    }
    Bar& make(const ToolbarElements& e, int h = 28, std::optional<int> bh = 24, const ToolbarLook& look = {}) {
        // On a second call in one test the old dialog goes while the old bar still exists, so a
        // bar must survive the loss of its window. WindowDestroyedFirstOrToolbarFirst checks that
        // on its own.
        dlg = makeDialog({400, 120});
        bar = std::make_unique<Bar>(dlg.get(), xb::Value(), e, h, bh, look);
        bar->create();
        // Lets Qt work off what creation has queued before a test measures or grabs anything.
        test::processQtEvents();
        return *bar;
    }
    ToolbarElement button(int id, bool shown = true) {
        // The four ids are the standard, highlighted, pressed and disabled image, and the first is
        // also the id the button is found by. Tests space their ids by 10 so that these groups of
        // four do not overlap.
        return ToolbarElement{{id, id + 1, id + 2, id + 3}, "Tip " + std::to_string(id), recorder(id), shown};
    }
    gui::Callback recorder(int id) {
        // Logs under the id given here, whatever the button is called later. The log lives in the
        // fixture and is not emptied by make().
        return [this, id](const xb::Value& a, const xb::Value& b, gui::XbpWindow* o) { calls[id].push_back({a, b, o}); };
    }
    // The index counts from 0, one less than exist() reports. A separator gives nullptr, an index
    // beyond the row throws.
    ToolbarButton* btn(size_t i) { return dynamic_cast<ToolbarButton*>(bar->Symbol.at(i)); }
    static QColor shownColour(ToolbarButton* b) {
        const gui::XbpBitmap* img = b->shownImage();
        // Samples the middle of the 24 x 24 square, well away from the magenta corner. A missing
        // or empty image gives an invalid colour, which equals none of the test colours.
        return img && !img->isEmpty() ? img->image().pixelColor(12, 12) : QColor();
    }
    std::vector<int> xs() const {
        std::vector<int> v;
        for (auto* s : bar->Symbol) v.push_back(s->currentPos().x);
        return v;
    }

    std::unique_ptr<gui::XbpDialog> dlg;
    std::unique_ptr<Bar> bar;
    std::map<int, std::vector<Call>> calls;
};

TEST_F(GradBarTest, StripLiesAlongTheTopEdgeAsWideAsTheWindow) {
    make({button(100)});
    // Positions count from the lower edge, so a strip of 28 at the top of a window 120 high lies
    // at 92.
    EXPECT_EQ(bar->Leiste->currentPos(), (Point{0, 120 - 28}));
    EXPECT_EQ(bar->Leiste->currentSize(), (Size{400, 28}));
    ASSERT_NE(bar->Linie, nullptr);
    // The line is a child of the strip, one pixel high, at its lower edge.
    EXPECT_EQ(bar->Linie->currentPos(), (Point{0, 0}));
    EXPECT_EQ(bar->Linie->currentSize(), (Size{400, 1}));

    // The window grows: the strip follows, the line too, the buttons stay.
    dlg->setSize({dlg->currentSize().w + 100, dlg->currentSize().h + 50});
    test::processQtEvents();
    // The area is read back rather than computed, because the dialog's size includes more than its
    // drawing area.
    const Size area = dlg->drawingArea()->currentSize();
    // The strip adjusts when size() is called. The buttons are placed relative to the strip, so
    // their positions need no change.
    bar->size();
    EXPECT_EQ(bar->Leiste->currentPos(), (Point{0, area.h - 28}));
    EXPECT_EQ(bar->Leiste->currentSize(), (Size{area.w, 28}));
    EXPECT_EQ(bar->Linie->currentSize().w, area.w);
    EXPECT_EQ(bar->Symbol[0]->currentPos(), (Point{4, 2}));
    EXPECT_TRUE(bar->Leiste->isVisible());
}

// As in the plain toolbar, a separator needs a button made since the last separator, and a hidden
// button does not count. Each look is run over the same row because the separator is 1 wide in the
// plain colour and 2 wide in the others, which shifts all that follows it.
TEST_F(GradBarTest, ButtonsSideBySideSeparatorsOnlyBetweenShownButtons) {
    const ToolbarElement sep = ToolbarElement::separator();
    struct Case {
        const char* name;
        ToolbarLook look;
        int sepWidth;
    };
    const std::vector<Case> cases = {
        {"gradient", ToolbarLook{}, 2},
        {"plain colour", ToolbarLook(gui::PresParams{{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_PALEGRAY)}}), 1},
        {"raised box", ToolbarLook(true), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Leading separator, two buttons, a hidden one, two separators in a
        // row, a button, a separator after only a hidden button, a button,
        // and a trailing separator.
        make({sep, button(100), button(110), button(120, false), sep, sep, button(130), sep, button(140, false), sep,
              button(150), sep},
             28, 24, c.look);
        // Made: b100 b110 | b130 | b150 | (the separator after the hidden
        // button alone makes nothing).
        ASSERT_EQ(bar->Symbol.size(), 7u);
        EXPECT_EQ(btn(0)->record.id, 100);
        EXPECT_EQ(btn(1)->record.id, 110);
        // A control without a button record is a separator; that is how the two kinds are told
        // apart here.
        EXPECT_EQ(VYKsymbolleiste::recordOf(bar->Symbol[2]), nullptr);
        EXPECT_EQ(btn(3)->record.id, 130);
        EXPECT_EQ(VYKsymbolleiste::recordOf(bar->Symbol[4]), nullptr);
        EXPECT_EQ(btn(5)->record.id, 150);
        EXPECT_EQ(VYKsymbolleiste::recordOf(bar->Symbol[6]), nullptr);
        const std::vector<int> x = xs();
        EXPECT_EQ(x[0], 4);
        EXPECT_EQ(x[1], 28);
        EXPECT_EQ(x[2], 52 + 3);
        // The gap is 3 before the separator, its width, and 3 after it: 8 for a width of 2, 7 for
        // a width of 1. With 8 the row stands at 4, 28, 55, 60, 87, 92, 119 and the next free
        // place is 124.
        EXPECT_EQ(x[3], 52 + (c.sepWidth == 1 ? 7 : 8));
        const int afterB130 = x[3] + 24;
        EXPECT_EQ(x[4], afterB130 + 3);
        EXPECT_EQ(x[5], afterB130 + (c.sepWidth == 1 ? 7 : 8));
        EXPECT_EQ(bar->Symbol[2]->currentSize(), (Size{c.sepWidth, 24}));
        // A separator carries 0 as the first entry of its cargo, where a lookup by id finds no
        // button.
        EXPECT_EQ(bar->Symbol[2]->cargo.arr()->at(0).num(), 0);
        EXPECT_EQ(bar->exist(120), 0);  // hidden: no control
        EXPECT_EQ(bar->exist(140), 0);
        EXPECT_EQ(x[6], x[5] + 24 + 3);
        EXPECT_EQ(bar->nNextPosX, x[5] + 24 + (c.sepWidth == 1 ? 7 : 8));
        // The raised box (style 3) is the one look without the line.
        EXPECT_EQ(bar->mitLinie, c.look.style != 3);
        EXPECT_EQ(bar->Linie != nullptr, c.look.style != 3);
    }
}

// Whether anything follows a separator is not checked: it is made at the end of a row too and
// moves the next free place on by 8, from 28 to 36.
TEST_F(GradBarTest, TrailingSeparatorIsDrawnAndEmptyArrayGivesEmptyStrip) {
    make({button(100), ToolbarElement::separator()});
    ASSERT_EQ(bar->Symbol.size(), 2u);
    EXPECT_EQ(bar->Symbol[1]->currentPos().x, 4 + 24 + 3);
    EXPECT_EQ(bar->nNextPosX, 4 + 24 + 8);

    make({});
    EXPECT_TRUE(bar->Symbol.empty());
    EXPECT_EQ(bar->nNextPosX, 4);
    EXPECT_EQ(bar->Leiste->childList().size(), 1u);  // the line only
}

TEST_F(GradBarTest, HeightsAndVerticalPlace) {
    struct Case {
        int strip;
        std::optional<int> button;
        int wantH, wantY;
    };
    // A given button height is kept and centred with whole-number division: (29 - 24) / 2 = 2.
    // Without one, a strip of 28 gives buttons of 22 with 3 above and below.
    for (const Case& c : std::vector<Case>{{28, 24, 24, 2}, {56, 48, 48, 4}, {29, 24, 24, 2}, {28, {}, 22, 3}}) {
        SCOPED_TRACE(c.strip);
        make({button(100)}, c.strip, c.button);
        EXPECT_EQ(bar->nBtnHoehe, c.wantH);
        EXPECT_EQ(bar->Symbol[0]->currentPos(), (Point{4, c.wantY}));
        EXPECT_EQ(bar->Symbol[0]->currentSize(), (Size{c.wantH, c.wantH}));
    }
}

// The fifth entry is a width only if it is the last one; with six entries the button keeps the
// normal 24. Hence the row: 28 + 80 = 108, then 108 + 24 = 132.
TEST_F(GradBarTest, WidthFromAFifthImageEntryOnly) {
    make({ToolbarElement{{100, 101, 102, 103}, "", {}, true}, ToolbarElement{{110, 111, 112, 113, 80}, "", {}, true},
          ToolbarElement{{120, 121, 122, 123, 80, 5}, "", {}, true}, ToolbarElement{{130}, "", {}, true}});
    ASSERT_EQ(bar->Symbol.size(), 4u);
    EXPECT_EQ(bar->Symbol[0]->currentSize().w, 24);
    EXPECT_EQ(bar->Symbol[1]->currentSize().w, 80);
    EXPECT_EQ(bar->Symbol[2]->currentSize().w, 24);
    EXPECT_EQ(xs(), (std::vector<int>{4, 28, 108, 132}));
    // A single id: one image in every state, the id that number.
    ToolbarButtonRecord& r = btn(3)->record;
    EXPECT_EQ(r.id, 130);
    // The four states compare equal because they share one image; contrast the separate copy that
    // SetCaption makes.
    EXPECT_EQ(r.standard, r.highlighted);
    EXPECT_EQ(r.standard, r.pressed);
    EXPECT_EQ(r.standard, r.disabled);
    EXPECT_EQ(btn(1)->toolTipText, "");
}

// An explicit false and an empty list both fall back to the gradient. A list with entries selects
// the plain colour and true selects the raised box.
TEST_F(GradBarTest, LookFromArgumentSix) {
    struct Case {
        const char* name;
        ToolbarLook look;
        int style;
        int stripType;
    };
    const std::vector<Case> cases = {
        {"nothing", ToolbarLook{}, 1, gui::XBPSTATIC_TYPE_BITMAP},
        {"false", ToolbarLook(false), 1, gui::XBPSTATIC_TYPE_BITMAP},
        {"empty list", ToolbarLook(gui::PresParams{}), 1, gui::XBPSTATIC_TYPE_BITMAP},
        {"list", ToolbarLook(gui::PresParams{{gui::XBP_PP_BGCLR, xb::Value(0)}}), 2, gui::XBPSTATIC_TYPE_TEXT},
        {"true", ToolbarLook(true), 3, gui::XBPSTATIC_TYPE_RAISEDBOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({button(100), ToolbarElement::separator(), button(110)}, 28, 24, c.look);
        EXPECT_EQ(bar->nStyle, c.style);
        EXPECT_EQ(bar->Leiste->type, c.stripType);
        // The gradient's end colours are set in style 1 alone, so code using them must check for a
        // value first.
        EXPECT_EQ(bar->aBottomRGB.has_value(), c.style == 1);
        if (c.style == 1) {
            EXPECT_EQ(*bar->aBottomRGB, (RgbColor{216, 228, 248}));
            EXPECT_EQ(*bar->aTopRGB, (RgbColor{255, 255, 255}));
        }
        EXPECT_EQ(bar->Symbol[1]->type,
                  c.style == 2 ? gui::XBPSTATIC_TYPE_FGNDRECT : gui::XBPSTATIC_TYPE_RECESSEDBOX);
    }
}

// With background 0 the separator takes the system separator colour, with background 15 it takes
// colour 0. The background entry is found by its key: in the second list it comes after the
// foreground.
TEST_F(GradBarTest, SeparatorColourFollowsTheBackgroundOfStyleTwo) {
    make({button(100), ToolbarElement::separator(), button(110)}, 28, 24,
         ToolbarLook(gui::PresParams{{gui::XBP_PP_BGCLR, xb::Value(0)}}));
    EXPECT_EQ(bar->nTrennerFarbe, gui::XBPSYSCLR_SEPARATOR);
    EXPECT_EQ(gui::ppValue(bar->Symbol[1]->presParams(), gui::XBP_PP_BGCLR)->num(), gui::XBPSYSCLR_SEPARATOR);
    make({button(100), ToolbarElement::separator(), button(110)}, 56, 48,
         ToolbarLook(gui::PresParams{{gui::XBP_PP_FGCLR, xb::Value(1)}, {gui::XBP_PP_BGCLR, xb::Value(15)}}));
    EXPECT_EQ(bar->nTrennerFarbe, 0);
}

TEST_F(GradBarTest, GradientRowsAndTransparentImagesInTheGrabbedStrip) {
    make({ToolbarElement{{100}, "", {}, true}});
    QImage img = bar->Leiste->widget()->grab().toImage();
    ASSERT_EQ(img.height(), 28);
    auto row = [&](int y, int x = 200) {  // y counted from the bottom
        // Qt counts pixel rows from the top and the toolbar from the bottom, so row y lies at 27 -
        // y in the image.
        QColor c = img.pixelColor(x, 27 - y);
        return RgbColor{c.red(), c.green(), c.blue()};
    };
    // The expected values fit bottom + (top - bottom) * (y + 1) / 28 with the fraction cut off.
    // Red in row 13 is 216 + 39 * 14 / 28 = 235.5, so 235; in row 1 it is 216 + 39 * 2 / 28 =
    // 218.8, so 218. The top row reaches the full end colour.
    EXPECT_EQ(row(1), (RgbColor{218, 229, 248}));
    EXPECT_EQ(row(13), (RgbColor{235, 241, 251}));
    EXPECT_EQ(row(26), (RgbColor{253, 254, 254}));
    EXPECT_EQ(row(27), (RgbColor{255, 255, 255}));
    // The last column is checked as well, to show that the gradient fills the strip to its right
    // edge.
    EXPECT_EQ(row(27, 399), (RgbColor{255, 255, 255}));
    // Row 0 is the bottom line, in the line colour.
    const QColor line = *gui::colorOf(gui::XBPSYSCLR_3DSHADOW);
    EXPECT_EQ(img.pixelColor(200, 27), line);
    // The button at {4, 2}: its colour, and the gradient through its magenta pixel.
    EXPECT_EQ(img.pixelColor(4 + 12, 27 - 2 - 12), colourOfId(100));
    // The magenta pixel must let the strip behind show through. Row 25 of the gradient gives red
    // 216 + 39 * 26 / 28 = 252.2, so 252.
    EXPECT_EQ(row(25, 4), (RgbColor{252, 253, 254}));  // upper-left pixel of the button: y = 2 + 23
}

TEST_F(GradBarTest, LineColourSetBeforeCreateAndResetByRebuild) {
    // Built by hand instead of with make(), because the line colour has to be changed between the
    // constructor, which sets the default, and create(), which uses it.
    dlg = makeDialog({300, 80});
    bar = std::make_unique<Bar>(dlg.get(), xb::Value(), ToolbarElements{button(100)}, 28, 24);
    EXPECT_EQ(bar->nLinienFarbe, gui::XBPSYSCLR_3DSHADOW);
    bar->nLinienFarbe = gui::GRA_CLR_RED;
    bar->create();
    test::processQtEvents();
    QImage img = bar->Leiste->widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(150, 27), *gui::colorOf(gui::GRA_CLR_RED));

    // A colour set through the field does not outlast a rebuild; to keep one it must be passed as
    // the second argument.
    bar->rebuild({button(100)});
    test::processQtEvents();
    EXPECT_EQ(bar->nLinienFarbe, gui::XBPSYSCLR_3DSHADOW);
    img = bar->Leiste->widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(150, 27), *gui::colorOf(gui::XBPSYSCLR_3DSHADOW));
    bar->rebuild({button(100)}, gui::GRA_CLR_BLUE);
    EXPECT_EQ(bar->nLinienFarbe, gui::GRA_CLR_BLUE);
}

// Entering shows the second image, pressing the third, and releasing goes back to the second
// because the mouse is still over the button. The action runs on release, not on press, with the
// mouse position, an empty second argument and the button itself.
TEST_F(GradBarTest, MouseShowsTheFourImagesAndAClickRunsTheAction) {
    make({button(100)});
    ToolbarButton* b = btn(0);
    EXPECT_EQ(b->toolTipText, "Tip 100");
    EXPECT_EQ(shownColour(b), colourOfId(100));
    b->handleEvent(gui::xbeM_Enter, {}, {});
    EXPECT_EQ(shownColour(b), colourOfId(101));
    b->handleEvent(gui::xbeM_LbDown, gui::toValue(Point{5, 6}), {});
    EXPECT_EQ(shownColour(b), colourOfId(102));
    EXPECT_TRUE(calls[100].empty());
    b->handleEvent(gui::xbeM_LbUp, gui::toValue(Point{5, 6}), {});
    EXPECT_EQ(shownColour(b), colourOfId(101));
    ASSERT_EQ(calls[100].size(), 1u);
    EXPECT_EQ(gui::pointFrom(calls[100][0].pos), (Point{5, 6}));
    EXPECT_TRUE(calls[100][0].mp2.isNil());
    EXPECT_EQ(calls[100][0].obj, b);
    b->handleEvent(gui::xbeM_Leave, {}, {});
    EXPECT_EQ(shownColour(b), colourOfId(100));
}

TEST_F(GradBarTest, RealMouseClickReachesTheActionThroughTheEventQueue) {
    make({button(100), button(110)});
    QWidget* w = btn(1)->widget();
    ASSERT_NE(w, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), w->mapToGlobal(QPointF(3, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 4), w->mapToGlobal(QPointF(3, 4)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent hands the event straight to the widget. The action does not run yet: the click
    // becomes entries in the application's event queue, which the loop below takes out and
    // dispatches.
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    xb::Value a, c;
    gui::XbpWindow* o = nullptr;
    // The limit of 50 rounds keeps the test from hanging if handling events went on producing new
    // ones.
    for (int i = 0; i < 50 && gui::pendingAppEvents() > 0; ++i) {
        const int ev = gui::AppEvent(a, c, o, 1);
        gui::HandleEvent(o, ev, a, c);
    }
    ASSERT_EQ(calls[110].size(), 1u);
    EXPECT_TRUE(calls[100].empty());
    // Qt's y of 4 from the top becomes 24 - 1 - 4 = 19 from the bottom, the direction the toolbar
    // counts in.
    EXPECT_EQ(gui::pointFrom(calls[110][0].pos), (Point{3, 24 - 1 - 4}));
    EXPECT_EQ(calls[110][0].obj, btn(1));
}

TEST_F(GradBarTest, DisabledButtonIgnoresMouseAndActivate) {
    make({button(100), button(110)});
    ToolbarButton* b = btn(0);
    EXPECT_TRUE(bar->disable(100));
    // The fourth image appears at once, and entering, pressing, releasing and leaving do not
    // change it.
    EXPECT_EQ(shownColour(b), colourOfId(103));
    b->handleEvent(gui::xbeM_Enter, {}, {});
    b->handleEvent(gui::xbeM_LbDown, gui::toValue(Point{1, 1}), {});
    b->handleEvent(gui::xbeM_LbUp, gui::toValue(Point{1, 1}), {});
    EXPECT_EQ(shownColour(b), colourOfId(103));
    EXPECT_TRUE(calls[100].empty());
    b->handleEvent(gui::xbeM_Leave, {}, {});
    EXPECT_EQ(shownColour(b), colourOfId(103));
    // The false result tells the caller that the action did not run.
    EXPECT_FALSE(bar->Activate(100));
    EXPECT_TRUE(calls[100].empty());

    EXPECT_TRUE(bar->enable(100));
    EXPECT_EQ(shownColour(b), colourOfId(100));
    EXPECT_TRUE(bar->Activate(100));
    ASSERT_EQ(calls[100].size(), 1u);
    // Run from code there is no mouse, so the position is 0, 0 and the sender is the toolbar
    // instead of the button. An action that relies on its third argument must allow for both.
    EXPECT_EQ(gui::pointFrom(calls[100][0].pos), (Point{0, 0}));
    EXPECT_TRUE(calls[100][0].mp2.isNil());
    EXPECT_EQ(calls[100][0].obj, bar.get());
    EXPECT_EQ(shownColour(b), colourOfId(100));  // no image changes
}

// Each call reports an unknown id through its result, 0 or false, and leaves the row as it was.
TEST_F(GradBarTest, UnknownIdsChangeNothing) {
    make({button(100), ToolbarElement::separator(), button(110)});
    EXPECT_EQ(bar->exist(999), 0);
    EXPECT_FALSE(bar->enable(999));
    EXPECT_FALSE(bar->disable(999));
    EXPECT_FALSE(bar->Activate(999));
    EXPECT_FALSE(bar->SetCaption(999, {200, 201, 202, 203}));
    EXPECT_EQ(bar->exist(110), 3);
    EXPECT_EQ(shownColour(btn(0)), colourOfId(100));
}

TEST_F(GradBarTest, EmptyDisabledIdShowsTheStandardImage) {
    // Id 0 in fourth place means that no disabled image is given, so the record uses the standard
    // image for that state as well.
    make({ToolbarElement{{100, 101, 102, 0}, "", recorder(100), true}});
    bar->disable(100);
    EXPECT_EQ(shownColour(btn(0)), colourOfId(100));
    EXPECT_EQ(btn(0)->record.disabled, btn(0)->record.standard);
}

// A lookup ends at the first match even if that button is disabled, so the second one cannot be
// reached by id. Activate therefore returns false instead of trying the next button.
TEST_F(GradBarTest, SameIdTwiceActsOnTheFirstOnly) {
    make({button(100), button(100)});
    EXPECT_EQ(bar->exist(100), 1);
    bar->disable(100);
    EXPECT_FALSE(btn(0)->record.enabled);
    EXPECT_TRUE(btn(1)->record.enabled);
    bar->SetCaption(100, {200, 201, 202, 203});
    EXPECT_EQ(shownColour(btn(0)), colourOfId(200));
    EXPECT_EQ(shownColour(btn(1)), colourOfId(100));
    EXPECT_FALSE(bar->Activate(100));  // the first is disabled
    EXPECT_TRUE(calls[100].empty());
}

TEST_F(GradBarTest, SetCaptionOnADisabledButton) {
    make({button(100)});
    bar->disable(100);
    EXPECT_TRUE(bar->SetCaption(100, {200, 201, 202, 203}));
    ToolbarButton* b = btn(0);
    // SetCaption puts the new standard image on show without looking at the enabled state. The
    // next mouse event picks the image by state again, here 203.
    EXPECT_EQ(shownColour(b), colourOfId(200));  // new standard image although disabled
    EXPECT_FALSE(b->record.enabled);
    // The images change but the lookup id does not, unlike setCaption in the plain toolbar; 200
    // finds nothing below.
    EXPECT_EQ(b->record.id, 100);
    b->handleEvent(gui::xbeM_Leave, {}, {});
    EXPECT_EQ(shownColour(b), colourOfId(203));
    EXPECT_EQ(bar->exist(200), 0);

    // An empty fourth id: a second copy of the new standard image.
    EXPECT_TRUE(bar->SetCaption(100, {300, 301, 302, 0}));
    // The handles differ although the picture is the same, unlike a button built with an empty
    // fourth id, where both states share one image.
    EXPECT_NE(b->record.disabled, b->record.standard);
    b->handleEvent(gui::xbeM_Leave, {}, {});
    EXPECT_EQ(shownColour(b), colourOfId(300));
}

// The ids from 901 up have no picture. The button still holds an image object, an empty one, and
// must go on reacting and painting.
TEST_F(GradBarTest, MissingImagesDrawNothingAndCrashNothing) {
    make({ToolbarElement{{901, 902, 903, 904}, "", recorder(901), true}});
    ToolbarButton* b = btn(0);
    b->handleEvent(gui::xbeM_Enter, {}, {});
    // A release without a press before it is enough to run the action.
    b->handleEvent(gui::xbeM_LbUp, gui::toValue(Point{1, 1}), {});
    EXPECT_EQ(calls[901].size(), 1u);
    EXPECT_TRUE(b->shownImage()->isEmpty());
    // Forces the strip to paint, which is where an empty image would do harm.
    bar->Leiste->widget()->grab();
}

TEST_F(GradBarTest, RebuildReplacesEveryChildAndNewButtonsStartEnabled) {
    make({button(100), button(110)});
    bar->disable(110);
    // A search field the window placed on the strip itself.
    auto* field = new gui::XbpSLE(bar->Leiste, nullptr, Point{bar->nNextPosX + 4, 2}, Size{80, 22});
    field->create();
    bar->rebuild({button(110), ToolbarElement::separator(), button(120)});
    test::processQtEvents();
    const auto kids = bar->Leiste->childList();
    // The pointer is only compared here and not followed, since the field may no longer exist.
    EXPECT_EQ(std::find(kids.begin(), kids.end(), field), kids.end());
    EXPECT_EQ(kids.size(), 4u);  // three elements and the new line
    ASSERT_EQ(bar->Symbol.size(), 3u);
    EXPECT_EQ(btn(0)->record.id, 110);
    EXPECT_TRUE(btn(0)->record.enabled);
    // rebuild creates the new controls itself; no second call of create() is needed.
    EXPECT_EQ(btn(0)->status(), gui::XBP_STAT_CREATE);
    EXPECT_EQ(xs(), (std::vector<int>{4, 31, 36}));
    // Same sums as for a fresh bar: 28 + 3 = 31, 28 + 8 = 36, 36 + 24 = 60.
    EXPECT_EQ(bar->nNextPosX, 60);
    EXPECT_EQ(bar->Linie->status(), gui::XBP_STAT_CREATE);
    EXPECT_TRUE(bar->Activate(120));
    EXPECT_EQ(calls[120].size(), 1u);
}

TEST_F(GradBarTest, RebuildFromTheButtonsOwnClickIsSafe) {
    // The bar starts empty so that it exists before the action that uses it is put into the row.
    make({});
    bar->rebuild({ToolbarElement{{100}, "", [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
                                     bar->rebuild({button(110)});
                                 },
                                 true}});
    ToolbarButton* b = btn(0);
    // The action removes the very button whose handler is running, so b must not be used after
    // this call.
    b->handleEvent(gui::xbeM_LbUp, gui::toValue(Point{1, 1}), {});
    // Gives Qt the chance to finish what the nested rebuild has left in its queue before the row
    // is checked.
    test::processQtEvents();
    ASSERT_EQ(bar->Symbol.size(), 1u);
    EXPECT_EQ(btn(0)->record.id, 110);
}

TEST_F(GradBarTest, RaisedBoxRebuildsWithoutLine) {
    make({button(100)}, 28, 24, ToolbarLook(true));
    bar->rebuild({button(110)});
    EXPECT_EQ(bar->Linie, nullptr);
    // The new button is the strip's only child: a rebuild must not add the line to a look that has
    // none.
    EXPECT_EQ(bar->Leiste->childList().size(), 1u);
}

// The second corner is the last pixel that belongs to the button, so 1 is taken off: 28 + 24 - 1 =
// 51 and 2 + 24 - 1 = 25. The wide button ends at 52 + 60 - 1 = 111.
TEST_F(GradBarTest, PosAndSizeGivesInclusiveCorners) {
    make({button(100), button(110), ToolbarElement{{120, 121, 122, 123, 60}, "", {}, true}});
    EXPECT_EQ(bar->PosAndSize(bar->Symbol[1]), (gui::Rect{28, 2, 51, 25}));
    EXPECT_EQ(bar->PosAndSize(bar->Symbol[2]), (gui::Rect{52, 2, 111, 25}));
}

TEST_F(GradBarTest, WindowDestroyedFirstOrToolbarFirst) {
    make({button(100)});
    dlg.reset();  // takes the strip with it
    // The bar notices that its strip is gone and clears the pointer. The calls that follow rely on
    // this and do nothing.
    EXPECT_EQ(bar->Leiste, nullptr);
    EXPECT_FALSE(bar->enable(100));
    bar->size();
    bar->rebuild({button(110)});
    bar.reset();

    make({button(100)});
    // The area belongs to the dialog, so it can still be asked for its children after the toolbar
    // has gone.
    gui::XbpWindow* area = dlg->drawingArea();
    bar.reset();  // the strip goes with the toolbar
    EXPECT_TRUE(area->childList().empty());
}

TEST_F(GradBarTest, SaveButtonOfTheChangeTracking) {
    make({button(100), button(110)});
    // The calls go through the base type, as for a caller that knows nothing of the toolbar beyond
    // switching one button by its id.
    SaveButtonBar* sb = bar.get();
    EXPECT_TRUE(sb->disable(110));
    EXPECT_FALSE(btn(1)->record.enabled);
    EXPECT_TRUE(sb->enable(110));
    EXPECT_TRUE(btn(1)->record.enabled);
}

}  // namespace
}  // namespace pyx
