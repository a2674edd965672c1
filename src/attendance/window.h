#pragma once
// The attendance window: the rows of one day in a browse of five columns cut
// out of the row texts, a toolbar with navigation, print, the presence
// filters, the restriction and the automatic-refresh switch, a search field,
// a status text and the logo. Modeless; its refresh worker only posts the
// refresh key (14) to the window, which rebuilds its rows on the GUI thread.
#include <map>
#include <memory>
#include <string>

#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "system/vykthread.h"
#include "ui/anchored.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx::attendance {

// Toolbar ids.
constexpr int kBtnFirst = 383, kBtnPrev = 386, kBtnNext = 389, kBtnLast = 392, kBtnPrint = 365;
constexpr int kBtnPresent = 415, kBtnAbsent = 419, kBtnRestrict = 423, kBtnRefresh = 426;
constexpr int kRefreshKey = 14;

namespace layout {
class AnwListe : public gui::XbpDialog {
public:
    AnwListe(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    std::string className() const override { return "AnwListe"; }
};
}  // namespace layout

class AnwListe : public layout::AnwListe {
public:
    using layout::AnwListe::AnwListe;
    ~AnwListe() override;
    AnwListe& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    xb::Date datum;
    xb::Value aAnweLi = xb::Value::array();  // the rows shown; also element 2 of the browse's cargo
    VykXbpStatic* AnwText = nullptr;
    VYKsymbolleiste* toolbar = nullptr;  // the window's cargo
    VykXbpBrowse* oBrowse = nullptr;
    gui::XbpSLE* SleSuch = nullptr;
    VykXbpStatic* oLogo = nullptr;
    gui::XbpWindow* oOwner = nullptr;
    std::shared_ptr<VykThread> oThAA;
    bool lAANotw = false;
    int nAASek_ = 30;
    xb::Value lRechtIgn_;
    // The subject number of each employee's latest booking, by user id, from
    // the build that made the rows.
    std::map<std::string, double> subjects;
    // Refresh runs (tests wait on it).
    int refreshes = 0;
};

// Opens the window over the rows of day; nAASek given: automatic refresh on
// at that interval (seconds); lRechtIgn: the rights override of every refresh.
AnwListe* AnweLi(const xb::Value& rows, xb::Date day, const xb::Value& nAASek = {}, const xb::Value& lRechtIgn = {});

// The window's keys.
void Anl_TA(AnwListe* oDlg, int nKeyCode);
// The search, for every key reaching the search field.
void AnL_Suchen(int nKey, gui::XbpSLE* oSLE, gui::XbpBrowse* oBrowse, const xb::Value& rows);

// The presence filters; the restriction's button switch; the refresh.
void AnwMitarb(AnwListe* oDlg);
void AbwMitarb(AnwListe* oDlg);
void ANL1BTNS(AnwListe* oDlg, bool lOn);
bool AnwChk(AnwListe* oDlg);
bool SetAnwChk(AnwListe* oDlg, bool lAANotw);
void ANL_CHANGEAA(VykThread& th, int nSek, bool lOn);
void ALiDrucken(AnwListe* oDlg);

// "Anwesenheitsliste  <weekday>  <date>".
std::string anwTitle(xb::Date day);
// The current row number of an array browse (cargo[1]).
int currentRow(const gui::XbpBrowse* b);
// Makes the browse show the window's rows again (after a narrowing).
void showRows(AnwListe* oDlg);

// The window now open last (tests), nullptr when none.
AnwListe* lastWindow();

}  // namespace pyx::attendance
