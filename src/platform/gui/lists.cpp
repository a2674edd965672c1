/*
 * Implements a list box, a combo box and a tree view, each keeping its contents in its own members
 * and copying them to a Qt widget while one exists. Items can therefore be added before the widget
 * is made; widgetCreated then fills it from the stored state and connects the signals. Positions
 * are counted from 1 on this side and from 0 in Qt. What the user does comes in as a Qt signal, is
 * queued as an event and reaches the program's callback through handleEvent. Changes made by the
 * program must not be reported in that way: the list and combo boxes hold them back with a
 * counter, the tree by comparing the marked item.
 */
#include "platform/gui/lists.h"

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/window_p.h"

namespace pyx::gui {

namespace {
// Holds the counter above zero for the length of a scope, so signal handlers can tell the
// program's changes from the user's. A counter, unlike a flag, stays set when an inner scope ends
// before the outer one.
struct Sync {
    int& n;
    explicit Sync(int& c) : n(c) { ++n; }
    ~Sync() { --n; }
};
}  // namespace

// ---- XbpListBox ---------------------------------------------------------------------------------
QListWidget* XbpListBox::list() const { return static_cast<QListWidget*>(widget()); }

int XbpListBox::addItem(const std::string& text) {
    return onGui([&] {
        items_.push_back(text);
        if (auto* l = list()) {
            Sync s(syncing_);
            l->addItem(detail::qt(text));
        }
        return numItems();
    });
}

// Position numItems() + 1 appends. Any position beyond that, or below 1, changes nothing and
// returns 0.
int XbpListBox::insItem(int n, const std::string& text) {
    return onGui([&] {
        if (n < 1 || n > numItems() + 1) return 0;
        items_.insert(items_.begin() + (n - 1), text);
        if (auto* l = list()) {
            Sync s(syncing_);
            l->insertItem(n - 1, detail::qt(text));
        }
        return n;
    });
}

// Returns the number of items left; for a position out of range that is the unchanged count.
int XbpListBox::delItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return numItems();
        items_.erase(items_.begin() + (n - 1));
        if (auto* l = list()) {
            Sync s(syncing_);
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete l->takeItem(n - 1);
        } else {
            // Without a widget the marks are plain positions and must move up with the items: with
            // 2, 4 and 5 marked, deleting 4 leaves 2 and 4. With a widget, Qt keeps the selection
            // on the items themselves.
            std::vector<int> m;
            for (int p : marked_)
                if (p != n) m.push_back(p > n ? p - 1 : p);
            marked_ = m;
        }
        return numItems();
    });
}

bool XbpListBox::clear() {
    return onGui([&] {
        items_.clear();
        marked_.clear();
        if (auto* l = list()) {
            Sync s(syncing_);
            l->clear();
        }
        return true;
    });
}

// An empty result can mean a position out of range as well as an empty item.
std::string XbpListBox::getItem(int n) const {
    if (n < 1 || n > numItems()) return {};
    return items_[size_t(n - 1)];
}

bool XbpListBox::setItem(int n, const std::string& text) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return false;
        items_[size_t(n - 1)] = text;
        // No Sync is needed, as a new text leaves the selection alone.
        if (auto* l = list()) l->item(n - 1)->setText(detail::qt(text));
        return true;
    });
}

// The widget's selection counts once there is one, since the user changes it without marked_ being
// told. The positions come out in ascending order.
std::vector<int> XbpListBox::getData() const {
    return onGui([&] {
        auto* l = list();
        if (!l) return marked_;
        std::vector<int> out;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i + 1);
        return out;
    });
}

// Positions out of range are dropped silently and the result is still true. With six items, {5, 2,
// 2, 9} becomes {2, 5}, and in single mode just {2}.
bool XbpListBox::setData(const std::vector<int>& marked) {
    return onGui([&] {
        marked_.clear();
        for (int p : marked)
            if (p >= 1 && p <= numItems()) marked_.push_back(p);
        // std::unique removes only neighbouring duplicates, so the sort has to come first; it also
        // makes the lowest position the one that single mode keeps.
        std::sort(marked_.begin(), marked_.end());
        marked_.erase(std::unique(marked_.begin(), marked_.end()), marked_.end());
        if (markMode == XBPLISTBOX_MM_SINGLE && marked_.size() > 1) marked_.resize(1);
        if (auto* l = list()) {
            Sync s(syncing_);
            l->clearSelection();
            for (int p : marked_) l->item(p - 1)->setSelected(true);
            // Moves the keyboard position to the first mark. NoUpdate keeps this from altering the
            // selection that was just set.
            if (!marked_.empty()) l->setCurrentRow(marked_.front() - 1, QItemSelectionModel::NoUpdate);
        }
        return true;
    });
}

// The settings are read once, when the widget is made; changing the fields later does not alter an
// existing widget.
QWidget* XbpListBox::createWidget(QWidget* parentWidget) {
    auto* l = new QListWidget(parentWidget);
    l->setSelectionMode(markMode == XBPLISTBOX_MM_SINGLE     ? QAbstractItemView::SingleSelection
                        : markMode == XBPLISTBOX_MM_MULTIPLE ? QAbstractItemView::MultiSelection
                                                             : QAbstractItemView::ExtendedSelection);
    l->setHorizontalScrollBarPolicy(horizScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    return l;
}

void XbpListBox::widgetCreated() {
    auto* l = list();
    {
        Sync s(syncing_);
        for (const auto& t : items_) l->addItem(detail::qt(t));
    }
    // Has to follow the filling, because marks are set on existing rows. The copy is essential:
    // setData takes a reference and empties marked_ before reading it.
    setData(std::vector<int>(marked_));
    // The widget is the context object of the connection, so the connection ends with it.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
        if (!syncing_) queueEvent(xbeP_ItemMarked);
    });
    QObject::connect(l, &QListWidget::itemActivated, l, [this](QListWidgetItem*) { queueEvent(xbeP_ItemSelected); });
}

// The two list events end here whether or not a callback is set; all others go on to the base
// class.
void XbpListBox::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent == xbeP_ItemMarked) return onItemMarked();
    if (nEvent == xbeP_ItemSelected) return onItemSelected();
    XbpWindow::handleEvent(nEvent, mp1, mp2);
}

void XbpListBox::onItemMarked() {
    if (itemMarked) itemMarked({}, {}, this);
}

void XbpListBox::onItemSelected() {
    if (itemSelected) itemSelected({}, {}, this);
}

// ---- XbpCombobox --------------------------------------------------------------------------------
QComboBox* XbpCombobox::combo() const { return static_cast<QComboBox*>(widget()); }

int XbpCombobox::addItem(const std::string& text) { return insItem(numItems() + 1, text); }

// Accepts the same positions as the list box, and returns 0 for the rest.
int XbpCombobox::insItem(int n, const std::string& text) {
    return onGui([&] {
        if (n < 1 || n > numItems() + 1) return 0;
        items_.insert(items_.begin() + (n - 1), text);
        if (auto* c = combo()) {
            Sync s(syncing_);
            // Qt makes the first row inserted into an empty combo box current and shows its text,
            // so the text in the edit line is saved and put back.
            QString keep = c->currentText();
            c->insertItem(n - 1, detail::qt(text));
            c->setEditText(keep);
        }
        return n;
    });
}

int XbpCombobox::delItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return numItems();
        items_.erase(items_.begin() + (n - 1));
        if (auto* c = combo()) {
            Sync s(syncing_);
            c->removeItem(n - 1);
        }
        return numItems();
    });
}

bool XbpCombobox::clear() {
    return onGui([&] {
        items_.clear();
        if (auto* c = combo()) {
            Sync s(syncing_);
            // Removing the last row empties Qt's edit line as well; what the user typed is to
            // outlive the list.
            QString keep = c->currentText();
            c->clear();
            c->setEditText(keep);
        }
        return true;
    });
}

std::string XbpCombobox::getItem(int n) const {
    if (n < 1 || n > numItems()) return {};
    return items_[size_t(n - 1)];
}

// The user can type over a chosen entry while Qt keeps its row current. The entry counts as marked
// only while the edit line still shows its text; otherwise, and without a widget, the result is 0.
int XbpCombobox::marked() const {
    return onGui([&] {
        auto* c = combo();
        if (!c) return 0;
        int i = c->currentIndex();
        return i >= 0 && c->itemText(i) == c->currentText() ? i + 1 : 0;
    });
}

bool XbpCombobox::markItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return false;
        // Stored first, so that editBuffer returns the chosen text even without a widget.
        text_ = items_[size_t(n - 1)];
        if (auto* c = combo()) {
            Sync s(syncing_);
            c->setCurrentIndex(n - 1);
        }
        return true;
    });
}

// With a widget its edit line is the truth, as text_ does not follow the user's typing.
std::string XbpCombobox::editBuffer() const {
    return onGui([&] { return combo() ? detail::cp(combo()->currentText()) : text_; });
}

// Selects from the character at from up to, but not including, the one at to: 2 and 5 give start 1
// and length 3, the characters 2 to 4. The bounds may come in either order. False without a widget
// or when the box is not editable, as there is no edit line then.
bool XbpCombobox::setMarked(int from, int to) {
    return onGui([&] {
        QLineEdit* e = combo() ? combo()->lineEdit() : nullptr;
        if (!e) return false;
        if (from > to) std::swap(from, to);
        from = std::max(from, 1);
        e->setSelection(from - 1, std::max(0, to - from));
        return true;
    });
}

bool XbpCombobox::setData() {
    if (!dataLink) return false;
    // An empty argument list asks dataLink for the value; getData passes one argument to store it.
    std::vector<xb::Value> none;
    return setData(dataLink(none));
}

bool XbpCombobox::setData(const xb::Value& value) {
    // Remembers the text as loaded, apart from later edits. A value that is not text counts as
    // empty.
    undo_ = value.isText() ? value.str() : std::string();
    return showText(undo_);
}

bool XbpCombobox::showText(const std::string& text) {
    return onGui([&] {
        text_ = text;
        if (auto* c = combo()) {
            Sync s(syncing_);
            // Makes a matching entry current so that marked() finds it. A text not in the list
            // leaves the old row current, and marked() then returns 0 because the texts differ.
            int i = c->findText(detail::qt(text_), Qt::MatchExactly);
            if (i >= 0) c->setCurrentIndex(i);
            c->setEditText(detail::qt(text_));
        }
        return true;
    });
}

// Returns the text read before dataLink was called; what dataLink itself returns is ignored.
xb::Value XbpCombobox::getData() {
    xb::Value v(editBuffer());
    if (dataLink) {
        std::vector<xb::Value> args{v};
        dataLink(args);
    }
    return v;
}

QWidget* XbpCombobox::createWidget(QWidget* parentWidget) {
    auto* c = new QComboBox(parentWidget);
    c->setEditable(editable);
    // Otherwise Return in the edit line could add the typed text as a new row, and Qt's rows would
    // no longer match items_.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    return c;
}

void XbpCombobox::widgetCreated() {
    auto* c = combo();
    {
        Sync s(syncing_);
        for (const auto& t : items_) c->addItem(detail::qt(t));
        // Adding the first entry makes it current and shows its text, so the stored text is set
        // after the filling.
        c->setEditText(detail::qt(text_));
    }
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int) {
        if (!syncing_) queueEvent(xbeP_ItemSelected);
    });
    QObject::connect(c, qOverload<int>(&QComboBox::currentIndexChanged), c, [this](int) {
        if (!syncing_) queueEvent(xbeP_ItemMarked);
    });
}

void XbpCombobox::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent == xbeP_ItemMarked) {
        if (itemMarked) itemMarked({}, {}, this);
        return;
    }
    if (nEvent == xbeP_ItemSelected) {
        if (itemSelected) itemSelected({}, {}, this);
        return;
    }
    XbpWindow::handleEvent(nEvent, mp1, mp2);
}

// ---- XbpTreeViewItem ----------------------------------------------------------------------------
XbpTreeViewItem* XbpTreeViewItem::addItem(const std::string& cap, int img, int markedImg, int expandedImg,
                                          const xb::Value& d) {
    // The new item belongs to children_; the returned pointer stays valid while siblings are
    // added, since only the owning pointers move. It takes over this item's tree, and attach gives
    // it a Qt item if the widget is there.
    return onGui([&] {
        auto c = std::make_unique<XbpTreeViewItem>();
        c->caption = cap;
        c->image = img;
        c->markedImage = markedImg;
        c->expandedImage = expandedImg;
        c->data = d;
        c->tree_ = tree_;
        c->parent_ = this;
        children_.push_back(std::move(c));
        XbpTreeViewItem* it = children_.back().get();
        if (tree_) tree_->attach(it);
        return it;
    });
}

// Removes a direct child only, together with everything below it; for any other item it returns
// false.
bool XbpTreeViewItem::delItem(XbpTreeViewItem* child) {
    return onGui([&] {
        auto at = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
        if (at == children_.end()) return false;
        if (tree_) {
            // A mark inside the removed branch would be left dangling. find searches only below
            // its start, so the child itself is compared separately, and this must happen while
            // the q_ pointers are still set.
            if (tree_->marked_ && (tree_->marked_ == child || tree_->find(tree_->marked_->q_, child))) tree_->marked_ = nullptr;
            QTreeWidgetItem* q = child->q_;
            // Deleting a Qt item deletes those below it and can signal a new current item. With
            // the pointers cleared first, the handler's find cannot match an item that is going
            // away.
            tree_->forgetQt(child);
            delete q;
        }
        children_.erase(at);
        return true;
    });
}

// The pointers are borrowed: each is valid only until its item is removed.
std::vector<XbpTreeViewItem*> XbpTreeViewItem::getChildItems() const {
    std::vector<XbpTreeViewItem*> out;
    for (const auto& c : children_) out.push_back(c.get());
    return out;
}

bool XbpTreeViewItem::setCaption(const std::string& text) {
    return onGui([&] {
        caption = text;
        if (q_) q_->setText(0, detail::qt(text));
        return true;
    });
}

bool XbpTreeViewItem::expand(bool on) {
    return onGui([&] {
        // Kept even without a Qt item; attach applies it later.
        expanded_ = on;
        if (q_) q_->setExpanded(on);
        return true;
    });
}

// ---- XbpTreeView --------------------------------------------------------------------------------
XbpTreeView::XbpTreeView(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : XbpWindow(parent, owner, pos, size, std::move(pp), visible) {
    // Items inherit their tree from the parent they are added to, so setting it on the root
    // reaches the whole tree. The root has no Qt item; Qt's invisible root stands in for it.
    root_.tree_ = this;
}

XbpTreeView::~XbpTreeView() = default;

QTreeWidget* XbpTreeView::tree() const { return static_cast<QTreeWidget*>(widget()); }

XbpTreeViewItem* XbpTreeView::markedItem() const { return marked_; }

bool XbpTreeView::setMarked(XbpTreeViewItem* item) {
    return onGui([&] {
        if (!item || item->tree_ != this || item == &root_) return false;
        // Must be set before setCurrentItem: the signal handler then finds the mark unchanged and
        // queues no event.
        marked_ = item;
        if (item->q_ && tree()) tree()->setCurrentItem(item->q_);
        return true;
    });
}

// Builds the Qt items for an item and its whole branch, parents before children, since each Qt
// item is created under its parent's. Does nothing before the widget exists.
void XbpTreeView::attach(XbpTreeViewItem* item) {
    auto* t = tree();
    if (!t) return;
    QTreeWidgetItem* parentQ = item->parent_ == &root_ || !item->parent_ ? t->invisibleRootItem() : item->parent_->q_;
    if (!parentQ) return;
    item->q_ = new QTreeWidgetItem(parentQ, QStringList{detail::qt(item->caption)});
    if (item->image) {
        QPixmap pm = bitmapResource(item->image);
        if (!pm.isNull()) item->q_->setIcon(0, QIcon(pm));
    }
    // Qt keeps the expanded state in the view, so this works only once the item has been placed in
    // the tree.
    item->q_->setExpanded(item->expanded_);
    for (const auto& c : item->children_) attach(c.get());
}

// Clears the pointers of a whole branch without deleting anything; the Qt items are left to
// whoever removes them.
void XbpTreeView::forgetQt(XbpTreeViewItem* item) {
    item->q_ = nullptr;
    for (const auto& c : item->children_) forgetQt(c.get());
}

XbpTreeViewItem* XbpTreeView::find(QTreeWidgetItem* q, XbpTreeViewItem* from) {
    // Items without a Qt item have a null q_, and a null search would wrongly match the first of
    // them.
    if (!q) return nullptr;
    for (const auto& c : from->children_) {
        if (c->q_ == q) return c.get();
        if (auto* f = find(q, c.get())) return f;
    }
    return nullptr;
}

QWidget* XbpTreeView::createWidget(QWidget* parentWidget) {
    auto* t = new QTreeWidget(parentWidget);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(hasButtons);
    t->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    return t;
}

void XbpTreeView::widgetCreated() {
    auto* t = tree();
    // Filled before the signals are connected, so building the tree raises no events.
    for (const auto& c : root_.children_) attach(c.get());
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        XbpTreeViewItem* it = find(cur, &root_);
        // Equal when setMarked made the change, so only a change from elsewhere goes on. cur is
        // null when nothing is current; the mark is then cleared, and that too is reported.
        if (it == marked_) return;
        marked_ = it;
        queueEvent(xbeP_ItemMarked);
    });
    QObject::connect(t, &QTreeWidget::itemActivated, t, [this](QTreeWidgetItem*, int) { queueEvent(xbeP_ItemSelected); });
    // The user's opening and closing of branches is written back, so a widget built later shows
    // them in the same state.
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [this](QTreeWidgetItem* q) {
        if (auto* it = find(q, &root_)) it->expanded_ = true;
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [this](QTreeWidgetItem* q) {
        if (auto* it = find(q, &root_)) it->expanded_ = false;
    });
}

// The Qt items go with the widget while the tree's own items live on. With q_ cleared, later calls
// such as setCaption change only the stored state.
void XbpTreeView::widgetDestroying() { forgetQt(&root_); }

void XbpTreeView::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent == xbeP_ItemMarked) {
        if (itemMarked) itemMarked({}, {}, this);
        return;
    }
    if (nEvent == xbeP_ItemSelected) {
        if (itemSelected) itemSelected({}, {}, this);
        return;
    }
    XbpWindow::handleEvent(nEvent, mp1, mp2);
}

}  // namespace pyx::gui
