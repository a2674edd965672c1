/*
 * Gives a push button a face drawn from one of four bitmaps, and can hand a window a key press as
 * if it had been typed. BitmapButtonElement::fromValue() turns a run-time array into typed
 * settings, which the constructor spreads over the button. From then on each repaint goes through
 * the draw callback to DrawBtn(), which asks bitmapFor() for the id that suits the current state.
 * SENDMESSAGEA() is independent of the button and works on any live, created window.
 */
#include "ui/vykbutton.h"

#include "platform/gui/app.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/constants.h"

namespace pyx {

namespace {

// An element's first entry read as a bitmap id; 0 for none.
int bitmapId(const xb::Value& v) { return v.isNum() ? int(v.num()) : 0; }

}  // namespace

// The order is bitmaps, tip text, action block, presentation parameters. An entry that is absent
// or of the wrong type keeps its default and does not stop the later ones from being read.
BitmapButtonElement BitmapButtonElement::fromValue(const xb::Value& element) {
    BitmapButtonElement e;
    if (!element.isArray()) return e;
    const xb::Array& a = *element.arr();
    if (a.size() > 0) e.bitmaps = a[0];
    if (a.size() > 1 && a[1].isText()) e.toolTipText = a[1].str();
    if (a.size() > 2 && a[2].isBlock()) {
        xb::BlockPtr block = a[2].blockFn();
        // The block is captured by value, so it stays alive with the action after the array is
        // gone. It receives the two message parameters but not the window.
        e.action = [block](const xb::Value& mp1, const xb::Value& mp2, gui::XbpWindow*) {
            std::vector<xb::Value> args{mp1, mp2};
            (*block)(args);
        };
    }
    if (a.size() > 3 && a[3].isArray()) {
        for (const xb::Value& pair : *a[3].arr()) {
            if (!pair.isArray()) continue;
            const xb::Array& kv = *pair.arr();
            if (kv.size() < 2 || !kv[0].isNum()) continue;
            e.pp.emplace_back(int(kv[0].num()), kv[1]);
        }
    }
    return e;
}

VykPushButton::VykPushButton(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
                             std::optional<gui::Size> aSize, const BitmapButtonElement& aElement,
                             std::optional<bool> lVisible)
    : gui::XbpPushButton(oParent, oOwner, aPos, aSize, aElement.pp, lVisible) {
    tabStop = true;
    nBmpTraClr = 4;
    drawMode = gui::XBP_DRAW_OWNER;
    // The callback holds this, so it is valid only while the button stays at its address.
    draw = [this](gui::PresSpace& ps, const gui::DrawInfo& info, gui::XbpPushButton* btn) { DrawBtn(ps, info, btn); };
    setBitmaps(aElement.bitmaps);
    toolTipText = aElement.toolTipText;
    // An empty action is replaced by one that does nothing, so activate can be called without a
    // test.
    activate = aElement.action ? aElement.action : gui::Callback([](const xb::Value&, const xb::Value&, gui::XbpWindow*) {});
}

void VykPushButton::setBitmaps(const xb::Value& bitmaps) {
    if (bitmaps.isArray()) {
        const xb::Array& a = *bitmaps.arr();
        nBmpStandard = a.size() > 0 ? bitmapId(a[0]) : 0;
        nBmpHilite = a.size() > 1 ? bitmapId(a[1]) : 0;
        nBmpPressed = a.size() > 2 ? bitmapId(a[2]) : 0;
        // Only the inactive bitmap falls back to the standard one: {10, 11} gives standard 10,
        // hilite 11, pressed 0 and inactive 10. A single number serves all four states.
        nBmpInactive = a.size() > 3 && bitmapId(a[3]) != 0 ? bitmapId(a[3]) : nBmpStandard;
    } else {
        nBmpStandard = nBmpHilite = nBmpPressed = nBmpInactive = bitmapId(bitmaps);
    }
    // The caption holds the standard id; the face is drawn by DrawBtn alone.
    if (status() == gui::XBP_STAT_CREATE) {
        setCaption(xb::Value(nBmpStandard));
        invalidateRect();
    } else {
        // Before creation there is no window to repaint, so the id is only stored.
        caption = xb::Value(nBmpStandard);
    }
}

VykPushButton& VykPushButton::create(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos,
                                     std::optional<gui::Size> aSize, std::optional<gui::PresParams> aPP,
                                     std::optional<bool> lVisible) {
    gui::XbpPushButton::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
    return *this;
}

int VykPushButton::bitmapFor(int controlState, int drawState) const {
    int bmp = nBmpStandard;
    if (controlState == gui::XBP_CTRLSTATE_HOT)
        bmp = nBmpHilite;
    else if (controlState == gui::XBP_CTRLSTATE_DISABLED)
        bmp = nBmpInactive;
    // Tested last, so a pressed button shows its pressed bitmap even while hot. The draw state is
    // a set of bits, hence the mask.
    if (drawState & gui::XBP_DRAWSTATE_SELECTED) bmp = nBmpPressed;
    return bmp;
}

void VykPushButton::DrawBtn(gui::PresSpace& oPS, const gui::DrawInfo& aInfo, gui::XbpPushButton* oBtn) {
    const int bmp = bitmapFor(oBtn ? oBtn->controlState() : gui::XBP_CTRLSTATE_NORMAL, aInfo.state);
    // A missing bitmap draws nothing (the face stays empty).
    gui::XbpBitmap bitmap;
    bitmap.create();
    // The bitmap is loaded afresh for each paint, so a changed id takes effect with the next one.
    // The transparent colour must be set before drawing.
    if (bmp != 0 && bitmap.load(bmp)) {
        bitmap.transparentClr = nBmpTraClr;
        bitmap.draw(&oPS, {0, 0});
    }
    bitmap.destroy();
}

namespace {

// The toolkit's key code of a Windows virtual-key code; 0 for none.
int keyCodeOfVirtualKey(std::intptr_t vk) {
    if (vk == 8 || vk == 9 || vk == 13 || vk == 27 || vk == 32) return int(vk);
    if (vk >= '0' && vk <= '9') return int(vk);
    // Letters become small ones whatever the shift state: 65 for A gives 97. In the next range
    // 65536 is added, so 112 (F1) gives 65648.
    if (vk >= 'A' && vk <= 'Z') return int(vk - 'A' + 'a');
    if ((vk >= 33 && vk <= 46) || (vk >= 112 && vk <= 123)) return 65536 + int(vk);
    return 0;
}

}  // namespace

double SENDMESSAGEA(gui::XbpWindow* hWnd, int nMsg, std::intptr_t wParam, std::intptr_t lParam) {
    // Only key-down messages are served. Any other message, a key without a code or an unusable
    // window gives -1; a key handed over gives 0, whatever the window did with it.
    if (nMsg != WM_KEYDOWN) return -1;
    const int key = keyCodeOfVirtualKey(wParam);
    if (key == 0) return -1;
    return gui::onGui([&]() -> double {
        // Checked inside the GUI call and not before it, since the window could go away before the
        // call gets its turn.
        if (!hWnd || !gui::isLive(hWnd) || hWnd->status() != gui::XBP_STAT_CREATE) return -1;
        // Handled at once, as the window procedure would, not queued.
        hWnd->handleEvent(gui::xbeP_Keyboard, xb::Value(key), {});
        return 0;
    });
}

}  // namespace pyx
