/*
 * Drives an entry field whose button, F4 or Alt+Down opens a pop-up browse over one field of an
 * open table. openListbox notes the selected work area and the record, sets the list filter, seeks
 * the field's text and builds the window; closeListbox takes the value if asked and puts back what
 * was changed. Keys typed in the field or the browse update one search term, suchbegriff_, which
 * KeySeek looks up in the index. The filter block reaches the table engine by number, through a
 * mutex-guarded map. nWorkarea and nOrder must keep their values while the pop-up is open.
 */
#include "ui/dbcombosle.h"

#include <cmath>
#include <map>
#include <mutex>

#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "ui/anchored.h"

namespace pyx {

namespace {
// "a differs from b": b is neither empty nor the leading part of a.
bool differs(const std::string& a, const std::string& b) {
    return !(b.empty() || a.compare(0, b.size(), b) == 0);
}

double now() { return xb::clock().secondsSinceMidnight(); }

// The table engine filters by expression; the list filter is a C++ block.
// Each open pop-up's block is registered under a number that its filter
// expression names; a number no longer registered lets every record pass.
std::mutex gFilterMu;
std::map<int, std::function<bool()>> gFilters;
int gNextFilter = 0;

xb::Value listFilterFn(std::vector<xb::Value>& args) {
    int id = !args.empty() && args[0].isNum() ? int(args[0].num()) : 0;
    std::function<bool()> f;
    {
        std::lock_guard<std::mutex> g(gFilterMu);
        auto it = gFilters.find(id);
        if (it == gFilters.end()) return xb::Value(true);
        // Copied out so that the block runs after the lock is released; a block that opens or
        // closes another pop-up would otherwise wait on the mutex its own thread holds.
        f = it->second;
    }
    return xb::Value(f ? f() : true);
}

int registerFilter(std::function<bool()> f) {
    static std::once_flag once;
    std::call_once(once, [] { xb::registerFunction("VYKLISTFILTER", &listFilterFn); });
    std::lock_guard<std::mutex> g(gFilterMu);
    // Numbers count up from 1 and are not handed out again on removal, so an old filter expression
    // cannot reach another pop-up's block; 0 stands for an argument that is missing or not a
    // number.
    int id = ++gNextFilter;
    gFilters[id] = std::move(f);
    return id;
}

void unregisterFilter(int id) {
    std::lock_guard<std::mutex> g(gFilterMu);
    gFilters.erase(id);
}

dbe::WorkArea* areaOf(int n) {
    if (n <= 0) return nullptr;
    dbe::WorkArea* a = dbe::workspace().findArea(n);
    return a && a->used() ? a : nullptr;
}
}  // namespace

VykDbComboSLE::VykDbComboSLE(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                             std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpSLE(parent, owner, pos, size, pp, visible) {
    gui::Point p = pos.value_or(gui::Point{});
    gui::Size s = size.value_or(gui::Size{});
    aBtnPos = {p.x + s.w + 2, p.y};
    aBtnSize = {22, s.h};
    clipSiblings = true;
    tabStop = true;
    oPullBtn = new gui::XbpPushButton(parent, owner, aBtnPos, aBtnSize, pp, visible);
    oPullBtn->caption = xb::Value("v");
    oPullBtn->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // A click while the pop-up is open first closed it by taking its focus.
        if (std::fabs(now() - nIgnoreBtn) > 0.5) openListbox();
        if (!IsOpen) gui::SetAppFocus(this);
    };
    bSeekConvert = [](const std::string& s) { return xb::Value(s); };
}

VykDbComboSLE::~VykDbComboSLE() {
    if (IsOpen) closeListbox(false, false);
    // The button may have been destroyed before the field, hence the test. Its handler holds this
    // pointer and must not outlive the field.
    if (gui::isLive(oPullBtn)) oPullBtn->activate = nullptr;
}

VykDbComboSLE& VykDbComboSLE::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                     std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                     std::optional<bool> visible) {
    gui::XbpSLE::create(parent, owner, pos, size, pp, visible);
    oPullBtn->create(nullptr, nullptr, aBtnPos, aBtnSize);
    return *this;
}

void VykDbComboSLE::onKeyboard(int nKey) {
    switch (nKey) {
    case gui::xbeK_ALT_UP:
        if (IsOpen) closeListbox(false);
        return;
    case gui::xbeK_F4:
        if (!IsOpen) {
            openListbox();
        } else {
            closeListbox(false, false);
            gui::SetAppFocus(this);
        }
        return;
    case gui::xbeK_ALT_DOWN:
        openListbox();
        return;
    case kFocusKey:
        gui::SetAppFocus(this);
        return;
    default:
        break;
    }
    gui::XbpSLE::onKeyboard(nKey);
    // A handler run by the base for this key may have destroyed the field, so no member may be
    // read before this test.
    if (!gui::isLive(this)) return;
    if (IsOpen) {
        const std::string buf = editBuffer();
        if (differs(suchbegriff_, buf)) {
            suchbegriff_ = buf;
            if (KeySeek() && oBrowse) oBrowse->refreshAll();
        }
    }
}

void VykDbComboSLE::onKillInputFocus() {
    gui::XbpSLE::onKillInputFocus();
    gui::XbpWindow* to = gui::SetAppFocus();
    // While the focus moves to the button or the browse the entry is still going on, so bValid is
    // left out for those two.
    if (to && (to == oPullBtn || (oBrowse && to == oBrowse))) return;
    if (bValid) bValid({}, {}, this);
}

void VykDbComboSLE::SetListFilter(bool lOn) {
    if (nWorkarea <= 0 || !bListFilter) return;
    dbe::WorkArea* a = areaOf(nWorkarea);
    if (!a) return;
    dbe::DBSELECTAREA(nWorkarea);
    if (lOn) {
        // A second call would save this pop-up's own expression as the caller's filter, and
        // closing would then put that back.
        if (filterSet_) return;
        oldFilter_ = a->filterText();
        filterId_ = registerFilter(bListFilter);
        a->setFilter("VYKLISTFILTER(" + std::to_string(filterId_) + ")");
        filterSet_ = true;
    } else if (filterSet_) {
        // The caller's own filter comes back.
        if (oldFilter_.empty())
            a->clearFilter();
        else
            a->setFilter(oldFilter_);
        unregisterFilter(filterId_);
        filterSet_ = false;
    }
}

bool VykDbComboSLE::FirstSeek() {
    bool found = false;
    dbe::WorkArea* a = areaOf(nWorkarea);
    if (!a) return false;
    dbe::DBSELECTAREA(nWorkarea);
    nOldOrder = a->ordNumber();
    if (nOrder > 0) {
        a->ordSetFocus(nOrder);
        suchbegriff_ = editBuffer();
        found = a->seek(bSeekConvert ? bSeekConvert(suchbegriff_) : xb::Value(suchbegriff_), true);
    }
    return found;
}

bool VykDbComboSLE::KeySeek() {
    dbe::WorkArea* a = areaOf(nWorkarea);
    if (!a) return false;
    dbe::DBSELECTAREA(nWorkarea);
    if (nOrder <= 0) return false;
    return a->seek(bSeekConvert ? bSeekConvert(suchbegriff_) : xb::Value(suchbegriff_), true);
}

gui::Point VykDbComboSLE::ListBoxPos(gui::Size aSize) {
    gui::XbpDialog* d = PARENTDLG(this);
    if (!d) return currentPos();
    gui::Point origin = d->currentPos();
    gui::Point fieldPos = currentPos();
    const int border = (d->currentSize().w - d->drawingArea()->currentSize().w) / 2;
    for (gui::XbpWindow* p = parent(); p && p != d; p = p->parent()) {
        gui::Point pp = p->currentPos();
        origin.x += pp.x;
        origin.y += pp.y;
    }
    const int y0 = origin.y + fieldPos.y;
    const int x = origin.x + fieldPos.x + border;
    // The y axis runs upwards from the bottom of the screen. With y0 300 and a height of 200 the
    // pop-up starts at 104, below the field. With y0 120 it would start below 0, so it goes above:
    // 120 + 20 + 4 = 144 for a field 20 high.
    const int y = y0 - aSize.h < 0 ? y0 + currentSize().h + 4 : y0 - aSize.h + 4;
    return {x, y};
}

void VykDbComboSLE::openListbox() {
    const gui::Size aSize{currentSize().w, nListboxH};
    if (IsOpen) {
        closeListbox(false, false);
        return;
    }
    closed_.clear();
    nOldArea = dbe::SELECT();
    dbe::WorkArea* listed = areaOf(nWorkarea > 0 ? nWorkarea : nOldArea);
    if (!listed) return;  // no table to list
    oldRecno_ = listed->recNo();
    SetListFilter(true);
    FirstSeek();

    popup_ = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), PARENTDLG(this), ListBoxPos(aSize), aSize,
                                              gui::PresParams{}, true);
    Listbox = popup_.get();
    Listbox->sysMenu = false;
    Listbox->moveWithOwner = true;
    Listbox->taskList = false;
    Listbox->titleBar = false;
    Listbox->border = gui::XBPDLG_RAISEDBORDERTHIN;
    Listbox->killDisplayFocus = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        nIgnoreBtn = now();
        closeListbox(false);
    };
    Listbox->keyboard = [this](const xb::Value& k, const xb::Value&, gui::XbpWindow*) {
        Listbox_TA(k.isNum() ? int(k.num()) : 0, Listbox);
    };
    Listbox->create();
    gui::XbpIWindow* da = Listbox->drawingArea();
    da->setColorBG(gui::GRA_CLR_BACKGROUND);
    da->setFontCompoundName("8.Arial CE");
    const gui::Size inner = da->currentSize();

    frame_ = new VykXbpStatic(da, nullptr, gui::Point{0, 0}, inner, {}, true);
    frame_->type = gui::XBPSTATIC_TYPE_FGNDFRAME;
    frame_->bottomBound = true;
    frame_->create();

    const int btnH = TouchRdy ? 28 : 14;
    oBrowse = new VykXbpBrowse(da, nullptr, {}, {},
                               gui::PresParams{{gui::XBP_PP_COL_DA_ROWHEIGHT, xb::Value(TouchRdy ? 32 : 20)}}, false);
    // Leaves a strip for the button, which starts at 1: with a button 14 high the browse begins at
    // 15, with 28 at 29.
    oBrowse->bottomOffset = btnH + 1;
    oBrowse->topOffset = 1;
    oBrowse->leftOffset = 1;
    oBrowse->rightOffset = 1;
    oBrowse->cursorMode = gui::XBPBRW_CURSOR_ROW;
    oBrowse->navigationMode = gui::XBPBRW_NAVIGATION_RECORD;
    oBrowse->hScroll = false;
    oBrowse->tabStop = true;
    // The browse moves in the current work area, which is the listed one
    // while the pop-up is open.
    oBrowse->useWorkArea(0);
    const int area = nWorkarea;
    const std::string fld = cFldName;
    oBrowse->addColumn(
        [area, fld] {
            dbe::WorkArea* a = areaOf(area > 0 ? area : dbe::SELECT());
            if (!a || a->fieldPos(fld) == 0) return xb::Value("");  // nothing to show
            return a->get(fld);
        },
        4);
    oBrowse->itemSelected = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { closeListbox(true); };
    oBrowse->keyboard = [this](const xb::Value& k, const xb::Value&, gui::XbpWindow* b) {
        Browse_TA(k.isNum() ? int(k.num()) : 0, static_cast<gui::XbpBrowse*>(b));
    };
    oBrowse->create();
    BROSETCOLWIDTH(oBrowse, {oBrowse->currentSize().w});

    ListboxBtn = new gui::XbpPushButton(da, nullptr, gui::Point{1, 1}, gui::Size{inner.w - 2, btnH});
    ListboxBtn->caption = xb::Value("v");
    ListboxBtn->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (ListboxBtn) ListboxBtn->setCaption(ListboxPosAndSize() ? "^" : "v");
    };
    ListboxBtn->create();
    // Until this point closeListbox returns at once, so losing the focus while the parts are being
    // built does not tear down a half-made window. The resize call at the end needs it true as
    // well.
    IsOpen = true;

    Listbox->resize = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (!IsOpen) return;
        frame_->size();
        oBrowse->size();
        oBrowse->refreshAll();
        gui::SetAppFocus(oBrowse);
    };
    // The first layout: browse shown and focused.
    Listbox->resize({}, {}, Listbox);
}

bool VykDbComboSLE::ListboxPosAndSize() {
    if (!Listbox) return false;
    const gui::Point pos = Listbox->currentPos();
    const gui::Size size = Listbox->currentSize();
    const int margin = 40;
    // The height alone tells the state. On a desktop 1080 high the pop-up grows from nListboxH to
    // 1000 at y 40; the next call finds another height and goes back.
    const bool enlarge = size.h == nListboxH;
    if (enlarge) {
        const int deskH = gui::AppDesktop()->currentSize().h;
        Listbox->setPosAndSize({pos.x, margin}, {size.w, deskH - 2 * margin});
    } else {
        Listbox->setPosAndSize(ListBoxPos({size.w, nListboxH}), {size.w, nListboxH});
    }
    return enlarge;
}

void VykDbComboSLE::Listbox_TA(int nKey, gui::XbpDialog*) {
    switch (nKey) {
    case gui::xbeK_ALT_UP:
    case gui::xbeK_F4:
    case gui::xbeK_ESC:  // the list alone, not the dialog under it
        closeListbox(false);
        break;
    case gui::xbeK_ALT_DOWN:
        if (ListboxBtn) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, ListboxBtn);
        break;
    case gui::xbeK_TAB:
        // The close posts the focus key first, so the field has the focus again when the Tab
        // posted next arrives and moves on from it.
        closeListbox(true);
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_TAB), {}, this);
        break;
    default:
        break;
    }
}

void VykDbComboSLE::Browse_TA(int nKey, gui::XbpBrowse*) {
    bool seek = false;
    switch (nKey) {
    case gui::xbeK_ALT_UP:
    case gui::xbeK_F4:
    case gui::xbeK_ALT_DOWN:
    case gui::xbeK_TAB:
    case gui::xbeK_ESC:
        // The pop-up window's keys, which the browse holding the focus gets.
        Listbox_TA(nKey, Listbox);
        return;
    case gui::xbeK_ENTER:
        closeListbox(true);
        return;
    case gui::xbeK_BS: {
        const std::string buf = editBuffer();
        if (differs(suchbegriff_, buf)) suchbegriff_ = buf;
        if (!suchbegriff_.empty()) suchbegriff_.pop_back();
        seek = true;
        break;
    }
    case gui::xbeK_ALT_F4:
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ALT_F4), {}, this);
        return;
    default:
        if (nKey > 32 && nKey < 255) {
            const std::string buf = editBuffer();
            // Keys posted to the field arrive later, so its text can lag behind: with "MA" sought
            // and "M" still in the field, differs says false and the longer term is kept. Text
            // that is not a leading part of the term, such as "BO", replaces it.
            if (differs(suchbegriff_, buf)) suchbegriff_ = buf;
            suchbegriff_.push_back(char(nKey));
            seek = true;
        }
        break;
    }
    if (seek) {
        // The field's text follows what was typed in the pop-up.
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(nKey), {}, this);
        if (KeySeek() && oBrowse) oBrowse->refreshAll();
    }
}

void VykDbComboSLE::closeListbox(bool lTake, bool lFocus) {
    if (!IsOpen) return;
    // Without a work area number the list ran in the current one.
    const int listedNo = nWorkarea > 0 ? nWorkarea : dbe::SELECT();
    dbe::WorkArea* listed = areaOf(listedNo);
    // At the end of the table (an empty list) there is nothing to take.
    const bool take = lTake && listed && !listed->eof() && listed->fieldPos(cFldName) > 0;
    if (take) {
        xb::Value value = listed->get(cFldName);
        const std::string text = value.isText() ? value.str() : std::string();
        // An earlier change sticks: picking the original value again leaves changed true. Padding
        // blanks of the table field do not count, so "Mainz   " over "Mainz" is no change.
        const bool lChanged = differs(undoBuffer(), xb::alltrim(text)) || changed;
        setData(value);
        if (lChanged) {
            changed = true;
            // The class's own changed hides the base member of the same name, so each has to be
            // set.
            gui::XbpSLE::changed = true;
        }
    }
    // Cleared before destroy, so a close set off by the window going away returns at once; the
    // handlers are taken off for the same reason.
    IsOpen = false;
    Listbox->killDisplayFocus = nullptr;
    Listbox->keyboard = nullptr;
    Listbox->resize = nullptr;
    oBrowse->itemSelected = nullptr;
    oBrowse->keyboard = nullptr;
    Listbox->destroy();
    closed_.push_back(std::move(popup_));  // deleted at the next opening: a handler of it may be running
    SetListFilter(false);
    if (listed) {
        dbe::DBSELECTAREA(listedNo);
        // FirstSeek changed the order only under these two conditions.
        if (nOrder > 0 && nWorkarea > 0) listed->ordSetFocus(nOldOrder);
        if (!take && oldRecno_ > 0) listed->goTo(oldRecno_);
    }
    oBrowse = nullptr;
    ListboxBtn = nullptr;
    Listbox = nullptr;
    frame_ = nullptr;
    // Comes after the other table steps, since SetListFilter and the lines above select the listed
    // area.
    if (nOldArea > 0) dbe::DBSELECTAREA(nOldArea);
    // Posted, not called: the focus moves once the handler that led here, often one of the
    // pop-up's own, has returned.
    if (lFocus) gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(kFocusKey), {}, this);
}

}  // namespace pyx
