// Entry fields with data links, edit and undo buffers; check boxes and radio
// buttons; owner-drawn and code-drawn surfaces; colours and fonts.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "platform/xbase/codepage.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Checks that entry fields, check boxes, radio buttons, push buttons and statics agree with the Qt
// widgets beneath them. Values travel through a data link: setData() takes the variable's value
// into the control, getData() writes the control's value back. Clicks are made on the Qt widget
// and reach the slots when the event queue is drained. Drawing is checked by grabbing a widget
// into an image and reading pixels, whose rows count from the top while toolkit y counts from the
// bottom. Fonts and colours are checked last, without a dialog.
class Controls : public GuiTest {
protected:
    void SetUp() override { dlg = makeDialog({300, 200}); }
    void TearDown() override {
        dlg.reset();  // before its slots' captured locals are gone
        GuiTest::TearDown();
    }
    std::unique_ptr<XbpDialog> dlg;
};

// A data link over a variable, as {|x| iif(x == NIL, v, v := x)}.
DataLink linkTo(xb::Value& var) {
    // Without an argument the link only reads; with one it stores the value first and returns what
    // is now stored. It holds a reference, so the variable must live as long as the link is
    // called.
    return [&var](std::vector<xb::Value>& args) {
        if (!args.empty()) var = args[0];
        return var;
    };
}

TEST_F(Controls, SleTakesAndWritesItsValueThroughTheDataLink) {
    xb::Value field(xb::T("Bär"));
    auto* sle = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{120, 22});
    sle->dataLink = linkTo(field);
    EXPECT_TRUE(sle->setData());  // before create: shown once the field exists
    sle->create();
    auto* e = static_cast<QLineEdit*>(sle->widget());
    EXPECT_EQ(e->text(), QString::fromUtf8("Bär"));
    EXPECT_EQ(sle->undoBuffer(), xb::T("Bär"));
    // Taking a value through setData() does not count as a change by the user.
    EXPECT_FALSE(sle->changed);

    // Changes the Qt field as typing would: the edit buffer follows at once, the linked variable
    // only at getData().
    e->setText(QString::fromUtf8("Bären"));
    EXPECT_EQ(sle->editBuffer(), xb::T("Bären"));
    EXPECT_EQ(field.str(), xb::T("Bär"));  // nothing written yet
    EXPECT_EQ(sle->getData().str(), xb::T("Bären"));
    EXPECT_EQ(field.str(), xb::T("Bären"));
    EXPECT_EQ(sle->undoBuffer(), xb::T("Bär"));  // still the text last given
    EXPECT_TRUE(sle->undo());
    EXPECT_EQ(sle->editBuffer(), xb::T("Bär"));

    field = 12.5;  // a number is shown as its text
    sle->setData();
    EXPECT_EQ(sle->editBuffer(), "12.50");  // as Transform() writes it, without leading blanks

    XbpSLE bare(dlg->drawingArea());
    EXPECT_FALSE(bare.setData());  // no link, no value
}

TEST_F(Controls, SleMarksFromPositionOneAndMasksInput) {
    auto* sle = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{120, 22});
    sle->unReadable = true;
    sle->bufferLength = 42;
    sle->create();
    sle->setData(xb::Value("geheim"));
    auto* e = static_cast<QLineEdit*>(sle->widget());
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->maxLength(), 42);
    // The second position is one past the last marked character, so 1 to 7 covers the six letters
    // of "geheim".
    sle->setMarked(1, 7);  // the whole content: 1 to length + 1
    EXPECT_EQ(e->selectedText(), "geheim");
    EXPECT_EQ(sle->queryMarked(), (std::pair{1, 7}));
    // Positions 2 and 3, the letters "eh"; deleting them leaves "g" and "eim".
    sle->setMarked(2, 4);
    EXPECT_EQ(e->selectedText(), "eh");
    EXPECT_TRUE(sle->delMarked());
    EXPECT_EQ(sle->editBuffer(), "geim");
}

TEST_F(Controls, MleKeepsCrLfAndCountsALineEndAsTwo) {
    xb::Value memo("Zeile 1\r\nZeile 2");
    auto* mle = new XbpMLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{200, 80});
    mle->dataLink = linkTo(memo);
    mle->create();
    mle->setData();
    auto* e = static_cast<QPlainTextEdit*>(mle->widget());
    // Qt keeps a line end as a single "\n"; editBuffer() has to give the CR LF back, or a memo
    // that was only shown would be written back altered.
    EXPECT_EQ(e->toPlainText(), "Zeile 1\nZeile 2");
    EXPECT_EQ(mle->editBuffer(), "Zeile 1\r\nZeile 2");
    // The conversion of line ends while loading must not pass for an edit.
    EXPECT_FALSE(mle->changed);

    // A character typed at the end of a text that was at its maximum: it is
    // the one between the cursor's position - 1 and the cursor.
    QTextCursor c = e->textCursor();
    c.movePosition(QTextCursor::End);
    e->setTextCursor(c);
    e->insertPlainText("X");
    EXPECT_TRUE(mle->changed);
    const int p = mle->pos();
    // 7 characters, CR LF, 7 more and the X make 17, and the cursor stands behind them at 18. Qt
    // counts the line end once and would give 16, from zero.
    EXPECT_EQ(p, int(std::string("Zeile 1\r\nZeile 2X").size()) + 1);
    // Marks 17 to 18, which is just the X. A count that took the line end as one character would
    // mark the wrong place.
    mle->setMarked(p - 1, p);
    EXPECT_EQ(mle->queryMarked(), (std::pair{p - 1, p}));
    EXPECT_TRUE(mle->deleteMarked());
    EXPECT_EQ(mle->getData().str(), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(memo.str(), "Zeile 1\r\nZeile 2");

    // Positions after a line end.
    mle->setMarked(10, 15);  // "Zeile" of the second line
    EXPECT_EQ(e->textCursor().selectedText(), "Zeile");
}

TEST_F(Controls, CheckboxReportsAClickAndWritesItsLink) {
    xb::Value flag(false);
    auto* cb = new XbpCheckbox(dlg->drawingArea(), nullptr, Point{10, 10}, Size{120, 20});
    cb->caption = "~Aktiv";
    cb->dataLink = linkTo(flag);
    cb->create();
    // The tilde that marks the access key in a caption becomes Qt's ampersand.
    EXPECT_EQ(static_cast<QCheckBox*>(cb->widget())->text(), "&Aktiv");
    std::vector<bool> states;
    cb->selected = [&](const xb::Value& s, const xb::Value&, XbpWindow*) { states.push_back(s.logical()); };
    // Drops what creating the control has queued, so that drain() brings only the two clicks.
    discard();
    static_cast<QCheckBox*>(cb->widget())->click();
    static_cast<QCheckBox*>(cb->widget())->click();
    drain();
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    static_cast<QCheckBox*>(cb->widget())->click();
    // The third click has checked the box again; getData() returns that state and also stores it
    // in flag.
    EXPECT_TRUE(cb->getData());
    EXPECT_TRUE(flag.logical());
    flag = false;
    cb->setData();
    EXPECT_FALSE(cb->isChecked());
}

TEST_F(Controls, RadioButtonsOfOneParentExcludeEachOther) {
    auto* a = new XbpRadioButton(dlg->drawingArea(), nullptr, Point{10, 40}, Size{100, 20});
    a->caption = "Tag";
    a->selection = true;
    a->create();
    auto* b = new XbpRadioButton(dlg->drawingArea(), nullptr, Point{10, 10}, Size{100, 20});
    b->caption = "Woche";
    b->create();
    EXPECT_TRUE(a->isChecked());
    int selectedB = 0;
    // Adds the reported state instead of counting calls, so a report of being deselected would add
    // 0.
    b->selected = [&](const xb::Value& s, const xb::Value&, XbpWindow*) { selectedB += s.logical(); };
    discard();
    static_cast<QRadioButton*>(b->widget())->click();
    drain();
    EXPECT_EQ(selectedB, 1);
    EXPECT_FALSE(a->isChecked());
    // Qt by itself refuses to uncheck the checked button of an exclusive group. setData(false)
    // must manage it all the same and leave no button selected.
    b->setData(false);
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(a->getData());
}

TEST_F(Controls, OwnerDrawnButtonPaintsThroughItsDrawSlot) {
    auto* btn = new XbpPushButton(dlg->drawingArea(), nullptr, Point{10, 10}, Size{40, 30});
    btn->drawMode = XBP_DRAW_OWNER;
    std::vector<int> states;
    btn->draw = [&](PresSpace& ps, const DrawInfo& info, XbpPushButton* self) {
        states.push_back(info.state);
        // Corners are inclusive: a button of 40 x 30 gives 0, 0 to 39, 29.
        EXPECT_EQ(info.rect, (Rect{0, 0, 39, 29}));
        // Inside the slot lockPS() gives the presentation space being painted on, so code using
        // either one draws to the same place.
        EXPECT_EQ(self->lockPS(), &ps);
        GraSetAttrArea(&ps, {(info.state & XBP_DRAWSTATE_SELECTED) ? GRA_CLR_RED : GRA_CLR_BLUE});
        // Toolkit y 0 to 14 are image rows 29 to 15 in a button 30 pixels high; the pixel read
        // below, row 25, is y 4.
        GraBox(&ps, {0, 0}, {39, 14}, GRA_FILL);  // the lower half
    };
    btn->create();
    // grab() paints the widget at once, so the draw slot has run before the image is read.
    QImage normal = btn->widget()->grab().toImage();
    EXPECT_EQ(normal.pixelColor(20, 25), QColor(0, 0, 255));  // toolkit y 4: lower half
    // Shows the button pressed without clicking it, so only the state passed to the draw slot
    // changes.
    static_cast<QPushButton*>(btn->widget())->setDown(true);
    QImage pressed = btn->widget()->grab().toImage();
    EXPECT_EQ(pressed.pixelColor(20, 25), QColor(255, 0, 0));
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back() & XBP_DRAWSTATE_SELECTED, XBP_DRAWSTATE_SELECTED);
    btn->disable();
    EXPECT_EQ(btn->controlState(), XBP_CTRLSTATE_DISABLED);
}

TEST_F(Controls, StaticPaintSlotAndCodeDrawingStayOnScreen) {
    auto* bar = new XbpStatic(dlg->drawingArea(), nullptr, Point{4, 72}, Size{394 - 100, 20});
    bar->type = XBPSTATIC_TYPE_RECESSEDBOX;
    bar->create();
    PresSpace* ps = bar->lockPS();
    ASSERT_NE(ps, nullptr);
    GraSetAttrArea(ps, {GRA_CLR_RED});
    // Drawn outside any paint slot, so it has to survive the repaint that grab() causes. It starts
    // at 1, 1 to spare the frame and ends at x 100, which leaves the pixel at x 150 untouched.
    GraBox(ps, {1, 1}, {100, 18}, GRA_FILL);
    bar->unlockPS();
    QImage img = bar->widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(50, 10), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(150, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), *colorOf(XBPSYSCLR_3DSHADOW));  // the recessed frame stays

    auto* strip = new XbpStatic(dlg->drawingArea(), nullptr, Point{0, 150}, Size{300, 28});
    strip->type = XBPSTATIC_TYPE_BITMAP;
    strip->drawMode = XBP_DRAW_OWNER;
    Rect got;
    strip->paint = [&](const Rect& r, XbpWindow* self) {
        got = r;
        PresSpace* p = self->lockPS();
        for (int y = r.y1; y <= r.y2; ++y) {
            // Each line gets its own red value, 216 at y 0 up to 243 at y 27, so a picture drawn
            // upside down would show in the two pixels read below.
            GraSetAttrLine(p, {GraMakeRGBColor(216 + y, 228, 248)});
            GraLine(p, Point{r.x1, y}, Point{r.x2, y});
        }
    };
    strip->create();
    QImage s = strip->widget()->grab().toImage();
    EXPECT_EQ(got, (Rect{0, 0, 299, 27}));
    EXPECT_EQ(s.pixelColor(10, 27), QColor(216, 228, 248));  // bottom row: y 0
    EXPECT_EQ(s.pixelColor(10, 0), QColor(216 + 27, 228, 248));
}

TEST_F(Controls, StaticTypesFillWithTheColoursTheyAreGiven) {
    int x = 0;
    auto make = [&](int type, PresParams pp) {
        auto* s = new XbpStatic(dlg->drawingArea(), nullptr, Point{x, 0}, Size{20, 10}, std::move(pp));
        // Moves on by 30 for a width of 20, so that no static covers an earlier one.
        x += 30;
        s->type = type;
        s->create();
        // As it shows on its parent.
        return dlg->drawingArea()->widget()->grab(s->widget()->geometry()).toImage().pixelColor(10, 5);
    };
    // A separator line: filled rectangle with the background colour given.
    EXPECT_EQ(make(XBPSTATIC_TYPE_FGNDRECT, {{XBP_PP_BGCLR, XBPSYSCLR_ACTIVETITLE}}), *colorOf(XBPSYSCLR_ACTIVETITLE));
    EXPECT_EQ(make(XBPSTATIC_TYPE_BGNDRECT, {{XBP_PP_BGCLR, GRA_CLR_DARKGREEN}}), QColor(0, 128, 0));
    EXPECT_EQ(make(XBPSTATIC_TYPE_TEXT, {{XBP_PP_BGCLR, GRA_CLR_BACKGROUND}}), QColor(255, 255, 255));
    // A transparent text static shows its parent, the drawing area.
    EXPECT_EQ(make(XBPSTATIC_TYPE_TEXT, {{XBP_PP_BGCLR, XBPSYSCLR_TRANSPARENT}}), *colorOf(XBPSYSCLR_DIALOGBACKGROUND));
}

TEST(Style, FontsAndColours) {
    // This test has no fixture to start Qt, and fonts need the application object.
    ensureApplication();
    struct F {
        const char* name;
        const char* family;
        int pixels;
        bool bold;
    } fonts[] = {
        {"8.Arial", "Liberation Sans", 11, false},      {"8.Arial CE", "Liberation Sans", 11, false},
        {"12.Arial", "Liberation Sans", 16, false},     {"16.Arial CE", "Liberation Sans", 21, false},
        {"24.Arial", "Liberation Sans", 32, false},     {"12.Courier New", "Liberation Mono", 16, false},
        {"10.Arial Bold", "Liberation Sans", 13, true}, {"", "Liberation Sans", 11, false},
        {"Arial", "Liberation Sans", 11, false},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        QFont q = fontFromCompoundName(f.name);
        EXPECT_EQ(q.family(), f.family);
        // The number in the name is in points and converts at 96 dots per inch: 8 x 96 / 72 =
        // 10.67 gives 11, 10 gives 13, 16 gives 21. "Arial" without a number comes out like 8
        // points.
        EXPECT_EQ(q.pixelSize(), f.pixels);
        EXPECT_EQ(q.bold(), f.bold);
    }
    EXPECT_EQ(*colorOf(GraMakeRGBColor(251, 246, 205)), QColor(251, 246, 205));
    EXPECT_EQ(*colorOf(GraMakeRGBColor(0, 0, 0)), QColor(0, 0, 0));  // distinct from colour 0, white
    EXPECT_EQ(*colorOf(GRA_CLR_BACKGROUND), QColor(255, 255, 255));
    EXPECT_EQ(*colorOf(GRA_CLR_WHITE), QColor(255, 255, 255));
    EXPECT_EQ(*colorOf(GRA_CLR_IMAGEKEY), QColor(255, 0, 255));
    // Transparent yields no colour at all, so a result has to be tested before it is dereferenced
    // wherever this value can occur.
    EXPECT_FALSE(colorOf(XBPSYSCLR_TRANSPARENT));
    EXPECT_EQ(GraGetRGBIntensity(GraMakeRGBColor(1, 2, 3)), (std::array<int, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace pyx::gui::test
