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

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void paintPane(QPainter& p, const QRect& dirty) override;
    void onResize(Size oldSize, Size newSize) override;

private:
    friend class TabPageWidget;
    void applyMask();
};

}  // namespace pyx::gui
