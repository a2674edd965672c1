/*
 * Builds the main window with its clocking buttons, clock and duration labels, and the status bar
 * below. Controls are made in two steps: the constructors set up objects with position, colours
 * and caption, and the create methods then bring them to life, parents before children. PYX holds
 * the layout, NewForm is the window the rest of the program works with, and mainWindow finds it
 * again through the application window. Statusleiste is laid out from the measured width and
 * follows later size changes through resize.
 */
#include "app/mainwin.h"

#include "common/texts.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"

namespace pyx::app {

int mainBlue() { return gui::GraMakeRGBColor(0, 106, 211); }

int mainLightGrey() {
    // The program-wide button-panel colour, when the start-up declared it.
    xb::Value v;
    // A variable that is missing or does not hold a number falls through to the fixed light grey.
    if (xb::getPublic("QV_BtnHgF", v) && v.isNum()) return int(v.num());
    return gui::GraMakeRGBColor(240, 240, 240);
}

namespace layout {

namespace {

using gui::withFont;

}  // namespace

// Without a parent the window goes on the desktop. Missing arguments give position 210,140 and
// size 460 by 330, and the window stays hidden until it is shown explicitly.
PYX::PYX(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
         std::optional<gui::Size> aSize, gui::PresParams aPP, std::optional<bool> lVisible)
    : gui::XbpDialog(oParent ? oParent : gui::AppDesktop(), oOwner, aPos.value_or(gui::Point{210, 140}),
                     aSize.value_or(gui::Size{460, 330}), withFont(std::move(aPP)), lVisible.value_or(false)) {
    taskList = true;
    setTitle(" " + std::string("P:Y:X") + " " + xb::T("Zeit- und Projekterfassung"));

    gui::XbpIWindow* da = drawingArea();
    const gui::PresParams& pp = presParams();

    Logo = new VykXbpStatic(da, nullptr, gui::Point{0, 0}, gui::Size{258, 100});
    Logo->type = gui::XBPSTATIC_TYPE_BITMAP;
    Logo->caption = xb::Value(3);
    Logo->clipSiblings = true;
    Logo->leftBound = false;
    Logo->topBound = false;
    Logo->rightBound = true;
    Logo->bottomBound = true;
    Logo->rightOffset = 0;
    Logo->bottomOffset = 40;

    BuBtn_Ra = new VykXbpStatic(da, nullptr, gui::Point{0, 23}, gui::Size{116, 16},
                                {{gui::XBP_PP_BGCLR, xb::Value(mainLightGrey())},
                                 {gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_PINK)}});
    BuBtn_Ra->caption = xb::Value("");
    BuBtn_Ra->clipSiblings = true;
    BuBtn_Ra->topBound = true;
    BuBtn_Ra->bottomBound = true;
    // The strip keeps clear of the toolbar above, whose height is also 56, and of the status bar
    // below, which is 22 high. The three numbers have to change together.
    BuBtn_Ra->topOffset = 56;
    BuBtn_Ra->bottomOffset = 23;

    // The buttons are built with an action that does nothing; a click has no effect until another
    // action is put in its place.
    auto noAction = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) {};
    // Positions count from the bottom left. The column is stacked with one pixel between its
    // parts: duration 41 to 71, EZB3 72 to 144, clock 145 to 175, EZB1 176 to 248. Changing one
    // height means moving everything above it.
    EZB1 = new VykPushButton(da, nullptr, gui::Point{22, 176}, gui::Size{72, 72},
                             {xb::Value::array({301, 302, 303, {}}), xb::T("Eine Tätigkeit beginnen [Strg+N]"),
                              noAction, pp},
                             true);
    EZB2 = new VykPushButton(da, nullptr, gui::Point{95, 145}, gui::Size{18, 30},
                             {xb::Value::array({308, 309, 310, {}}),
                              xb::T("Individuellen Text der letzten Buchung bearbeiten [F10]"), noAction, pp},
                             true);
    EZB3 = new VykPushButton(da, nullptr, gui::Point{22, 72}, gui::Size{72, 72},
                             {xb::Value::array({312, 313, 314, 311}), xb::T("Die aktuelle Tätigkeit beenden. [Strg+S]"),
                              noAction, pp},
                             true);

    EZB5 = new gui::XbpStatic(da, nullptr, gui::Point{22, 145}, gui::Size{72, 30},
                              {{gui::XBP_PP_BGCLR, xb::Value(mainBlue())},
                               {gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_PINK)}},
                              true);
    EZB5->clipSiblings = true;

    // A child of EZB5, so its position is relative to that panel: a margin of 3 on all sides turns
    // 72 by 30 into 66 by 24.
    AktZeit = new gui::XbpStatic(EZB5, nullptr, gui::Point{3, 3}, gui::Size{66, 24},
                                 {{gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_BACKGROUND)},
                                  {gui::XBP_PP_COMPOUNDNAME, xb::Value("14.Arial")}});
    AktZeit->options = gui::XBPSTATIC_TEXT_CENTER | gui::XBPSTATIC_TEXT_VCENTER;
    AktZeit->clipSiblings = true;
    // Cut to hours and minutes exactly as ChkUhrzeit does, because that function compares its
    // reading with this caption.
    AktZeit->caption = xb::Value(xb::timeOfDay().substr(0, 5));

    AktDauer = new gui::XbpStatic(da, nullptr, gui::Point{22, 41}, gui::Size{72, 30},
                                  {{gui::XBP_PP_FGCLR, xb::Value(mainBlue())},
                                   {gui::XBP_PP_BGCLR, xb::Value(mainLightGrey())},
                                   {gui::XBP_PP_COMPOUNDNAME, xb::Value("14.Arial")}});
    AktDauer->options = gui::XBPSTATIC_TEXT_CENTER | gui::XBPSTATIC_TEXT_VCENTER;
    AktDauer->clipSiblings = true;
    AktDauer->caption = xb::Value("");
    // The cargo holds the start time of the running booking; empty text means that none is
    // running.
    AktDauer->cargo = xb::Value("");
}

PYX& PYX::create(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
                 std::optional<gui::Size> aSize, std::optional<gui::PresParams> aPP, std::optional<bool> lVisible) {
    gui::XbpDialog::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
    Logo->create();
    BuBtn_Ra->create();
    EZB1->create();
    EZB2->create();
    EZB3->create();
    // Ending is blocked until AktPyxDt finds an open booking and enables the button.
    EZB3->disable();
    // EZB5 has to exist before AktZeit, which lies inside it.
    EZB5->create();
    AktZeit->create();
    AktDauer->create();
    return *this;
}

}  // namespace layout

NewForm::NewForm(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
                 std::optional<gui::Size> aSize, gui::PresParams aPP, std::optional<bool> lVisible)
    : layout::PYX(oParent, oOwner, aPos, aSize, std::move(aPP), lVisible) {}

NewForm::~NewForm() {
    // The tip window and the thread go before the controls they point to.
    oTooltip.reset();
    oStatusLeiste.reset();
}

// Returns NewForm and not the layout class, so a chained call keeps the full type.
NewForm& NewForm::create(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
                         std::optional<gui::Size> aSize, std::optional<gui::PresParams> aPP,
                         std::optional<bool> lVisible) {
    layout::PYX::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
    return *this;
}

// Measures the drawing area at once, so the dialog needs its size by now. The right part has a
// fixed 120 pixels and the status text gets the rest: a width of 450 gives 330, and ArbPlatz
// starts at 330.
Statusleiste::Statusleiste(gui::XbpDialog* oDlg) {
    gui::XbpIWindow* da = oDlg->drawingArea();
    const gui::Size s = da->currentSize();
    nLeistenhoehe = 22;
    nAPb = 120;
    nAUb = s.w - nAPb;
    aGr = {s.w, nLeistenhoehe};
    const xb::Value white(gui::GRA_CLR_WHITE);
    Leiste = new gui::XbpStatic(da, nullptr, gui::Point{0, 0}, gui::Size{s.w, nLeistenhoehe},
                                {{gui::XBP_PP_BGCLR, white}, {gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    Leiste->caption = xb::Value("");
    Leiste->options = gui::XBPSTATIC_TEXT_VCENTER;
    Leiste->clipSiblings = true;
    AktUserStatus = new gui::XbpStatic(Leiste, nullptr, gui::Point{8, 1}, gui::Size{nAUb, 20},
                                       {{gui::XBP_PP_BGCLR, white}});
    AktUserStatus->caption = xb::Value("");
    AktUserStatus->options = gui::XBPSTATIC_TEXT_VCENTER;
    AktUserStatus->clipSiblings = true;
    ArbPlatz = new gui::XbpStatic(Leiste, nullptr, gui::Point{nAUb, 1}, gui::Size{nAPb, 20},
                                  {{gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_DARKGRAY)}, {gui::XBP_PP_BGCLR, white}});
    ArbPlatz->caption = xb::Value("");
    ArbPlatz->options = gui::XBPSTATIC_TEXT_VCENTER;
    ArbPlatz->clipSiblings = true;
}

Statusleiste& Statusleiste::create() {
    Leiste->create();
    AktUserStatus->create();
    ArbPlatz->create();
    return *this;
}

// Works from the new width, not from the one stored at the start: at 600 the status text becomes
// 480 wide and ArbPlatz moves to 480. Height and the width of ArbPlatz stay fixed, so the latter
// is only moved.
Statusleiste& Statusleiste::resize(gui::XbpDialog* oDlg) {
    aGr = oDlg->drawingArea()->currentSize();
    Leiste->setSize({aGr.w, nLeistenhoehe});
    AktUserStatus->setSize({aGr.w - nAPb, 20});
    ArbPlatz->setPos({aGr.w - nAPb, 1});
    return *this;
}

// The day is padded to two places and trimmed, so the 5th shows as "5". The year is padded to five
// places on purpose: " 2024" brings its own blank after the month.
std::string dateLabelText() {
    const xb::Date d = xb::today();
    return vykDOW(d) + " " + xb::ltrim(xb::str(double(xb::dateDay(d)), 2)) + llr("A00T00") + vykMonth(d) +
           xb::str(double(xb::dateYear(d)), 5);
}

// Called without an argument, SetAppWindow just returns the current application window. The result
// is null when there is none or when it is another kind of window, so callers test it before use.
NewForm* mainWindow() { return dynamic_cast<NewForm*>(gui::SetAppWindow()); }

}  // namespace pyx::app
