#pragma once
// List box, combo box and tree view. Items are texts in code page 850,
// numbered from 1; they may be given before create.
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/window.h"

class QListWidget;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace pyx::gui {

inline constexpr int XBPLISTBOX_MM_SINGLE = 1;
inline constexpr int XBPLISTBOX_MM_MULTIPLE = 2;
inline constexpr int XBPLISTBOX_MM_EXTENDED = 3;

class XbpListBox : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpListBox"; }

    int markMode = XBPLISTBOX_MM_SINGLE;  // taken at create
    bool horizScroll = false;

    int addItem(const std::string& text);             // returns the new item's number
    int insItem(int n, const std::string& text);      // before item n; 0 when n is outside
    int delItem(int n);                               // returns the items left
    bool clear();
    int numItems() const { return int(items_.size()); }
    std::string getItem(int n) const;                 // "" outside
    bool setItem(int n, const std::string& text);
    // The marked positions, ascending; marking replaces the marks.
    std::vector<int> getData() const;
    bool setData(const std::vector<int>& marked);

    Callback itemMarked;    // (nil, nil, self)
    Callback itemSelected;  // Enter or a double click
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onItemMarked();
    virtual void onItemSelected();

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;

private:
    std::vector<std::string> items_;
    std::vector<int> marked_;  // kept before create
    int syncing_ = 0;
    QListWidget* list() const;
};

// A combo box: an entry part with the text and a list part with the items.
class XbpCombobox : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpCombobox"; }

    bool editable = true;
    xb::BlockFn dataLink;

    // ---- List part ----
    int addItem(const std::string& text);
    int insItem(int n, const std::string& text);
    int delItem(int n);
    bool clear();
    int numItems() const { return int(items_.size()); }
    std::string getItem(int n) const;
    // The item shown in the entry part (0: none of them).
    int marked() const;
    bool markItem(int n);

    // ---- Entry part ----
    std::string editBuffer() const;
    // Marks the characters from..to-1 of the entry part (positions from 1).
    bool setMarked(int from, int to);
    bool setData();
    bool setData(const xb::Value& value);
    xb::Value getData();
    // The text the program last gave the entry part: what it held before the
    // user edited it.
    const std::string& undoBuffer() const { return undo_; }
    // Shows a text without making it the value before editing.
    bool showText(const std::string& text);

    Callback itemMarked;
    Callback itemSelected;
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;

private:
    std::vector<std::string> items_;
    std::string text_;
    std::string undo_;
    int syncing_ = 0;
    QComboBox* combo() const;
};

class XbpTreeView;

class XbpTreeViewItem {
public:
    std::string caption;
    xb::Value data;
    xb::Value cargo;
    int image = 0, markedImage = 0, expandedImage = 0;  // bitmap ids

    // Appends a child after the existing ones and returns it.
    XbpTreeViewItem* addItem(const std::string& caption, int image = 0, int markedImage = 0,
                             int expandedImage = 0, const xb::Value& data = {});
    bool delItem(XbpTreeViewItem* child);
    std::vector<XbpTreeViewItem*> getChildItems() const;
    XbpTreeViewItem* getParentItem() const { return parent_; }
    const xb::Value& getData() const { return data; }
    void setData(const xb::Value& v) { data = v; }
    void setCargo(const xb::Value& v) { cargo = v; }
    bool setCaption(const std::string& text);
    bool expand(bool on = true);
    bool isExpanded() const { return expanded_; }

private:
    friend class XbpTreeView;
    XbpTreeView* tree_ = nullptr;
    XbpTreeViewItem* parent_ = nullptr;
    std::vector<std::unique_ptr<XbpTreeViewItem>> children_;
    QTreeWidgetItem* q_ = nullptr;
    bool expanded_ = false;
};

class XbpTreeView : public XbpWindow {
public:
    XbpTreeView(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
                std::optional<Size> size = {}, PresParams pp = {}, std::optional<bool> visible = {});
    ~XbpTreeView() override;
    std::string className() const override { return "XbpTreeView"; }

    bool hasLines = true;
    bool hasButtons = true;

    XbpTreeViewItem* rootItem() { return &root_; }
    XbpTreeViewItem* markedItem() const;
    bool setMarked(XbpTreeViewItem* item);

    Callback itemMarked;    // (nil, nil, self); markedItem() tells which
    Callback itemSelected;
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void widgetDestroying() override;

private:
    friend class XbpTreeViewItem;
    XbpTreeViewItem root_;
    XbpTreeViewItem* marked_ = nullptr;
    QTreeWidget* tree() const;
    void attach(XbpTreeViewItem* item);   // makes the Qt items of item and below
    void forgetQt(XbpTreeViewItem* item);
    XbpTreeViewItem* find(QTreeWidgetItem* q, XbpTreeViewItem* from);
};

}  // namespace pyx::gui
