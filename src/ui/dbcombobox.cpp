/*
 * Fills a combo box's list in the background from its field's table, and completes typed text
 * against a list. startAutoFill looks up the table's file on the calling thread; a worker then
 * opens it again, collects the values and posts them to the GUI thread, where addFilled puts them
 * in. setData keeps the text that inCBsuchen later compares with to tell a change. Boxes with a
 * started fill stand in a mutex-guarded set, through which endAll waits for their threads, and a
 * shared flag tells a late result that its box is gone.
 */
#include "ui/dbcombobox.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"

namespace pyx {

namespace {
// Every box that started a fill and is not yet destroyed.
std::mutex gBoxesMu;
std::set<DbComboBox*>& boxes() {
    static auto* all = new std::set<DbComboBox*>;  // never destroyed: a window may go after the static objects
    return *all;
}

std::string textOf(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }

// "a differs from b": b is neither empty nor the leading part of a.
bool differs(const std::string& a, const std::string& b) {
    return !(b.empty() || a.compare(0, b.size(), b) == 0);
}
}  // namespace

DbComboBox::DbComboBox(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpCombobox(parent, owner, pos, size, std::move(pp), visible) {
    alias = dbe::ALIAS();
}

DbComboBox::~DbComboBox() {
    *alive_ = false;
    // alive_ is already false here, so a result still queued for the GUI thread does nothing when
    // it is delivered.
    if (fill_) fill_->synchronize();
    std::lock_guard lock(gBoxesMu);
    boxes().erase(this);
}

void DbComboBox::endAll() {
    std::set<DbComboBox*> all;
    {
        // The waits below run on a copy, without the lock: held through them, it would block
        // runningFills and any box that starts a fill or is destroyed meanwhile.
        std::lock_guard lock(gBoxesMu);
        all = boxes();
    }
    for (DbComboBox* b : all)
        if (b->fill_) b->fill_->synchronize();
}

int DbComboBox::runningFills() {
    std::lock_guard lock(gBoxesMu);
    return int(std::count_if(boxes().begin(), boxes().end(), [](DbComboBox* b) { return b->fill_ && b->fill_->active(); }));
}

DbComboBox& DbComboBox::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                               std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                               std::optional<bool> visible) {
    gui::XbpCombobox::create(parent, owner, pos, size, std::move(pp), visible);
    if (autoFill) startAutoFill();
    return *this;
}

bool DbComboBox::setData() {
    if (!dataLink) return false;
    std::vector<xb::Value> none;
    return setData(dataLink(none));
}

bool DbComboBox::setData(const xb::Value& xValue) {
    if (xValue.isNil()) return setData();
    // Only this path sets undo_: text put in by showText, as inCBsuchen does, leaves it alone. A
    // value that is not text is kept as an empty string.
    undo_ = textOf(xValue);
    return gui::XbpCombobox::setData(xValue);
}

xb::Value DbComboBox::getData() {
    xb::Value value = gui::XbpCombobox::getData();
    if (!neueMerken) return value;
    const std::string v = xb::upper(textOf(value));
    std::vector<std::string> items = getAllItems();
    for (const auto& it : items)
        if (xb::upper(it) == v) return value;
    // Before the first item that is greater over the common length.
    int pos = 0;
    for (size_t i = 0; i < items.size() && !pos; ++i) {
        const std::string u = xb::upper(items[i]);
        const size_t n = std::min(u.size(), v.size());
        // With Apfel, Birne and Dattel listed, "Citrus" passes the first two and stops at DATTEL,
        // so pos is 3 and it goes in before Dattel. Positions count from 1; 0 means that no item
        // is greater, and the value is appended.
        if (u.compare(0, n, v, 0, n) > 0) pos = int(i) + 1;
    }
    if (pos == 0)
        addItem(textOf(value));
    else
        insItem(pos, textOf(value));
    return value;
}

std::vector<std::string> DbComboBox::getAllItems() const {
    std::vector<std::string> r;
    for (int i = 1; i <= numItems(); ++i) r.push_back(getItem(i));
    return r;
}

// Reads from the current record to the end of the selected work area and leaves it there, so the
// caller goes to the top first. An error raised by the data link or the filter passes to the
// caller.
std::vector<std::string> DbComboBox::collectValues(const xb::BlockFn& data, bool gleicheVorhanden,
                                                   const std::optional<std::string>& filter) {
    std::vector<std::string> values;
    auto read = [&] {
        std::vector<xb::Value> none;
        return data ? textOf(data(none)) : std::string();
    };
    if (gleicheVorhanden) {
        while (!dbe::Eof()) {
            std::string v = read();
            if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
            dbe::DBSKIP(1);
        }
    } else if (!filter || xb::alltrim(*filter).empty()) {
        while (!dbe::Eof()) {
            values.push_back(read());
            dbe::DBSKIP(1);
        }
    } else {
        xb::ExprPtr cond = xb::compile(*filter);
        while (!dbe::Eof()) {
            std::string v = read();
            if (xb::eval(cond).logical()) values.push_back(v);
            dbe::DBSKIP(1);
        }
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return xb::upper(a) < xb::upper(b); });
    return values;
}

DbComboBox& DbComboBox::startAutoFill() {
    std::string fileName;
    // Looked up here, in the caller's work areas, because the worker has its own. If the alias is
    // not open the name stays empty and the worker fills nothing.
    if (dbe::WorkArea* a = dbe::workspace().findAlias(alias); a && a->used()) fileName = a->fileName();
    if (fill_) fill_->synchronize();
    fill_ = std::make_unique<gui::Thread>();
    // The worker gets copies: the dialog may change its members meanwhile.
    auto body = [fileName, al = alias, shared = lShared, data = dataLink, gleiche = GleicheVorhanden, flt = filter,
                 session = oSession, alive = alive_, self = this](gui::Thread&) mutable {
        std::vector<std::string> values;
        bool ok = ThSet(session);
        if (ok && !fileName.empty()) {
            bool opened = false;
            try {
                dbe::DBUSEAREA(true, "", fileName, al, shared, false);
                // Kept apart from the success of the reading: when collectValues raises an error,
                // opened is still true and the area is closed below.
                opened = dbe::USED() && !dbe::NETERR();
                if (opened) {
                    dbe::DBGOTOP();
                    values = collectValues(data, gleiche, flt);
                }
            } catch (const xb::XbError&) {
                values.clear();  // an unreadable copy fills nothing
            }
            if (opened) {
                for (int attempt = 0; attempt < 3; ++attempt) {
                    try {
                        dbe::DBCLOSEAREA();
                        break;
                    } catch (const xb::XbError&) {
                    }
                }
            }
        }
        ThReset(session);
        if (values.empty()) return;
        // The flag is tested inside the posted block, on the thread that also destroys the box, so
        // the box cannot go between the test and its use.
        gui::postToGuiThread([alive, self, values = std::move(values)] {
            if (*alive) self->addFilled(values);
        });
    };
    {
        std::lock_guard lock(gBoxesMu);
        boxes().insert(this);
    }
    // A fill may still run when the program ends: it ends before the static
    // objects it uses go.
    records::addEndStep("drop-down fills", [] { endAll(); });
    fill_->start(body);
    setData();
    return *this;
}

void DbComboBox::addFilled(const std::vector<std::string>& values) {
    // The snapshot is not extended in the loop: a value that collectValues kept twice is added
    // twice, unless the list held it before the fill.
    std::vector<std::string> present = getAllItems();
    for (const auto& v : values)
        if (std::find(present.begin(), present.end(), v) == present.end()) addItem(v);
}

bool inCBsuchen(gui::XbpCombobox* oBox, std::optional<bool> lOpt) {
    bool result = false;
    const std::string typed = xb::upper(xb::alltrim(oBox->editBuffer()));
    const int count = oBox->numItems();
    gui::XbpWindow* focus = gui::SetAppFocus();
    auto* db = dynamic_cast<DbComboBox*>(oBox);
    const std::string old = xb::upper(xb::alltrim(db ? db->undoBuffer() : oBox->undoBuffer()));
    if (focus == oBox) return false;  // between the box's own parts
    const bool opt = lOpt.value_or(true);
    // The completion shows the item; the value before editing stays what it
    // was, so leaving the box again still tells a change.
    auto give = [&](const std::string& v) { oBox->showText(v); };
    if (!typed.empty()) {
        int pos = 0;
        for (int i = 1; i <= count && !pos; ++i)
            if (xb::upper(xb::left(oBox->getItem(i), long(typed.size()))) == typed) pos = i;
        if (pos) {
            const std::string item = oBox->getItem(pos);
            const std::string neu = xb::upper(xb::alltrim(item));
            give(item);
            // If Mainz is the first match, "MA" is completed to it and the focus comes back.
            // Leaving again with "MAINZ" takes the else branch, where the value before editing
            // decides: "BONN" gives true, "MAINZ" false.
            if (typed != neu) {
                gui::SetAppFocus(oBox);
                result = true;
            } else {
                result = differs(old, neu);
            }
        } else if (opt) {
            // Text that no item begins with loses its last character, so "MAX" becomes "MA", which
            // the next leave may complete. typed is not empty here, so the subtraction cannot
            // wrap.
            give(typed.substr(0, typed.size() - 1));
            gui::SetAppFocus(oBox);
        } else {
            result = differs(old, typed);
        }
    } else if (opt && count > 0) {
        give(oBox->getItem(1));
        gui::SetAppFocus(oBox);
        result = true;
    } else if (opt) {
        // An empty list has nothing to choose: the focus goes on, or the
        // box would hold it for good.
        result = !old.empty();
    } else {
        // Without lOpt the field may stay empty. differs cannot answer here, since it takes an
        // empty second argument for no change.
        result = !old.empty();
    }
    return result;
}

}  // namespace pyx
