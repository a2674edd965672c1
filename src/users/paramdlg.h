#pragma once
// The common parameter dialog: employees, a subject, a date or a period and
// an extra option, asked in one wizard-style window; only the rows the
// caller's parameter array asks for are made, packed under the title band.
#include <functional>

#include "platform/gui/controls.h"
#include "platform/gui/lists.h"
#include "platform/xbase/value.h"
#include "ui/datesle.h"
#include "ui/wizard.h"

namespace pyx::users {

class UsrPrjDatDlg : public VykWizDlg {
public:
    UsrPrjDatDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                 std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                 std::optional<bool> visible = {});
    // Creates the frame, fits its size and creates the rows whose flags are set.
    UsrPrjDatDlg& create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                         std::optional<bool> visible, int extraHeight);

    bool mitUsr = true, mitPrj = true, mitVDt = true, mitBDt = true, mitChk = true;
    gui::XbpStatic *UsrFn, *UsrRa, *UsrTxt;
    gui::XbpPushButton* UsrBtn;
    gui::XbpStatic* PrjFN;
    gui::XbpCombobox* Prj;
    gui::XbpPushButton* PrjBtn;
    gui::XbpStatic* DatFN;
    DTpSLE* vDt;
    gui::XbpStatic* Bindestrich;
    DTpSLE* bDt;
    gui::XbpCheckbox* ChkBox;
};

// Runs the dialog over the parameter array aVtKrit (16 elements, 19 with the
// check box) and writes the choices back into it when OK was accepted; true
// then. acDlgTxt: {user label, subject label, date label, user search title,
// subject search title} or nil. nBild: a bitmap id or nil.
bool UPDDlg(gui::XbpWindow* oOwner, int UD_, int BZ_, const xb::Value& aVtKrit, const xb::Value& acDlgTxt = {},
            bool lPrjStaIgn_ = false, bool lUsrWaReIgn_ = false, const xb::Value& nBild = {});

}  // namespace pyx::users
