#pragma once
// The time-account protocol: per employee the daily evaluation rows (LD) of
// one month under his user record and his monthly evaluation row (LM),
// printed through "IWP" + list kind + ".LST"; the months on offer, the
// dialog, and the print and design jobs.
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx::reports {

// Fills the period combo with the evaluated months (newest first) and shows
// the entry equal to the preset, else the newest; the number found.
int IWP_Load(const std::string& preset, gui::XbpCombobox* combo);
// The month code (yyyymm, or yymm when not lLong) of a period text; a text
// of six digits is taken as a long code already. None when it is no
// positive number.
std::optional<std::string> c2jjjjmm(const std::string& cText, bool lLong);
// The period text of a long or short month code.
std::string JJMM2C(const std::string& cCode);
// "IWP" + the list kind in one character ("*" when it needs more) + ".LST".
std::string protocolProject(int nListe);
// Starts one run: target 1 preview, 2 the printer; a kind or target outside
// the lists is taken as the first entry.
void IwpStart(gui::XbpWindow* oDlg, const std::string& cUsrSel, const std::optional<std::string>& cPeri, int nListe,
              int nZiel, double nUsrNr);
// The user block of the protocol's report variables: AppLanguage and the
// first 40 fields of UD (never the password, rights or card fields).
const std::vector<std::string>& protocolUserFields();
// Prints (lPreview) the protocols of the selected employees in one job.
void IWPDRUCKEN(const std::string& cUsrSel, bool lPreview, const std::string& cPeri, const std::string& cFile,
                gui::XbpWindow* oDlg, double nUsrNr);
void IwpGestalten(const std::string& cPeri, const std::string& cProject);

class IWP : public gui::XbpDialog {
public:
    IWP(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
        std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    IWP& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, std::optional<gui::PresParams> pp = {},
                std::optional<bool> visible = {}) override;
    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* BildHg = nullptr;
    gui::XbpStatic* Bild = nullptr;
    gui::XbpStatic* ZeitraumRa = nullptr;
    gui::XbpCombobox* ZeitRaum = nullptr;
    gui::XbpStatic* MitarbeiterRa = nullptr;
    gui::XbpStatic* UsrGruppeRa = nullptr;
    gui::XbpStatic* UsrGruppe = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* ListenartRa = nullptr;
    gui::XbpCombobox* Listenart = nullptr;
    gui::XbpPushButton* DesignBtn = nullptr;
    gui::XbpCombobox* Druckziel = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    gui::XbpStatic* Static1 = nullptr;

    gui::XbpWindow* oFocAlt = nullptr;
    int UD_ = 0;
    int nUsrMng = 2;
    double nUsrNr = 0;
    int nListe = 0;
    int nZiel = 0;
};

// Opens the dialog and returns; it lives until Cancel or its close.
IWP* iWrtgPtk();
IWP* shownProtocolDialog();

}  // namespace pyx::reports
