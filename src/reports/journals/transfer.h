#pragma once
// The cost-centre transfer list: the finished bookings of a period on
// subjects of another cost centre than the employee's, summed per pair of
// subject and employee cost centre into the per-user temporary table TK,
// then printed through "KUL.LST"; its dialog and its design job.
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/dates.h"

namespace pyx {
class DbComboBox;
}

namespace pyx::reports {

// Creates (lOpen) the sums table with its six fields, or closes the table of
// nArea and removes its files; the name used, the area and the alias come
// back.
bool TK_USE(bool lOpen, std::string& cFile, int& nArea, std::string& cAlias);

// Builds TK from the bookings of the main window's ZE for the employees of
// UD that the criterion admits and the user may see, on the subjects of the
// condition (BZ), from dFrom to dTo. status (may be null) shows the employee
// being read and the end message. True when at least one booking was taken
// (TK is then open under the alias in the named value TK_AL); false
// otherwise (TK closed and removed). A row that can be neither appended nor
// locked stops the build with an error box.
bool KulErstellen(gui::XbpWindow* oDlg, gui::XbpStatic* status, const std::string& cUsrSelKrit,
                  const std::string& cPrjSelKrit, xb::Date dFrom, xb::Date dTo);
// Adds one booking to the row of the pair in the table of cAlias.
bool INKUL(const std::string& cAlias, double nProjectKst, double nEmployeeKst, const std::string& cDuration,
           double nRate, double nPrice);

// Prints (lPreview) TK row by row and closes it; lChoose lets the user pick
// the project file.
void KulDrucken(bool lPreview, bool lChoose);
// The designer on "KUL.LST" with the list's variables and the fields of an
// empty TK.
void KulGestalten();

// Declares the dialog's named values (selections, dates, user, TK_AL).
void declareTransferValues();

class KstUmbuDlg : public gui::XbpDialog {
public:
    KstUmbuDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    KstUmbuDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Status = nullptr;
    gui::XbpStatic* AuswKritRahmen = nullptr;
    gui::XbpStatic* UsrFldBez = nullptr;
    gui::XbpStatic* SelUsrRa = nullptr;
    gui::XbpStatic* SelUsr = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* PrjFldBez = nullptr;
    DbComboBox* BuBetreff = nullptr;
    gui::XbpStatic* ZeitraumFldBez = nullptr;
    gui::XbpSLE* dVon = nullptr;
    gui::XbpStatic* Bindestrich = nullptr;
    gui::XbpSLE* dBis = nullptr;
    gui::XbpStatic* UnTrennlinie = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    gui::XbpPushButton* oBtnDesign = nullptr;
};

// Runs the dialog with that title until it closes.
void KstUmbLi(const std::string& cTitle);
KstUmbuDlg* shownTransferDialog();

}  // namespace pyx::reports
