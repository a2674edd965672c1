/*
 * Builds the subject entry field and the actions of its buttons and keys. The constructor replaces
 * the base class's drop-down button and adds the history and search buttons, whose actions lead to
 * BuHisto and BuBetrSu; both write the chosen name into the field with setData. The field and its
 * history list point at each other, so history_ and the list's callbacks must be set and cleared
 * in step. Leaving the field runs the valid block that the owning dialog installed, except while
 * the focus stays among the field's own buttons and lists. The database functions work on the
 * selected work area, so they remember the caller's area and select it again at the end.
 */
#include "bookings/subjectsle.h"

#include <algorithm>

#include <QWidget>

#include "app/entries.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/lists.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "ui/vykbutton.h"
#include "users/subjectsel.h"

namespace pyx {

namespace {

// The fourth element stays empty; the three bitmap numbers keep the order standard, hilite,
// pressed.
xb::Value bitmaps(int standard, int hilite, int pressed) {
    return xb::Value::array({xb::Value(standard), xb::Value(hilite), xb::Value(pressed), xb::Value()});
}

// The button is no tab stop, so Tab passes from the field to the next control and does not stop at
// the small image buttons.
VykPushButton* imageButton(gui::XbpWindow* parent, gui::XbpWindow* owner, gui::Point pos, gui::Size size,
                           xb::Value bmps, const std::string& tip, gui::Callback action,
                           std::optional<bool> visible) {
    BitmapButtonElement e;
    e.bitmaps = std::move(bmps);
    e.toolTipText = tip;
    e.action = std::move(action);
    auto* b = new VykPushButton(parent, owner, pos, size, e, visible);
    b->tabStop = false;
    return b;
}

}  // namespace

// The base constructor has already made its text button and computed aBtnPos, which the positions
// of the new buttons are derived from. The search button always exists, the history button only
// when lMitFavo is a logical true.
BetreffSLE::BetreffSLE(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible,
                       const xb::Value& lMitFavo)
    : VykDbComboSLE(parent, owner, pos, size, pp, visible) {
    oSuchDlgOwner = owner;
    bufferLength = 48;
    // The base class's text button gives way to a bitmap button with its action.
    gui::XbpPushButton* old = oPullBtn;
    aBtnPos = {aBtnPos.x + 1, aBtnPos.y + 1};
    aBtnSize = {17, 20};
    // The action is taken over from the old button here, so this must come before the next two
    // lines clear and delete it.
    oPullBtn = imageButton(parent, owner, aBtnPos, aBtnSize, bitmaps(90, 91, 92), {}, old->activate, visible);
    old->activate = nullptr;
    delete old;
    lMitFavoBtn = lMitFavo.isLogical() && lMitFavo.logical();
    // Each button starts 2 pixels after the one before. With aBtnPos.x at 100 the history button
    // lies at 119 and the search button at 138; without the history button the search button moves
    // up to 119.
    gui::Point next{aBtnPos.x + 17 + 2, aBtnPos.y};
    if (lMitFavoBtn) {
        oFavoBtn = imageButton(parent, owner, next, {17, 20}, bitmaps(93, 94, 95), llr("Z4LT00") + " [Alt+H]",
                               [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
                                   BuHisto(this->parent(), this);
                               },
                               visible);
        next.x += 17 + 2;
    }
    oSuchBtn = imageButton(parent, owner, next, {20, 20}, bitmaps(96, 97, 98),
                           llr("BZBETRSUCH") + " " + llr("IC_STRF"),
                           [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
                               // oSuchDlgOwner is read at the click, so a dialog may set another
                               // owner after the field was made.
                               BuBetrSu(oSuchDlgOwner, this);
                           },
                           visible);
}

BetreffSLE::~BetreffSLE() {
    // The lists and buttons are the parent's children and go with it; what
    // they would call here goes now.
    if (gui::isLive(history_)) {
        // These callbacks hold a pointer to this field, so they are cleared before destroy, which
        // could otherwise call back into a half-destroyed object.
        history_->killInputFocus = nullptr;
        history_->itemSelected = nullptr;
        history_->keyboard = nullptr;
        history_->destroy();
    }
    // The buttons can outlive the field, and their actions captured this.
    for (VykPushButton* b : {oFavoBtn, oSuchBtn})
        if (gui::isLive(b)) b->activate = nullptr;
}

BetreffSLE& BetreffSLE::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                               std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                               std::optional<bool> visible) {
    VykDbComboSLE::create(parent, owner, pos, size, pp, visible);
    // oFavoBtn is null when the field was made without the history.
    if (oFavoBtn) oFavoBtn->create();
    oSuchBtn->create();
    return *this;
}

void BetreffSLE::onKeyboard(int nKey) {
    // The keys post the button's activation instead of calling the action, so key and click take
    // the same path, and the action starts after this handler has returned.
    if (nKey == kCtrlF) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, oSuchBtn);
        return;
    }
    if (nKey == kAltH) {
        // Without the history button the key goes nowhere.
        if (oFavoBtn) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, oFavoBtn);
        return;
    }
    VykDbComboSLE::onKeyboard(nKey);
}

void BetreffSLE::onKillInputFocus() {
    // This calls XbpSLE directly, past VykDbComboSLE, and then decides itself whether the valid
    // block runs.
    gui::XbpSLE::onKillInputFocus();
    gui::XbpWindow* to = gui::SetAppFocus();
    // The field's own buttons and lists are part of it: no check yet; nor
    // when the focus is back in the field by the time the loss is handled.
    if (to && (to == this || to == oPullBtn || to == oFavoBtn || to == oSuchBtn || (oBrowse && to == oBrowse) ||
               (history_ && to == history_)))
        return;
    // It also runs when no window of the application has the focus, because to is null then and
    // the exception above does not apply.
    if (bValid) bValid({}, {}, this);
}

void BetreffSLE::closeHistory(bool lFocus) {
    // Moving the focus below can fire the list's killInputFocus, which calls this method again.
    // The cleared history_ and closing_ make that second call return at once.
    if (!history_ || closing_) return;
    closing_ = true;
    gui::XbpListBox* l = history_;
    history_ = nullptr;
    if (lFocus) gui::SetAppFocus(this);
    l->killInputFocus = nullptr;
    l->itemSelected = nullptr;
    l->keyboard = nullptr;
    l->destroy();
    // The list may itself be the caller, through one of its callbacks or its key handler. Its
    // object therefore stays allocated after destroy, and BuHisto deletes it when the history is
    // opened next.
    closed_.push_back(l);
    closing_ = false;
}

// Seeks the user's first booking in order 1 and skips forward while the user code stays the same.
// It leaves the bookings on their old record and order and selects the caller's area again.
std::vector<std::string> subjectHistory(int userArea, int bookingArea, int subjectArea) {
    std::vector<std::string> names;
    const int prev = dbe::SELECT();
    dbe::WorkArea* ud = dbe::workspace().findArea(userArea);
    // Without a current user record the code is empty; the seek is then skipped and the result is
    // the standard text.
    const std::string user = ud && ud->used() && !ud->eof() ? UCod(ud->get("B").num()) : std::string();
    dbe::DBSELECTAREA(bookingArea);
    const int64_t rec = dbe::RECNO();
    const int order = dbe::ordSetFocus(1);
    if (user.empty() || !dbe::DBSEEK(xb::Value(user), false)) {
        names.push_back(llr("STDDBETRFI_I"));
    } else {
        std::string last;
        bool first = true;
        // The names A, A, B, A, blank, C give A, B, C: the second A equals last, the third is
        // found in names, and the blank one is passed over. A user whose bookings all have blank
        // names gets an empty vector, not the standard text.
        for (; !dbe::Eof() && names.size() < 10 && ZBuUsrCodAn() == user; dbe::DBSKIP()) {
            const std::string name = users::EBEZ(ZBUBEZNR(), subjectArea);
            // Eof, ZBuUsrCodAn and DBSKIP act on the selected area, so the bookings are selected
            // again after the name lookup in the subject table.
            dbe::DBSELECTAREA(bookingArea);
            if (first || name != last) {
                const bool blank = name.find_first_not_of(' ') == std::string::npos;
                if (!blank && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
                last = name;
                first = false;
            }
        }
    }
    dbe::DBSELECTAREA(bookingArea);
    // The order goes back before the record, so the caller finds both as they were.
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    if (prev > 0) dbe::DBSELECTAREA(prev);
    return names;
}

namespace {

// The history list drops down from its field: Esc closes it and gives the
// focus back to the field, and goes no further, so the dialog stays open.
class HistoryList : public gui::XbpListBox {
public:
    HistoryList(gui::XbpWindow* parent, gui::Point pos, gui::Size size, BetreffSLE* field)
        : gui::XbpListBox(parent, nullptr, pos, size), field_(field) {}
    void onKeyboard(int nKey) override {
        // Once the field is gone or has let go of this list, Esc takes the base class's path like
        // other keys.
        if (nKey == gui::xbeK_ESC && gui::isLive(field_) && field_->historyList() == this) {
            field_->closeHistory(true);
            return;
        }
        gui::XbpListBox::onKeyboard(nKey);
    }

private:
    // Not owned; tested with isLive before use.
    BetreffSLE* field_;
};

}  // namespace

void linkSubjectTable(BetreffSLE* s, int nArea, std::optional<double> rankLimit) {
    s->nWorkarea = nArea;
    s->nOrder = 2;
    s->cFldName = "BEZ";
    s->bSeekConvert = [](const std::string& t) { return xb::Value(xb::upper(t)); };
    // The group values are copied into the filter here. If they change later, the field must be
    // linked again to follow them.
    const double g1 = app::variableNumber("vUserGZ1"), g2 = app::variableNumber("vUserGZ2"),
                 g3 = app::variableNumber("vUserGZ3"), g4 = app::variableNumber("vUserGZ4");
    s->bListFilter = [nArea, rankLimit, g1, g2, g3, g4] {
        if (rankLimit) {
            dbe::WorkArea* bz = dbe::workspace().findArea(nArea);
            // The limit itself is excluded: with a limit of 5, a subject of REIHUNG 4 is listed
            // and one of 5 is not. With a limit set, a missing area or end of file also yields
            // false.
            if (!bz || bz->eof() || bz->get("REIHUNG").num() >= *rankLimit) return false;
        }
        return app::MebbUg(g1, g2, g3, g4, nArea);
    };
}

void BuHisto(gui::XbpWindow* oParent, BetreffSLE* oSLE) {
    if (!oSLE || !gui::isLive(oSLE)) return;
    // Lists closed earlier are deleted now, when a new list is about to be made.
    for (gui::XbpListBox* l : oSLE->closed_)
        if (gui::isLive(l)) delete l;
    oSLE->closed_.clear();
    if (oSLE->history_) oSLE->closeHistory(false);
    std::vector<std::string>& store = *oSLE->aBetrHistory;
    // An empty store is filled at the first opening; later openings, also from other fields
    // sharing it, show the same names without reading the bookings again.
    if (store.empty()) store = subjectHistory(oSLE->nUD, oSLE->nZE, oSLE->nWorkarea);
    const gui::Point pos = oSLE->currentPos();
    const gui::Size size = oSLE->currentSize();
    const int h = oSLE->nListboxH - 40;
    // Coordinates grow upwards, so y - h puts the top of the list at the lower edge of the field.
    // With the field at y 161 and nListboxH 200, h is 160 and the list starts at y 1.
    auto* list = new HistoryList(oParent, gui::Point{pos.x, pos.y - h}, gui::Size{size.w, h}, oSLE);
    list->create();
    // Over the controls below the field, which were made before it.
    if (QWidget* w = list->widget()) w->raise();
    for (const std::string& name : store) list->addItem(name);
    list->keyboard = [oSLE, list](const xb::Value& key, const xb::Value&, gui::XbpWindow*) {
        BuHisto_TA(int(key.num()), list, oSLE);
    };
    list->killInputFocus = [oSLE](const xb::Value&, const xb::Value&, gui::XbpWindow*) { oSLE->closeHistory(true); };
    list->itemSelected = [oSLE, list](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // The marked entry is read before closeHistory destroys the list; with several marked, the
        // first one counts.
        const std::vector<int> marked = list->getData();
        if (!marked.empty()) oSLE->setData(xb::Value(list->getItem(marked.front())));
        oSLE->closeHistory(true);
    };
    // history_ must be set before the focus moves: onKillInputFocus recognises the list by it and
    // would otherwise run the valid block on the half-typed text.
    oSLE->history_ = list;
    gui::SetAppFocus(list);
}

void BuHisto_TA(int nKeyCode, gui::XbpListBox*, BetreffSLE* oSLE) {
    if (nKeyCode == BetreffSLE::kAltH && oSLE) oSLE->closeHistory(true);
}

void BuBetrSu(gui::XbpWindow* oOwner, BetreffSLE* oSLE) {
    if (!oSLE || !gui::isLive(oSLE)) return;
    const int prev = dbe::SELECT();
    // The search starts with the subject table selected, and a chosen subject is read afterwards
    // from the record on which that table then stands.
    if (oSLE->nWorkarea > 0) dbe::DBSELECTAREA(oSLE->nWorkarea);
    const xb::Value chosen = app::callEntry("ProjSuDlg", {}, oOwner);
    if (chosen.isLogical() && chosen.logical() && oSLE->nWorkarea > 0) {
        dbe::WorkArea* a = dbe::workspace().findArea(oSLE->nWorkarea);
        if (a && a->used() && !a->eof()) oSLE->setData(a->get("BEZ"));
    }
    // The focus returns to the field whether or not a subject was chosen, so leaving it later runs
    // the valid block on the new text.
    gui::SetAppFocus(oSLE);
    if (prev > 0) dbe::DBSELECTAREA(prev);
}

}  // namespace pyx
