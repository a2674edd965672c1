#pragma once
// The restriction dialog of the attendance window: narrows the shown rows to
// the present employees booked on a subject of one project cost centre, or
// to the employees (present or absent) of one employer number.
#include <string>

#include "dialogs/dlgkeys.h"
#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx::attendance {

class AnwListe;

namespace layout {
class WahlEinsch : public OkCancelDialog {
public:
    WahlEinsch(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    WahlEinsch& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::string className() const override { return "WahlEinsch"; }

    gui::XbpStatic* BoxMaAnz = nullptr;
    gui::XbpStatic* Static1 = nullptr;
    gui::XbpRadioButton* RbProjK = nullptr;
    gui::XbpRadioButton* RbDgNum = nullptr;
    gui::XbpSLE* SLEProjK = nullptr;
    gui::XbpSLE* SLEDgNum = nullptr;
    gui::XbpPushButton* BtnAbbr = nullptr;
};
}  // namespace layout

class WahlEinsch : public layout::WahlEinsch {
public:
    using layout::WahlEinsch::WahlEinsch;
    WahlEinsch& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    int nAuswahl = 1;
    gui::XbpWindow* oFocAlt = nullptr;
};

// Opens the dialog for the window; returns once it is shown.
WahlEinsch* Einschr(AnwListe* oOwner, gui::XbpBrowse* oBrowse);
// The text of the chosen criterion's field.
std::string EingWert(WahlEinsch* oDlg, int nAuswahl);
int RbAktiv(gui::XbpRadioButton* obj, WahlEinsch* oDlg, int nRb);
// Applies the criterion (1 cost centre, 2 employer number) with the typed
// text; true when it narrowed the rows.
bool Krit1sch(AnwListe* oOwner, int nAuswahl, const std::string& text);
// The number value of a typed text: leading blanks skipped, the leading
// digits read, 0 when there are none.
double entryNumber(const std::string& text);

// The dialog open now (tests), nullptr when none.
WahlEinsch* shownRestriction();

}  // namespace pyx::attendance
