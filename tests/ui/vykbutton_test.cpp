/*
 * Checks the bitmap button by the colours it paints. A resolver hands out one solid colour per
 * bitmap id, so one pixel of the grabbed face tells which bitmap was drawn for a state. The
 * fixture installs the resolver before it creates a button and removes it after the dialog is
 * gone. Further tests cover what the button takes from its element, the way a click travels
 * through the application's event queue to the action, and key messages sent straight to a window.
 */
#include "ui/vykbutton.h"

#include <QImage>
#include <QPixmap>

#include "platform/gui/style.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

// A distinct solid colour per bitmap id, so a grabbed face tells which one
// was drawn. Id 99 carries the transparent key in its left half.
QColor colourOf(int id) { return QColor::fromHsv((id * 37) % 360, 200, 200); }

QPixmap solid(int id, Size s) {
    QImage img(s.w, s.h, QImage::Format_RGB32);
    // The hue is id * 37 modulo 360, and 37 shares no factor with 360, so ids less than 360 apart
    // differ: 301 gives 337, 302 gives 14.
    img.fill(colourOf(id));
    if (id == 99) {
        const QColor key = *gui::colorOf(gui::GRA_CLR_IMAGEKEY);
        // For the 40 pixel wide bitmap this fills columns 0 to 19 with the key colour and leaves
        // 20 to 39 solid.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w / 2; ++x) img.setPixelColor(x, y, key);
    }
    return QPixmap::fromImage(img);
}

class VykButtonTest : public UiTest {
protected:
    void SetUp() override {
        gui::setBitmapResolver([](int id) {
            if (id == 0 || id == 404) return QPixmap();  // 404: a resource that is missing
            // The bitmap is as large as the button that button() makes, so it covers the whole
            // face.
            return solid(id, {40, 30});
        });
        dlg = makeDialog({200, 120});
    }
    void TearDown() override {
        dlg.reset();
        gui::setBitmapResolver({});
        UiTest::TearDown();
    }
    VykPushButton* button(const BitmapButtonElement& e) {
        auto* b = new VykPushButton(dlg->drawingArea(), nullptr, Point{10, 10}, Size{40, 30}, e, true);
        b->create();
        processQtEvents();
        return b;
    }
    // Grabbing renders the widget anew. The default point is the middle of the 40 x 30 face, and y
    // counts from the top as in Qt, not from the bottom.
    static QColor faceColour(VykPushButton* b, int x = 20, int y = 15) {
        return b->widget()->grab().toImage().pixelColor(x, y);
    }
    std::unique_ptr<gui::XbpDialog> dlg;
};

enum class State { Normal, Hot, Pressed, HotPressed, Disabled };

struct FaceCase {
    const char* name;
    xb::Value bitmaps;
    State state;
    int expected;
};

class VykButtonFaces : public VykButtonTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(VykButtonFaces, DrawsTheBitmapOfTheState) {
    const FaceCase& c = GetParam();
    VykPushButton* b = button({c.bitmaps, "", {}, {}});
    QWidget* w = b->widget();
    auto* qb = static_cast<QPushButton*>(w);
    switch (c.state) {
    case State::Normal: break;
    // The hot state is set through Qt's own attribute, so no real pointer has to be over the
    // button.
    case State::Hot: w->setAttribute(Qt::WA_UnderMouse, true); break;
    // setDown() gives the pressed look without a click, so no action is triggered.
    case State::Pressed: qb->setDown(true); break;
    case State::HotPressed:
        w->setAttribute(Qt::WA_UnderMouse, true);
        qb->setDown(true);
        break;
    case State::Disabled: b->disable(); break;
    }
    processQtEvents();
    EXPECT_EQ(faceColour(b).name(), colourOf(c.expected).name()) << c.name;
}

// The order is standard, hot, pressed, inactive. When the fourth is empty, the disabled button
// falls back to the standard bitmap.
const xb::Value kFour = xb::Value::array({301, 302, 303, 311});
const xb::Value kNoInactive = xb::Value::array({301, 302, 303, {}});

// Pressed wins over hot when both apply, and a single id in place of an array serves the hot,
// pressed and disabled states alike.
INSTANTIATE_TEST_SUITE_P(
    States, VykButtonFaces,
    ::testing::Values(FaceCase{"normal", kFour, State::Normal, 301}, FaceCase{"hot", kFour, State::Hot, 302},
                      FaceCase{"pressed", kFour, State::Pressed, 303},
                      FaceCase{"pressed while hot", kFour, State::HotPressed, 303},
                      FaceCase{"disabled", kFour, State::Disabled, 311},
                      FaceCase{"disabled without its own", kNoInactive, State::Disabled, 301},
                      FaceCase{"single id hot", xb::Value(305), State::Hot, 305},
                      FaceCase{"single id pressed", xb::Value(305), State::Pressed, 305},
                      FaceCase{"single id disabled", xb::Value(305), State::Disabled, 305}),
    [](const auto& info) {
        // GoogleTest takes letters, digits and underscores in a test name, so "pressed while hot"
        // becomes "pressed_while_hot".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(VykButtonTest, InitSetsMembersCaptionTipAndTabStop) {
    VykPushButton* b = button({kNoInactive, "Tipp", {}, {}});
    EXPECT_EQ(b->nBmpStandard, 301);
    EXPECT_EQ(b->nBmpHilite, 302);
    EXPECT_EQ(b->nBmpPressed, 303);
    // The element leaves the inactive bitmap empty, so the member already holds the standard id
    // after init.
    EXPECT_EQ(b->nBmpInactive, 301);
    EXPECT_EQ(b->nBmpTraClr, gui::GRA_CLR_IMAGEKEY);
    // The caption is the number of the standard bitmap, not a text.
    EXPECT_EQ(b->caption.num(), 301);
    EXPECT_EQ(b->toolTipText, "Tipp");
    EXPECT_TRUE(b->tabStop);
    EXPECT_EQ(b->drawMode, gui::XBP_DRAW_OWNER);
    EXPECT_NE(b->widget()->focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(VykButtonTest, TransparentColourLetsTheBackgroundThrough) {
    VykPushButton* b = button({xb::Value(99), "", {}, {}});
    const QColor key = *gui::colorOf(gui::GRA_CLR_IMAGEKEY);
    // Column 5 lies in the half filled with the key colour, which must not appear on screen;
    // column 35 lies in the solid half and must come out unchanged.
    EXPECT_NE(faceColour(b, 5, 15).name(), key.name());
    EXPECT_EQ(faceColour(b, 35, 15).name(), colourOf(99).name());
}

// The caption is still the number 404, which must not be painted as a label when its bitmap can't
// be found.
TEST_F(VykButtonTest, MissingBitmapDrawsNothing) {
    VykPushButton* b = button({xb::Value::array({404, 404, 404, {}}), "", {}, {}});
    const QImage face = b->widget()->grab().toImage();
    // No label, no frame: the face is one colour.
    EXPECT_EQ(face.pixelColor(20, 15), face.pixelColor(1, 1));
    EXPECT_EQ(face.pixelColor(20, 15), face.pixelColor(38, 28));
}

TEST_F(VykButtonTest, ActivateRunsTheElementsActionOrNothing) {
    int runs = 0;
    gui::XbpWindow* seen = nullptr;
    VykPushButton* withAction =
        button({kFour, "", [&](const xb::Value&, const xb::Value&, gui::XbpWindow* o) { ++runs, seen = o; }, {}});
    VykPushButton* without = button({kFour, "", {}, {}});
    // click() works without the pointer, so it doesn't matter that both buttons lie at the same
    // place.
    static_cast<QPushButton*>(withAction->widget())->click();
    static_cast<QPushButton*>(without->widget())->click();
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    processQtEvents();
    // The click merely queues an event; the action runs when the event is taken and handed to its
    // window, as an application's main loop does.
    while (gui::pendingAppEvents() > 0) {
        const int ev = gui::AppEvent(mp1, mp2, obj, 1);
        gui::HandleEvent(obj, ev, mp1, mp2);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, withAction);
    // Even without an action the slot holds something callable, so it can be called without a
    // check.
    ASSERT_TRUE(bool(without->activate));
}

TEST_F(VykButtonTest, ElementFromRuntimeArray) {
    int calls = 0;
    xb::Value block = xb::Value::block([&](std::vector<xb::Value>&) {
        ++calls;
        return xb::Value();
    });
    xb::Value pp = xb::Value::array({xb::Value::array({gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial")})});
    // The array holds bitmaps, tip text, code block and presentation parameters in this order. The
    // block is wrapped into a normal action, and each parameter pair becomes an entry of pp.
    BitmapButtonElement e = BitmapButtonElement::fromValue(
        xb::Value::array({xb::Value::array({308, 309, 310, {}}), xb::Value("Clip"), block, pp}));
    EXPECT_EQ(e.toolTipText, "Clip");
    ASSERT_EQ(e.pp.size(), 1u);
    EXPECT_EQ(e.pp[0].first, gui::XBP_PP_COMPOUNDNAME);
    ASSERT_TRUE(bool(e.action));
    e.action({}, {}, nullptr);
    EXPECT_EQ(calls, 1);
    VykPushButton* b = button(e);
    EXPECT_EQ(b->nBmpPressed, 310);
    EXPECT_EQ(b->fontCompoundName(), "8.Arial");
}

// New bitmaps on a button already on screen must change the face without a further call, and the
// caption follows the new standard id.
TEST_F(VykButtonTest, SetBitmapsRedrawsACreatedButton) {
    VykPushButton* b = button({kNoInactive, "", {}, {}});
    b->setBitmaps(xb::Value::array({304, 305, 306, {}}));
    processQtEvents();
    EXPECT_EQ(faceColour(b).name(), colourOf(304).name());
    EXPECT_EQ(b->caption.num(), 304);
}

TEST_F(VykButtonTest, SendMessageDeliversAKeyDownAtOnce) {
    auto* sle = new gui::XbpSLE(dlg->drawingArea(), nullptr, Point{10, 60}, Size{100, 22});
    std::vector<int> keys;
    sle->keyboard = [&](const xb::Value& k, const xb::Value&, gui::XbpWindow*) { keys.push_back(int(k.num())); };
    sle->create();
    // The key handler has run by the time the call returns, with no event loop in between. The
    // code is a Windows virtual key, so 115 arrives as F4, and 'A' without Shift as a small a.
    EXPECT_EQ(SENDMESSAGEA(sle, WM_KEYDOWN, 115, 0), 0);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], gui::xbeK_F4);
    EXPECT_EQ(SENDMESSAGEA(sle, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(keys.back(), 'a');
    // Unknown message, unknown key, a window not (or no longer) there.
    EXPECT_EQ(SENDMESSAGEA(sle, 0x0100 + 1, 115, 0), -1);
    EXPECT_EQ(SENDMESSAGEA(sle, WM_KEYDOWN, 0xE5, 0), -1);
    // After destroy() the object still exists, but its window is gone, so the call returns -1 as
    // it does for null. The two keys delivered before remain the only ones.
    sle->destroy();
    EXPECT_EQ(SENDMESSAGEA(sle, WM_KEYDOWN, 115, 0), -1);
    EXPECT_EQ(SENDMESSAGEA(nullptr, WM_KEYDOWN, 115, 0), -1);
    EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
}  // namespace pyx::test
