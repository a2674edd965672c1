/*
 * Keeps a menu's items in a plain list and mirrors them into Qt actions on a menu bar or pop-up.
 * Adding, inserting or deleting an item rebuilds the actions; before create there is no widget, so
 * the list just waits for it. A chosen action is turned back into its item number and queued as an
 * event, and handling that event runs the item's block and then the itemSelected callback.
 * Submenus are created on demand while the menu holding them is rebuilt.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window_p.h"

namespace pyx::gui {

namespace {
// Only the part before the tab is searched for an access key: in "~Open\tCtrl+O" the "~" marks the
// O and "Ctrl+O" is passed on as plain text. Without a tab the whole caption is the first part.
QString itemText(const std::string& caption) {
    auto tab = caption.find('\t');
    QString text = detail::mnemonicText(caption.substr(0, tab));
    if (tab != std::string::npos) text += QLatin1Char('\t') + detail::qt(caption.substr(tab + 1));
    return text;
}
}  // namespace

// ---- XbpMenuBase --------------------------------------------------------------------------------
int XbpMenuBase::addItem(MenuItem item) {
    return onGui([&] {
        items_.push_back({std::move(item), {}});
        rebuild();
        return numItems();
    });
}

int XbpMenuBase::addItem(const std::string& caption, MenuBlock block, int style, int attribute) {
    return addItem(MenuItem{caption, std::move(block), style, attribute, nullptr});
}

// The title is copied now as a fallback caption; makeAction prefers the submenu's title as it
// stands at each rebuild.
int XbpMenuBase::addItem(XbpMenu* menu) {
    MenuItem it;
    it.submenu = menu;
    if (menu) it.caption = menu->title;
    return addItem(std::move(it));
}

bool XbpMenuBase::insItem(int n, MenuItem item) {
    return onGui([&] {
        // One past the end is allowed and appends: with 3 items, n = 4 is accepted and 5 is
        // refused.
        if (n < 1 || n > numItems() + 1) return false;
        items_.insert(items_.begin() + (n - 1), Entry{std::move(item), {}});
        rebuild();
        return true;
    });
}

bool XbpMenuBase::delItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return false;
        // Later items move down by one, so numbers held by a caller shift: after deleting 2 of 3,
        // the old item 3 is item 2.
        items_.erase(items_.begin() + (n - 1));
        rebuild();
        return true;
    });
}

// The pointer goes into the item vector; adding, inserting or deleting an item can invalidate it.
const MenuItem* XbpMenuBase::getItem(int n) const {
    if (n < 1 || n > numItems()) return nullptr;
    return &items_[size_t(n - 1)].item;
}

bool XbpMenuBase::enableItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return false;
        // The attribute is changed as well as the action, so the state holds before create and
        // survives a rebuild. Only the one bit goes: 24576 (checked and disabled) becomes 8192
        // (checked).
        items_[size_t(n - 1)].item.attribute &= ~XBPMENUBAR_MIA_DISABLED;
        if (auto* a = action(n)) a->setEnabled(true);
        return true;
    });
}

bool XbpMenuBase::disableItem(int n) {
    return onGui([&] {
        if (n < 1 || n > numItems()) return false;
        items_[size_t(n - 1)].item.attribute |= XBPMENUBAR_MIA_DISABLED;
        if (auto* a = action(n)) a->setEnabled(false);
        return true;
    });
}

// False also for a number outside the list, which handleEvent relies on before it indexes items_.
bool XbpMenuBase::isItemEnabled(int n) const {
    const MenuItem* it = getItem(n);
    return it && !(it->attribute & XBPMENUBAR_MIA_DISABLED) && !(it->style & XBPMENUBAR_MIS_SEPARATOR);
}

QAction* XbpMenuBase::action(int n) const {
    if (n < 1 || n > numItems()) return nullptr;
    return items_[size_t(n - 1)].action;
}

QAction* XbpMenuBase::makeAction(int n) {
    QWidget* w = menuWidget();
    const MenuItem& it = items_[size_t(n - 1)].item;
    QAction* a = nullptr;
    if (it.style & XBPMENUBAR_MIS_SEPARATOR) {
        a = new QAction(w);
        a->setSeparator(true);
    } else if (it.submenu) {
        // Creating the submenu runs its own rebuild, so menus nested deeper are made by the same
        // step.
        if (it.submenu->status() != XBP_STAT_CREATE && !it.submenu->qMenu()) it.submenu->create();
        QMenu* m = it.submenu->qMenu();
        a = m ? m->menuAction() : new QAction(w);
        a->setText(itemText(it.submenu->title.empty() ? it.caption : it.submenu->title));
    } else {
        a = new QAction(itemText(it.caption), w);
        a->setCheckable(it.attribute & XBPMENUBAR_MIA_CHECKED);
        a->setChecked(it.attribute & XBPMENUBAR_MIA_CHECKED);
        // The number is looked up when the action fires, not stored in it. An action replaced by a
        // rebuild matches no entry and queues nothing.
        QObject::connect(a, &QAction::triggered, a, [this, a] {
            for (int i = 1; i <= numItems(); ++i)
                if (items_[size_t(i - 1)].action == a) queueEvent(xbeP_ItemSelected, xb::Value(i));
        });
    }
    a->setEnabled(!(it.attribute & XBPMENUBAR_MIA_DISABLED));
    return a;
}

// Needs the widget to exist already, so both create methods set it before calling this.
void XbpMenuBase::rebuild() {
    QWidget* w = menuWidget();
    if (!w) return;
    for (QAction* a : w->actions()) {
        w->removeAction(a);
        // A submenu's action belongs to its own QMenu, not to w, and must outlive the rebuild
        // because makeAction uses it again. Only actions made for w are deleted.
        if (a->parent() == w) a->deleteLater();
    }
    for (int i = 1; i <= numItems(); ++i) {
        QAction* a = makeAction(i);
        items_[size_t(i - 1)].action = a;
        w->addAction(a);
    }
    // A bar's height follows its items: the dialog lays out its drawing area
    // again below it (a bar made empty would otherwise stay 0 pixels high).
    if (auto* bar = dynamic_cast<XbpMenuBar*>(this))
        if (auto* dlg = dynamic_cast<XbpDialog*>(parent()); dlg && isLive(dlg) && bar->qMenuBar())
            dlg->setMenuWidget(bar->qMenuBar());
}

void XbpMenuBase::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent != xbeP_ItemSelected) return XbpWindow::handleEvent(nEvent, mp1, mp2);
    // A value that is not a number becomes 0, which isItemEnabled refuses.
    int n = mp1.isNum() ? int(mp1.num()) : 0;
    // The item may have been disabled after it was chosen.
    if (!isItemEnabled(n)) return;
    // Copied because the block may change this menu's items, which would destroy the function
    // while it runs.
    MenuBlock block = items_[size_t(n - 1)].item.block;
    // The closed pop-up's focus return comes from the window system after a
    // while; taken in now, it cannot pull the focus out of a window the
    // item opens.
    if (block && isGuiThread()) QGuiApplication::sync();
    if (block) block(n, {}, this);
    if (itemSelected) itemSelected(xb::Value(n), {}, this);
}

// ---- XbpMenuBar ---------------------------------------------------------------------------------
XbpMenuBar::~XbpMenuBar() { destroy(); }

XbpMenuBar& XbpMenuBar::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point>, std::optional<Size>,
                               std::optional<PresParams>, std::optional<bool>) {
    if (parent) setParent(parent);
    if (owner) setOwner(owner);
    onGui([&] {
        // A second create leaves the existing bar alone; a changed parent or owner is still taken
        // over above.
        if (bar_) return;
        auto* dlg = dynamic_cast<XbpDialog*>(this->parent());
        bar_ = new QMenuBar(dlg && dlg->widget() ? dlg->widget() : nullptr);
        // Keeps the bar inside the dialog on platforms that would move it to a global menu bar.
        bar_->setNativeMenuBar(false);
        rebuild();
        if (dlg) dlg->setMenuWidget(bar_);
    });
    return *this;
}

// The dialog lets go of the bar before it is deleted. The QPointer then turns null, so the
// destructor's call after an explicit destroy does nothing. The items stay in the list, and
// another create shows them again.
void XbpMenuBar::destroy() {
    onGui([&] {
        if (!bar_) return;
        if (auto* dlg = dynamic_cast<XbpDialog*>(parent()); dlg && isLive(dlg)) dlg->setMenuWidget(nullptr);
        delete bar_.data();
    });
}

QWidget* XbpMenuBar::menuWidget() const { return bar_; }

// ---- XbpMenu ------------------------------------------------------------------------------------
XbpMenu::~XbpMenu() { destroy(); }

XbpMenu& XbpMenu::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point>, std::optional<Size>,
                         std::optional<PresParams>, std::optional<bool>) {
    if (parent) setParent(parent);
    if (owner) setOwner(owner);
    onGui([&] {
        if (menu_) return;
        // Made without a Qt parent, so destroy has to delete it.
        menu_ = new QMenu(detail::mnemonicText(title));
        rebuild();
    });
    return *this;
}

void XbpMenu::destroy() {
    onGui([&] { delete menu_.data(); });
}

QWidget* XbpMenu::menuWidget() const { return menu_; }

// Returns the first menu bar among the dialog's children, so repeated calls give the same bar as
// long as it stays a child.
XbpMenuBar* menuBar(XbpDialog* dialog) {
    if (!dialog) return nullptr;
    for (XbpWindow* c : dialog->childList())
        if (auto* b = dynamic_cast<XbpMenuBar*>(c)) return b;
    auto* b = new XbpMenuBar(dialog);
    b->create();
    return b;
}

}  // namespace pyx::gui
