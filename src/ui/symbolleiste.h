#pragma once
// A plain toolbar: a raised strip across the top of a dialog's drawing area
// with a row of square buttons (a bitmap or a text each) and thin recessed
// separators between groups. Buttons are found by the id in their cargo
// {bitmap id or 0, text}. This bar's element layout is its own: element 1 the
// bitmap, an empty text makes a separator.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"

namespace pyx {

struct SymbolElement {
    int bitmapId = 0;                              // > 0: a bitmap resource
    std::shared_ptr<gui::XbpBitmap> bitmapObject;  // or a bitmap object
    std::string text;                              // empty: a separator
    gui::Callback action;                          // the button's activation
    bool made = true;                              // false: skipped without trace
};

class SymbolLeiste : public gui::XbpWindow {
public:
    // Lays the strip and its elements out on oDlg's drawing area; nothing is
    // created yet.
    SymbolLeiste(gui::XbpDialog* oDlg, const std::vector<SymbolElement>& aElements, int nHeight,
                 bool lTransparent = true);
    ~SymbolLeiste() override;
    std::string className() const override { return "SymbolLeiste"; }

    gui::XbpStatic* Leiste = nullptr;
    int nLeistenhoehe = 0;
    std::vector<gui::XbpWindow*> Symbol;  // buttons and separators as made
    int nBtnBreite = 0;
    int nNextPosX = 4;

    SymbolLeiste& create();
    // Across the top of the parent at its current width.
    SymbolLeiste& size();
    SymbolLeiste& enable(int xId);
    SymbolLeiste& disable(int xId);
    // Position of the button among the strip's children (separators
    // counted), 0 when none has the id.
    int exist(int xId) const;
    // New caption (bitmap) and cargo id; always 0.
    int setCaption(int xId, int xNew);
    SymbolLeiste& rebuild(const std::vector<SymbolElement>& aElements);

protected:
    int nBtnHoehe = 0;
    gui::Point aPos;
    gui::Size aSize;
    int nSymbole = 0;
    gui::Point aNextPos{4, 3};
    bool lTransparent = true;
    void AddElements(const std::vector<SymbolElement>& aElements);

private:
    gui::XbpPushButton* findButton(int xId, int* position = nullptr) const;
    void setBitmap(gui::XbpPushButton* b, int id);
    std::vector<gui::XbpWindow*> retired_;  // children destroyed by rebuild
};

}  // namespace pyx
