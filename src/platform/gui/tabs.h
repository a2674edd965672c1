#pragma once
// XbpTabPage: a page with its tab along the top. Pages of one tab control
// lie at the same place; the program maximizes the chosen one and minimizes
// the others, so only their tabs show. Tab offsets (percent of the width
// before and after the tab) place the tab; 100 and 0 hide it.
#include <string>

#include "platform/gui/window.h"

namespace pyx::gui {

class XbpTabPage : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpTabPage"; }

    std::string caption;  // "~" marks the access key
    bool minimized = true;
    int preOffset = 0;    // percent
    int postOffset = 80;  // percent
    int tabHeight = 24;

    bool setCaption(const std::string& text);
    bool minimize();
    bool maximize();
    bool isMinimized() const { return minimized; }
    // The tab in the page's toolkit coordinates (empty when hidden).
    Rect tabRect() const;
    bool tabHidden() const;

    Callback tabActivate;  // the user clicked the tab
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onTabActivate();
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp from a control
    // of the page act as a click on the tab of the next or previous page.
    void onKeyboard(int nKey) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void paintPane(QPainter& p, const QRect& dirty) override;
    void onResize(Size oldSize, Size newSize) override;

private:
    friend class TabPageWidget;
    void applyMask();
    // After a page change the focus leaves a page that is now behind; turned
    // by a key, it goes to the first control of the page in front anyway.
    void focusFront(bool byKey = false);
};

}  // namespace pyx::gui
