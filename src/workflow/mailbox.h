#pragma once
// The mailbox window: the logged-in user's received, sent and archived rows
// on three tabs over one work area of the mailbox table, and the record
// operations of its context menu.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/tabs.h"
#include "platform/xbase/value.h"

namespace pyx {
class DTpSLE;
class TabPgCtrl;
class VykXbpBrowse;
}  // namespace pyx

namespace pyx::workflow {

class Workflow;

namespace layout {
class Postfach : public gui::XbpDialog {
public:
    Postfach(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    Postfach& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::string className() const override { return "Postfach"; }

    gui::XbpStatic* optik = nullptr;
    gui::XbpTabPage* TbEingg = nullptr;
    gui::XbpTabPage* TbAusgg = nullptr;
    gui::XbpTabPage* TbArchiv = nullptr;
    gui::XbpStatic* RaSuchen = nullptr;
    gui::XbpStatic* FnDatum = nullptr;
    DTpSLE* suchdatum = nullptr;
    gui::XbpPushButton* BtnSuchen = nullptr;
    gui::XbpStatic* RaFilter = nullptr;
    gui::XbpCheckbox* ChkFiltDat = nullptr;
    gui::XbpCheckbox* ChkFiltAbs = nullptr;
};
}  // namespace layout

class Postfach : public layout::Postfach {
public:
    Postfach(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~Postfach() override;
    Postfach& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    Postfach& ChgScope(int nTab, std::optional<bool> lDatFilt, std::optional<bool> lAbsFilt);
    bool DtSuche(int nTab, xb::Date dSuchen);
    Postfach& ChangeTbPg(int nLastTabPg, int nActivTabPg);
    gui::XbpBrowse* browse(int nTab) const;

    std::unique_ptr<TabPgCtrl> oTPgGrp;
    VykXbpBrowse* oBrowse1 = nullptr;
    VykXbpBrowse* oBrowse2 = nullptr;
    VykXbpBrowse* oBrowse3 = nullptr;
    std::array<std::string, 3> acAktScope{}, acAktFilter{};
    std::array<int64_t, 3> anAktRecNo{};
    std::array<bool, 3> alDatFilt{}, alAbsFilt{};
    std::unique_ptr<Workflow> oWFL;
    gui::XbpWindow* oFocAlt = nullptr;
    int nAktBer = 0;
    int activeTab() const;
};

// Opens the window; false when the workflow tables did not open.
bool PostDlg();
// The window opened last and still open (tests), nullptr when none.
Postfach* lastMailbox();
// Closes the window as its close box does.
void closeMailbox(Postfach* d);

// The record operations of the context menu (on the current row of na).
bool NA_archiviere(Postfach* oDlg, gui::XbpBrowse* oBrowse, int na);
// shownDeleted: whether the row was deleted when the menu offered the
// action; a row changed meanwhile elsewhere is left as it is.
bool NA_delete(Postfach* oDlg, gui::XbpBrowse* oBrowse, int na, std::optional<bool> shownDeleted = {});
void ChkGelDS(bool lDelOn);
void WfXbPosKor(gui::XbpBrowse* oBrowse, bool lDescending);
// The menu's three captions for the current row; PFH_DKMnu opens it.
std::array<std::string, 3> menuCaptions(Postfach* oDlg, int na);
void PFH_DKMnu(Postfach* oDlg, int na, gui::Point pos, gui::XbpBrowse* oBrowse);

// The archive question's text for xz_WfSvTge days.
std::string archiveQuestion();

}  // namespace pyx::workflow
