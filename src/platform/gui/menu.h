#pragma once
// Menus: a dialog's menu bar and the menus on it. Items are {caption, block,
// style, attribute}; "~" marks the access key, a tab character starts the
// right-aligned hint. Choosing an item queues xbeP_ItemSelected for its menu;
// handling it runs the item's block with the item number.
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/gui/window.h"


namespace pyx::gui {

class XbpDialog;
class XbpMenu;

inline constexpr int XBPMENUBAR_MIS_SEPARATOR = 4;
inline constexpr int XBPMENUBAR_MIA_DISABLED = 16384;
inline constexpr int XBPMENUBAR_MIA_CHECKED = 8192;

using MenuBlock = std::function<void(int item, const xb::Value& mp2, XbpWindow* menu)>;

struct MenuItem {
    std::string caption;          // code page 850
    MenuBlock block;
    int style = 0;                // XBPMENUBAR_MIS_*
    int attribute = 0;            // XBPMENUBAR_MIA_*
    XbpMenu* submenu = nullptr;   // an item that opens a menu
};

// What bar and menu share: the item list.
class XbpMenuBase : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    // Appends an item; returns the number of items.
    int addItem(MenuItem item);
    int addItem(const std::string& caption, MenuBlock block = {}, int style = 0, int attribute = 0);
    int addItem(XbpMenu* menu);
    bool insItem(int n, MenuItem item);
    bool delItem(int n);
    int numItems() const { return int(items_.size()); }
    const MenuItem* getItem(int n) const;
    bool enableItem(int n);
    bool disableItem(int n);
    bool isItemEnabled(int n) const;
    // The Qt action of an item (for tests and the screenshot).
    QAction* action(int n) const;

    Callback itemSelected;  // (item number, nil, self) after the item's block
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;

protected:
    struct Entry {
        MenuItem item;
        QPointer<QAction> action;
    };
    std::vector<Entry> items_;
    virtual QWidget* menuWidget() const = 0;
    void rebuild();
    QAction* makeAction(int n);
};

class XbpMenuBar : public XbpMenuBase {
public:
    // Made with the dialog as parent; create() puts it on the dialog.
    using XbpMenuBase::XbpMenuBase;
    ~XbpMenuBar() override;
    std::string className() const override { return "XbpMenuBar"; }
    XbpMenuBar& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
                       std::optional<Size> size = {}, std::optional<PresParams> pp = {},
                       std::optional<bool> visible = {}) override;
    void destroy() override;
    QMenuBar* qMenuBar() const { return bar_; }

protected:
    QWidget* menuWidget() const override;

private:
    QPointer<QMenuBar> bar_;
};

class XbpMenu : public XbpMenuBase {
public:
    using XbpMenuBase::XbpMenuBase;
    ~XbpMenu() override;
    std::string className() const override { return "XbpMenu"; }
    std::string title;  // "~" marks the access key
    XbpMenu& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
                    std::optional<Size> size = {}, std::optional<PresParams> pp = {},
                    std::optional<bool> visible = {}) override;
    void destroy() override;
    QMenu* qMenu() const { return menu_; }

protected:
    QWidget* menuWidget() const override;

private:
    QPointer<QMenu> menu_;
};

// The dialog's menu bar, made and created on first use.
XbpMenuBar* menuBar(XbpDialog* dialog);

}  // namespace pyx::gui
