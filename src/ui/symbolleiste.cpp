/*
 * Builds a raised strip across the top of a dialog's drawing area, fills it from left to right
 * with buttons and separators, and lets callers change a button by its id. The constructor makes
 * the strip and passes the elements to AddElements, which moves aNextPos along and collects the
 * new controls in Symbol; create() then creates the strip before its children. Later calls reach a
 * button through findButton, which compares the id held in the cargo. rebuild swaps the children
 * but keeps the old ones in retired_ until the next rebuild or the destructor deletes them.
 */
#include "ui/symbolleiste.h"

#include <QImage>
#include <QPixmap>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "ui/placement.h"

namespace pyx {

namespace {
// The bitmap of a resource id with transparent colour 15; an id the program
// does not hold gives an empty picture.
QPixmap transparentBitmap(int id) {
    std::shared_ptr<gui::XbpBitmap> bmp = TBMP(id, 15);
    if (!bmp || bmp->isEmpty()) return QPixmap();
    return QPixmap::fromImage(bmp->drawable());
}

// Gives -1 when the cargo is no array, is empty or starts with something other than a number.
// AddElements stores 0 or a positive id, so -1 matches none of its buttons.
int cargoId(const gui::XbpWindow* w) {
    const xb::Value& c = w->cargo;
    if (!c.isArray() || c.arr()->empty()) return -1;
    const xb::Value& id = (*c.arr())[0];
    return id.isNum() ? int(id.num()) : -1;
}
}  // namespace

SymbolLeiste::SymbolLeiste(gui::XbpDialog* oDlg, const std::vector<SymbolElement>& aElements, int nHeight,
                           bool transparent)
    : gui::XbpWindow(nullptr, nullptr) {
    lTransparent = transparent;
    nLeistenhoehe = nHeight;
    // With the buttons starting at y = 3, the 6 pixels taken off leave 3 free above and 3 below.
    nBtnHoehe = nLeistenhoehe - 6;
    nBtnBreite = nBtnHoehe;
    gui::XbpWindow* da = oDlg->drawingArea();
    gui::Size s = da->currentSize();
    aSize = {s.w, nLeistenhoehe};
    // y counts upwards from the bottom edge, so this puts the strip at the top: in an area 400
    // high, a strip of 30 starts at 370.
    aPos = {0, s.h - nLeistenhoehe};
    aNextPos = {4, 3};
    nNextPosX = 4;
    Leiste = new gui::XbpStatic(da, nullptr, aPos, aSize);
    Leiste->type = gui::XBPSTATIC_TYPE_RAISEDBOX;
    Leiste->clipSiblings = true;
    Leiste->clipParent = true;
    AddElements(aElements);
}

void SymbolLeiste::AddElements(const std::vector<SymbolElement>& aElements) {
    Symbol.clear();
    bool lastWasButton = false;
    for (nSymbole = 1; nSymbole <= int(aElements.size()); ++nSymbole) {
        const SymbolElement& e = aElements[size_t(nSymbole - 1)];
        if (e.text.empty()) {
            // A separator needs a button before it, so leading and repeated ones are dropped. With
            // a strip height of 30 the first button covers x 4 to 27, the separator 31 and 32, and
            // the next button starts at 36.
            if (lastWasButton) {
                aNextPos.x += 3;
                auto* sep = new gui::XbpStatic(Leiste, nullptr, aNextPos, gui::Size{2, nBtnHoehe});
                sep->type = gui::XBPSTATIC_TYPE_RECESSEDBOX;
                sep->caption = xb::Value("BtnGrupSeparator");
                sep->clipSiblings = true;
                Symbol.push_back(sep);
                aNextPos.x += 5;
                lastWasButton = false;
            }
        } else if (e.made) {
            auto* b = new gui::XbpPushButton(Leiste, nullptr, aNextPos, gui::Size{nBtnHoehe, nBtnHoehe});
            if (e.bitmapObject && !e.bitmapObject->isEmpty()) {
                b->setCaption(QPixmap::fromImage(e.bitmapObject->drawable()));
            } else if (e.bitmapId > 0) {
                if (lTransparent)
                    b->setCaption(transparentBitmap(e.bitmapId));
                else
                    b->setCaption(xb::Value(e.bitmapId));
            } else {
                b->setCaption(e.text);
            }
            // A button without a positive bitmap id gets id 0, so a search for 0 finds the first
            // of these.
            b->cargo = xb::Value::array({xb::Value(e.bitmapId > 0 ? e.bitmapId : 0), xb::Value(e.text)});
            b->clipSiblings = true;
            b->tabStop = true;
            b->activate = e.action;
            Symbol.push_back(b);
            aNextPos.x += nBtnHoehe;
            lastWasButton = true;
        }
        nNextPosX = aNextPos.x;
    }
}

SymbolLeiste::~SymbolLeiste() {
    for (gui::XbpWindow* w : retired_)
        if (gui::isLive(w)) delete w;
}

SymbolLeiste& SymbolLeiste::create() {
    Leiste->create();
    for (gui::XbpWindow* w : Symbol) w->create();
    return *this;
}

SymbolLeiste& SymbolLeiste::size() {
    gui::Size s = Leiste->parent()->currentSize();
    aSize = {s.w, nLeistenhoehe};
    aPos = {0, s.h - nLeistenhoehe};
    Leiste->hide();
    Leiste->setPosAndSize(aPos, aSize);
    Leiste->show();
    return *this;
}

gui::XbpPushButton* SymbolLeiste::findButton(int xId, int* position) const {
    int pos = 0;
    for (gui::XbpWindow* c : Leiste->childList()) {
        ++pos;
        // This test is what makes the static_cast below valid, and it passes over separators,
        // which still count in pos.
        if (c->className() != "XbpPushButton") continue;
        if (cargoId(c) != xId) continue;
        if (position) *position = pos;
        return static_cast<gui::XbpPushButton*>(c);
    }
    return nullptr;
}

SymbolLeiste& SymbolLeiste::enable(int xId) {
    if (auto* b = findButton(xId)) b->enable();
    return *this;
}

SymbolLeiste& SymbolLeiste::disable(int xId) {
    if (auto* b = findButton(xId)) b->disable();
    return *this;
}

int SymbolLeiste::exist(int xId) const {
    int pos = 0;
    return findButton(xId, &pos) ? pos : 0;
}

void SymbolLeiste::setBitmap(gui::XbpPushButton* b, int id) {
    if (lTransparent)
        b->setCaption(transparentBitmap(id));
    else
        b->setCaption(xb::Value(id));
}

int SymbolLeiste::setCaption(int xId, int xNew) {
    if (auto* b = findButton(xId)) {
        setBitmap(b, xNew);
        // The text survives the change, but the id does not: after setCaption(100, 101) the button
        // answers to 101 and no longer to 100.
        xb::Value text = b->cargo.isArray() && b->cargo.arr()->size() >= 2 ? (*b->cargo.arr())[1] : xb::Value("");
        b->cargo = xb::Value::array({xb::Value(xNew), text});
    }
    return 0;
}

SymbolLeiste& SymbolLeiste::rebuild(const std::vector<SymbolElement>& aElements) {
    // The children of the last rebuild are gone from the screen; deleting
    // them now is safe (a rebuild may run inside a button's own handler).
    for (gui::XbpWindow* w : retired_)
        if (gui::isLive(w)) delete w;
    // The pointers just deleted must leave the list before the present children are added, or they
    // would be looked at again next time.
    retired_.clear();
    for (gui::XbpWindow* c : Leiste->childList()) {
        c->destroy();
        c->setParent(nullptr);  // out of the strip's list, deleted at the next rebuild
        retired_.push_back(c);
    }
    // AddElements carries on from aNextPos, so without this reset the new row would start to the
    // right of the old one.
    aNextPos = {4, 3};
    AddElements(aElements);
    for (gui::XbpWindow* w : Symbol) w->create();
    return *this;
}

}  // namespace pyx
