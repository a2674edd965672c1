/*
 * Shows a progress window for work that keeps the GUI thread to itself. After create, start sets
 * title, text and an empty bar and measures the bar frame; from then on the work calls zeige with
 * a fraction, which becomes a pixel length in bar_. The frame holds pointers to bar_ and color, so
 * the dialog changes the number and asks for a repaint. The cancel button only posts a close
 * event, which a zeige call takes from the queue, confirms with the user and reports as -1.
 */
#include "ui/busy.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "dialogs/messages.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"
#include "ui/modalloop.h"

namespace pyx {

namespace {

constexpr gui::Size kDefaultSize{411, 186};

// The sunken frame the bar grows in. It paints the bar from its length, so
// the bar survives a repaint of the window.
class BarFrame : public gui::XbpStatic {
public:
    // length and color are kept as pointers and read at each paint, so they must point to values
    // that live as long as the frame; InArb passes its own members.
    BarFrame(gui::XbpWindow* parent, const int* length, const int* color)
        : gui::XbpStatic(parent, nullptr, gui::Point{4, 72}, gui::Size{394, 20}), length_(length), color_(color) {
        type = gui::XBPSTATIC_TYPE_RECESSEDBOX;
        clipSiblings = true;
    }

protected:
    void paintPane(QPainter& p, const QRect& dirty) override {
        gui::XbpStatic::paintPane(p, dirty);
        const int h = p.device() ? p.device()->height() : 20;
        const int w = p.device() ? p.device()->width() : 394;
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The one-pixel border stays free: a frame 394 wide has 392 pixels of interior, x 1 to
        // 392. The white ground must come before the bar, or it would cover it.
        p.drawRect(QRect(1, 1, w - 2, h - 2));
        if (*length_ > 0) {
            p.setBrush(gui::colorOf(*color_).value_or(QColor(Qt::red)));
            // x 1 .. length (inclusive), y 1 .. interior height, bottom-left origin
            p.drawRect(QRect(1, 1, *length_, h - 2));
        }
        p.restore();
    }

private:
    const int* length_;
    const int* color_;
};

using gui::withFont;
gui::PresParams background(int code) {
    gui::PresParams pp;
    gui::ppSet(pp, gui::XBP_PP_BGCLR, xb::Value(code));
    return pp;
}
// The desktop counts as standing at the origin; another parent adds its own position. A 411 x 186
// window over a 1011 x 786 parent at {100, 50} lands at {400, 350}. A parent smaller than the
// window gives a negative offset, so the window overlaps it on both sides.
gui::Point centredOver(gui::XbpWindow* parent, gui::Size s) {
    gui::XbpWindow* p = parent ? parent : gui::AppDesktop();
    const gui::Size ps = p->currentSize();
    const gui::Point pp = p->isDesktop() ? gui::Point{} : p->currentPos();
    return {(ps.w - s.w) / 2 + pp.x, (ps.h - s.h) / 2 + pp.y};
}

}  // namespace

// The position argument is unnamed and has no effect here. Without a visible argument the window
// starts hidden, and start shows it.
InArb::InArb(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point>, std::optional<gui::Size> size,
             gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpDialog(parent ? parent : gui::AppDesktop(), owner, centredOver(parent, size.value_or(kDefaultSize)),
                     size.value_or(kDefaultSize), withFont(std::move(pp)), visible.value_or(false)) {
    cCancelTxt = xb::T("Der Vorgang ist unvollständig! Wirklich abbrechen?");
    setTitle("InArbeit");
    taskList = true;
    minButton = false;
    maxButton = false;
    gui::XbpWindow* da = drawingArea();
    Hintergrund = new gui::XbpStatic(da, nullptr, gui::Point{0, 96}, gui::Size{402, 78}, background(0));
    Hintergrund->clipSiblings = true;
    InfoSymbol = new gui::XbpStatic(da, nullptr, gui::Point{13, 108}, gui::Size{32, 32}, background(0));
    InfoSymbol->type = gui::XBPSTATIC_TYPE_SYSICON;
    InfoSymbol->caption = xb::Value(gui::XBPSTATIC_SYSICON_ICONINFORMATION);
    InfoSymbol->clipSiblings = true;
    Meldung = new gui::XbpMLE(da, nullptr, gui::Point{62, 105}, gui::Size{323, 38}, background(0));
    Meldung->border = false;
    Meldung->horizScroll = false;
    Meldung->vertScroll = false;
    Balkenrahmen = new BarFrame(da, &bar_, &color);
    gui::PresParams bp = background(gui::XBPSYSCLR_BUTTONMIDDLE);
    gui::ppSet(bp, gui::XBP_PP_FGCLR, xb::Value(gui::XBPSYSCLR_BUTTONTEXT));
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{160, 11}, gui::Size{100, 30}, bp);
    BtnCancel->setCaption("Abbrechen");
    BtnCancel->tabStop = true;
    // Closing is posted rather than done, so the button's action returns first and the question is
    // asked inside zeige, where the answer can reach the work.
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
}

InArb& InArb::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                     std::optional<gui::Size> size, std::optional<gui::PresParams> pp, std::optional<bool> visible) {
    gui::XbpDialog::create(parent, owner, pos, size, std::move(pp), visible);
    Hintergrund->create();
    InfoSymbol->create();
    Meldung->create();
    Balkenrahmen->create();
    BtnCancel->create();
    return *this;
}

void InArb::redrawBar() {
    // The work holds the GUI thread: paint now rather than on the next event.
    if (QWidget* w = Balkenrahmen->widget()) w->repaint();
}

InArb& InArb::start(const std::string& cTitle, const std::string& cText, const xb::Value&) {
    // The modal state is set before show, and only when parent and owner differ.
    if (parent() != owner()) setModalState(gui::XBP_DISP_APPMODAL);
    setTitle(cTitle.empty() ? "In Arbeit..." : cTitle);
    Meldung->setData(xb::Value(cText.empty() ? "Bitte etwas Geduld..." : cText));
    const gui::Size s = Balkenrahmen->currentSize();
    // zeige multiplies its fraction by this width, so start has to run before the first zeige. A
    // frame of 394 x 20 gives 392 x 18.
    interior_ = {s.w - 2, s.h - 2};
    bar_ = 0;
    show();
    gui::SetAppFocus(BtnCancel);
    redrawBar();
    return *this;
}

int InArb::zeige(const std::string& cTitle, const std::string& cText, const xb::Value& nFraction) {
    const double f = nFraction.isNum() ? nFraction.num() : 0;
    int result = 1;
    // Truncation means the bar grows only once a whole further pixel is reached: 0.5 of 392 is
    // 196, and 0.501 is still 196, so that call repaints nothing. A fraction that is not a number
    // counts as 0.
    const int len = int(std::trunc(interior_.w * f));
    if (len > bar_) {
        bar_ = len;
        redrawBar();
    } else if (len < bar_) {
        // A smaller fraction means a new run, and the bar is emptied instead of shortened. After
        // 196 pixels, a call with 0.25 draws 0, and the next call with 0.25 draws 98.
        bar_ = 0;
        redrawBar();
    }
    if (!cTitle.empty()) setTitle(cTitle);
    // The work runs on the GUI thread and the event queue is seldom empty
    // while it does, so Qt's own input (a press of Cancel) would never turn
    // into an event: let it in here, at every step.
    QCoreApplication::processEvents();
    if (cText.empty()) gui::PostAppEvent(gui::xbeP_User);
    else Meldung->setData(xb::Value(cText));

    // One event at each step, not a loop: the work goes on between them.
    ModalEvent ev = nextModalEvent(1);
    if (!ev.none()) {
        ev.handle();
        if (ev.is(gui::xbeP_Close)) {
            // The question takes the focus, so the control that had it is remembered; it may be
            // gone by the time the question is answered, hence the check before the focus goes
            // back. Answering no leaves the result at 1.
            gui::XbpWindow* focus = gui::SetAppFocus();
            if (JA(this, getTitle(), cCancelTxt)) result = -1;
            if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
        } else if (ev.is(gui::xbeP_Quit)) {
            // When the program quits there is no question; the work is told to stop at once.
            result = -1;
        }
    }
    return result;
}

}  // namespace pyx
