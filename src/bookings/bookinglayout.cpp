/*
 * Builds the single-booking dialog as a bare form. The constructor makes the controls at fixed
 * places in the drawing area, with y counted from the bottom edge, and create() then brings the
 * dialog into being before its children. OK writes the controls in editControls back through their
 * data links and posts xbeP_Close; Cancel posts the same event without writing, so the event
 * itself does not tell which button was pressed. A deriving class has to fill editControls, or OK
 * merely closes.
 */
#include "bookings/bookinglayout.h"

#include "bookings/subjectsle.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "ui/datesle.h"
#include "ui/statics.h"
#include "ui/wizard.h"

namespace pyx {

namespace {

// Constructs the control without creating it, so that type, options and caption are in place when
// ZeitB1g::create() calls its create(). Vertical centring is a text option and is left out for
// group boxes.
gui::XbpStatic* label(gui::XbpWindow* parent, gui::Point p, gui::Size s, const char* caption,
                      int type = gui::XBPSTATIC_TYPE_TEXT, gui::PresParams pp = transparentBackground()) {
    auto* st = new gui::XbpStatic(parent, nullptr, p, s, std::move(pp));
    st->type = type;
    if (type == gui::XBPSTATIC_TYPE_TEXT) st->options = gui::XBPSTATIC_TEXT_VCENTER;
    st->caption = xb::Value(caption);
    return st;
}

gui::XbpSLE* timeField(gui::XbpWindow* parent, gui::Point p) {
    auto* e = new gui::XbpSLE(parent, nullptr, p, gui::Size{50, 22});
    e->bufferLength = 5;
    e->tabStop = true;
    return e;
}

using gui::withFont;

}  // namespace

namespace layout {

ZeitB1g::ZeitB1g(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                 std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{1088, 304}),
                     size.value_or(gui::Size{0, 0}), withFont(std::move(pp)), visible.value_or(false)) {
    // Applies when the caller gives no size. The employee line starts at y 332 and is 36 high, so
    // it ends exactly at the client height of 368.
    if (!size) clientSize = {424, 368};
    taskList = true;
    setTitle("ZeitB1g");
    gui::XbpWindow* da = drawingArea();
    Mitarbeiter = label(da, {0, 332}, {424, 36}, "Name Vorname", gui::XBPSTATIC_TYPE_TEXT,
                        {{gui::XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")},
                         {gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_BLUE)},
                         {gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    ZBu1gRt = label(da, {8, 64}, {408, 262}, "Zeitbuchung", gui::XBPSTATIC_TYPE_GROUPBOX);
    DtBez = label(da, {20, 284}, {80, 22}, "Datum:");
    Dt = new DTpSLE(da, nullptr, gui::Point{104, 284}, gui::Size{90, 22});
    Dt->bufferLength = 10;
    Dt->tabStop = true;
    BetreffBez = label(da, {20, 254}, {80, 22}, "Betreff:");
    Betreff = new BetreffSLE(da, this, gui::Point{104, 254}, gui::Size{256, 22});
    Betreff->bufferLength = 48;
    Betreff->tabStop = true;
    // The frame spans y 200 to 250. BetrInfo1 (222 to 240) stands above BetrInfo2 (204 to 222), so
    // the lines touch without overlapping.
    RaBetrInfo = label(da, {104, 200}, {256, 50}, "Gruppe", gui::XBPSTATIC_TYPE_GROUPBOX);
    BetrInfo1 = label(da, {112, 222}, {240, 18}, "");
    BetrInfo2 = label(da, {112, 204}, {240, 18}, "");
    vonZBez = label(da, {20, 170}, {80, 22}, "Startzeit:");
    vonZ = timeField(da, {104, 170});
    bisZBez = label(da, {20, 140}, {80, 22}, "Endzeit:");
    bisZ = timeField(da, {104, 140});
    BuInfoFn = label(da, {20, 116}, {200, 20}, " Buchungsinfo");
    BuInfoTxt = new gui::XbpMLE(da, nullptr, gui::Point{20, 72}, gui::Size{384, 44});
    BuInfoTxt->horizScroll = false;
    BuInfoTxt->tabStop = true;
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{204, 30}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("Ok");
    BtnOK->tabStop = true;
    // The list is read at the click, so controls that a deriving class adds after this constructor
    // are included. Writing back comes before the close event is posted.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        for (gui::XbpWindow* c : editControls) writeBackDataLink(c);
        gui::PostAppEvent(gui::xbeP_Close);
    };
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{316, 30}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Abbrechen");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close);
    };
    Status = label(da, {0, 0}, {424, 22}, "", gui::XBPSTATIC_TYPE_TEXT,
                   {{gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_DARKGRAY)},
                    {gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)}});
}

// The dialog must exist before its children are created. The list is kept by hand: a control added
// in the constructor needs an entry here too.
ZeitB1g& ZeitB1g::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                         std::optional<bool> visible) {
    OkCancelDialog::create(parent, owner, pos, size, pp, visible);
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             Mitarbeiter, ZBu1gRt, DtBez, Dt, BetreffBez, Betreff, RaBetrInfo, BetrInfo1, BetrInfo2, vonZBez, vonZ,
             bisZBez, bisZ, BuInfoFn, BuInfoTxt, BtnOK, BtnCancel, Status})
        w->create();
    return *this;
}

}  // namespace layout

}  // namespace pyx
