/*
 * Works out window positions and sizes, and moves a browse's cursor to a wanted record. The
 * geometry functions calculate from current sizes and positions. The browse functions build on
 * currentKey and compareKeys: one reads the index key of an area's current record, the other tells
 * which way to go. Because the database calls act on the selected work area, the helpers here
 * select the browse's area first and put the former one back afterwards. showFoundRecord finds the
 * direction and leaves the cursor work to showFound.
 */
#include "ui/placement.h"

#include <algorithm>

#include "platform/dbe/dbe.h"
#include "platform/gui/browse.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window.h"
#include "platform/xbase/expr.h"
#include "system/winsvc.h"

namespace pyx {

namespace {

// INT(): cuts toward zero.
int half(int v) { return v / 2; }

// A window of width 0 that is no dialog keeps that size, so centring then places its corner, not
// its middle, at the centre.
gui::Size sizeForCentring(gui::XbpWindow* w) {
    gui::Size s = w->currentSize();
    if (s.w == 0)
        if (auto* d = dynamic_cast<gui::XbpDialog*>(w)) s = d->clientSize;
    return s;
}

// The key of the current record in the controlling order of the area, or nil.
xb::Value currentKey(int area) {
    const int before = dbe::SELECT();
    if (area > 0 && area != before) dbe::DBSELECTAREA(area);
    xb::Value key;
    // Without an open table or a controlling order the key stays nil, which XbPosKor takes as the
    // sign not to walk.
    if (dbe::USED() && dbe::ordSetFocus() > 0) {
        const std::string text = dbe::ORDKEY();
        if (!text.empty()) key = xb::evalText(text);
    }
    if (area > 0 && area != before) dbe::DBSELECTAREA(before);
    return key;
}

// -1, 0, 1 as keys compare in index order (texts byte by byte).
int compareKeys(const xb::Value& a, const xb::Value& b) {
    if (a.isText() && b.isText()) {
        // Only the sign of compare is defined, so it is reduced to -1, 0 or 1. A text that begins
        // another sorts first: "AB" before "ABC".
        int c = a.str().compare(b.str());
        return c < 0 ? -1 : c > 0;
    }
    double x = 0, y = 0;
    if (a.isNum() && b.isNum()) {
        x = a.num(), y = b.num();
    } else if (a.isDate() && b.isDate()) {
        x = double(a.date().jd), y = double(b.date().jd);
    } else if (a.isLogical() && b.isLogical()) {
        x = a.logical(), y = b.logical();
    } else {
        return 0;  // keys of different kinds: nothing to walk by
    }
    return x < y ? -1 : x > y;
}

// The type test must come first: compareKeys also gives 0 for keys of different kinds, so nil and
// a text would pass as equal.
bool sameKey(const xb::Value& a, const xb::Value& b) {
    if (a.type() != b.type()) return false;
    return compareKeys(a, b) == 0;
}

int browseArea(gui::XbpBrowse* b) { return b->workArea() > 0 ? b->workArea() : dbe::SELECT(); }

}  // namespace

bool pairGiven(const xb::Value& v) {
    // The size is tested before the elements are read; further elements after the second do no
    // harm.
    return v.isArray() && v.arr()->size() >= 2 && (*v.arr())[0].isNum() && (*v.arr())[1].isNum();
}

xb::Value pairOf(int a, int b) { return xb::Value::array({xb::Value(double(a)), xb::Value(double(b))}); }

gui::Point ZENTRPOS(gui::XbpWindow* dlg, gui::XbpWindow* ref) {
    const gui::Size rs = ref->currentSize();
    const gui::Point rp = ref->currentPos();
    const gui::Size ds = sizeForCentring(dlg);
    // With ref 800 wide at x 100 and a dialog 300 wide, x is 250 + 100 = 350. A dialog larger than
    // ref gets a negative half and juts out evenly on both sides.
    return {half(rs.w - ds.w) + rp.x, half(rs.h - ds.h) + rp.y};
}

gui::Point& WINPOSKORR(gui::Point& pos, gui::Size size) {
    const int total = MONISIZEX();
    const int right = pos.x + size.w;
    const int top = pos.y + size.h;
    if (pos.x < 0)
        pos.x = 0;
    else if (right > total)
        pos.x = std::max(0, total - size.w);
    // Asked only now, because correcting x can move the window onto a monitor of another height.
    const int monY = MONISIZEY(pos.x);
    // top < size.h means pos.y < 0. With a height of 1000, a window 600 high at y -20 goes to 0,
    // and one at y 500 goes to 400. One 1100 high goes to -100, which keeps its top edge on the
    // monitor.
    if (top < size.h)
        pos.y = size.h <= monY ? 0 : monY - size.h;
    else if (top > monY)
        pos.y = monY - size.h;
    return pos;
}

xb::Value WINPOSKORR(const xb::Value& aPos, const xb::Value& aSize) {
    auto p = gui::pointFrom(aPos);
    auto s = gui::sizeFrom(aSize);
    if (!p || !s) return aPos;
    WINPOSKORR(*p, *s);
    // p and s are copies, so the corrected numbers have to be written back into the caller's
    // array.
    xb::Array& a = *aPos.arr();
    a[0] = xb::Value(p->x);
    a[1] = xb::Value(p->y);
    return aPos;
}

gui::Point LEFTTOPPOS(gui::XbpWindow* dlg, gui::XbpWindow* ref, std::optional<gui::Point> offset) {
    const gui::Size rs = ref->currentSize();
    const gui::Point rp = ref->currentPos();
    const gui::Size ds = dlg->currentSize();
    const gui::Point off = offset.value_or(gui::Point{0, 0});
    // y grows upwards, so the dialog's own height comes off ref's top edge: 100 + 600 - 200 - 30 =
    // 470 for ref at y 100 and 600 high, a dialog 200 high and offset.y 30.
    gui::Point p{rp.x + off.x, rp.y + rs.h - ds.h - off.y};
    if (p.y < 0) p.y = 0;
    return p;
}

void ZENTRWIN(gui::XbpWindow* win, gui::XbpWindow* ref) {
    const gui::Size rs = ref->currentSize();
    const gui::Size ws = win->currentSize();
    gui::Point p{half(rs.w - ws.w), half(rs.h - ws.h)};
    // A window that is not top-level gets the bare offset, which is right when ref is its parent.
    // A top-level one also needs ref's own position.
    if (win->isTopLevel()) {
        const gui::Point rp = ref->currentPos();
        p.x += rp.x;
        p.y += rp.y;
    }
    win->hide();
    win->setPos(p);
    win->show();
}

gui::Size WINSIZEKORR(gui::XbpDialog* dlg, int extraHeight, bool keepWidth) {
    const int outerW = dlg->currentSize().w;
    // minX starts at the outer width, so a dialog without children keeps that as its client width.
    // minY starts at 0, so a gap below the lowest child is not added again at the top.
    int minX = outerW, maxX = 0, minY = 0, maxY = 0;
    if (gui::XbpWindow* area = dlg->drawingArea()) {
        for (gui::XbpWindow* c : area->childList()) {
            const gui::Point p = c->currentPos();
            const gui::Size s = c->currentSize();
            if (!keepWidth) minX = std::min(p.x, minX);
            maxX = std::max(p.x + s.w, maxX);
            minY = std::min(p.y, minY);
            maxY = std::max(p.y + s.h, maxY);
        }
    }
    // Children from x 10 to 300 give 300 + 10 = 310.
    const int clientW = keepWidth ? std::max(maxX, outerW) : maxX + minX;
    const int clientH = maxY + minY + extraHeight;
    const gui::Rect frame = dlg->calcFrameRect({0, 0, clientW, clientH});
    return {frame.x2 - frame.x1, frame.y2 - frame.y1};
}

void XbPosKor(gui::XbpBrowse* browse, bool descending) {
    const int area = browseArea(browse);
    // Must be read before the refresh, which can leave the cursor on another record.
    const xb::Value oldKey = currentKey(area);
    browse->refreshAll();
    browse->forceStable();
    if (oldKey.isNil()) return;
    xb::Value key = currentKey(area);
    if (sameKey(key, oldKey)) return;

    // One row towards the old key; false when the cursor could not move.
    auto step = [&](bool towardsSmaller) {
        // In a descending browse smaller keys lie further down, so the direction turns round.
        const bool up = towardsSmaller != descending;
        if (up)
            browse->up();
        else
            browse->down();
        browse->forceStable();
        // At either end key keeps its last value and the caller's loop stops; otherwise a key
        // beyond the table's ends would loop forever.
        if (up ? browse->hitTop() : browse->hitBottom()) return false;
        key = currentKey(area);
        return true;
    };
    // First back to a key not above the old one, then forward to the first not below it. With 10,
    // 20, 40 left, old key 30 and the cursor on 40, the first loop stops on 20 and the second on
    // 40 again.
    while (compareKeys(key, oldKey) > 0)
        if (!step(true)) break;
    while (compareKeys(key, oldKey) < 0)
        if (!step(false)) break;
}

void showFound(gui::XbpBrowse* browse, const std::function<bool()>& onFound, const std::function<void()>& goFound,
               bool below) {
    browse->forceStable();
    const int fit = std::max(1, browse->rowCount());
    const int p = std::clamp(browse->rowPos(), 1, fit);
    const int filled = std::max(1, browse->shownRows());
    // Among the rows shown? The source looks below and above the cursor row
    // and comes back to it.
    bool among = onFound();
    int offset = 0;
    for (int dir : {1, -1}) {
        if (among || !browse->skipBlock) break;
        // With 8 rows filled and the cursor in row 3, at most 5 rows are tried below and 2 above.
        const int most = dir > 0 ? filled - p : p - 1;
        int moved = 0;
        while (moved < most && browse->skipBlock(dir, browse) == dir) {
            ++moved;
            if ((among = onFound())) break;
        }
        // moved counts just the steps that succeeded, so this brings the source back to the cursor
        // row even after it met the end of the data.
        if (moved > 0) browse->skipBlock(-int64_t(dir) * moved, browse);
        if (among) offset = dir * moved;
    }
    if (!among) {
        // The source on the row that leaves the one found at the edge once
        // the cursor has walked to it.
        goFound();
        // With 10 rows and the cursor in row 4, a row lying below needs the source 6 back, and 6
        // steps down then reach row 10. One lying above needs it 3 forward, and 3 steps up reach
        // row 1.
        const int64_t lead = below ? -(fit - p) : p - 1;
        if (lead != 0 && browse->skipBlock) browse->skipBlock(lead, browse);
        browse->refreshAll();
    }
    const bool down = among ? offset > 0 : below;
    // At most one screen of steps, so the loop ends even if onFound never becomes true.
    for (int k = 0; k < fit && !onFound(); ++k) {
        if (down)
            browse->down();
        else
            browse->up();
        if (browse->hitTop() || browse->hitBottom()) break;
    }
    browse->refreshAll();
}

void showFoundRecord(gui::XbpBrowse* browse, int64_t recNo) {
    const int area = browseArea(browse);
    dbe::WorkArea* a = dbe::workspace().findArea(area);
    if (!a || !a->used()) return;
    auto inArea = [area](auto f) {
        const int before = dbe::SELECT();
        if (area != before) dbe::DBSELECTAREA(area);
        f();
        if (area != before) dbe::DBSELECTAREA(before);
    };
    const int64_t from = a->recNo();
    // Which side of the cursor row the record lies on, in index order.
    // (The end of the table lies after every record.)
    int side = a->eof() ? -1 : 0;
    if (from != recNo && !a->eof()) {
        const xb::Value here = currentKey(area);
        // The record is visited just to read its key. The area must return to the cursor's record
        // before showFound, which counts rows from there.
        inArea([&] { dbe::DBGOTO(recNo); });
        const xb::Value there = currentKey(area);
        inArea([&] { dbe::DBGOTO(from); });
        side = compareKeys(there, here);
        if (a->ordDescend()) side = -side;
        // Equal keys, or no index at all (both keys nil), leave the record number to decide: from
        // 5 to 9 counts as below.
        if (side == 0) side = recNo > from ? 1 : -1;
    }
    showFound(
        browse, [a, recNo] { return a->recNo() == recNo; },
        [&] { inArea([&] { dbe::DBGOTO(recNo); }); }, side >= 0);
}

std::shared_ptr<gui::XbpBitmap> TBMP(int resourceId, std::optional<int> transparentColour) {
    auto bmp = std::make_shared<gui::XbpBitmap>();
    bmp->create();
    bmp->load(resourceId);
    // A given 0 is used as a colour; 15 stands in only when nothing was passed.
    bmp->transparentClr = transparentColour.value_or(15);
    return bmp;
}

}  // namespace pyx
