#pragma once
// An entry field with a pull-down button that opens a pop-up browse over one
// field of an open table, in a given index order and optionally filtered,
// with seek as you type. Choosing an entry writes that record's field value
// into the field and marks it changed. The user of the class opens the table
// and sets nWorkarea, nOrder, cFldName, bSeekConvert, bListFilter and bValid
// between construction and create.
//
// While the pop-up is open the listed work area is the current one, in order
// nOrder and with the list filter; closing puts back the filter, the order
// and the work area that were current before. After a choice the listed
// table stays on the chosen record (so other fields of it can be read); when
// the pop-up closes without a choice, the record it stood on before comes
// back.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "ui/vykbrowse.h"

namespace pyx {

class VykXbpStatic;

class VykDbComboSLE : public gui::XbpSLE {
public:
    // Key code of the class's own "focus back to the field" key.
    static constexpr int kFocusKey = 17;

    VykDbComboSLE(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                  std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~VykDbComboSLE() override;

    bool changed = false;  // a choice from the pop-up changed the value
    gui::XbpPushButton* oPullBtn = nullptr;
    double nIgnoreBtn = 0;  // time of day (s) the pop-up last closed by losing the focus
    gui::XbpPushButton* ListboxBtn = nullptr;
    gui::XbpDialog* Listbox = nullptr;
    bool IsOpen = false;
    int nListboxH = 200;
    std::function<bool()> bListFilter;  // empty: no filter
    VykXbpBrowse* oBrowse = nullptr;
    int nWorkarea = 0;
    int nOrder = 0;  // 0: no seek, no change of order
    std::string cFldName;
    std::function<xb::Value(const std::string&)> bSeekConvert;
    gui::Callback bValid;  // (nil, nil, field) when the field loses the focus
    gui::Point aBtnPos;
    gui::Size aBtnSize;
    bool TouchRdy = false;

    // The text last sought.
    const std::string& Suchbegriff() const { return suchbegriff_; }

    VykDbComboSLE& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    // Opens the pop-up, or closes it without a value when it is open.
    void openListbox();
    // lTake: take the value under the highlight; lFocus: focus back to the
    // field afterwards. A close while the pop-up is closed does nothing.
    void closeListbox(bool lTake, bool lFocus = true);
    // Toggles the pop-up between its normal and its enlarged size; true when
    // it has just enlarged it.
    bool ListboxPosAndSize();
    // The key handler of the field (the table's keys do not reach the base
    // entry field), of the pop-up window and of its browse.
    void onKeyboard(int nKey) override;
    void onKillInputFocus() override;
    void Listbox_TA(int nKey, gui::XbpDialog* oDlg);
    void Browse_TA(int nKey, gui::XbpBrowse* oBrowse);

    // The screen position of a pop-up of that size under (or above) the field.
    gui::Point ListBoxPos(gui::Size aSize);

protected:
    bool FirstSeek();
    bool KeySeek();
    void SetListFilter(bool lOn);

private:
    int nOldArea = 0;
    int nOldOrder = 0;
    std::string suchbegriff_;
    // What the pop-up changed in the listed work area, put back on close.
    int64_t oldRecno_ = 0;
    bool filterSet_ = false;
    std::string oldFilter_;
    int filterId_ = 0;
    VykXbpStatic* frame_ = nullptr;
    std::vector<std::unique_ptr<gui::XbpDialog>> closed_;  // pop-ups destroyed, deleted at the next opening
    std::unique_ptr<gui::XbpDialog> popup_;
    void seekFromBrowseKey(int nKey, bool seek);
};

}  // namespace pyx
