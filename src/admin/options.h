#pragma once
// The options dialog: the layout class layout::Optionen (every control of the
// four pages, made from one table), the logic class Optionen and SysPar, the
// main menu's entry, which builds it, shows it application-modal and returns.
// The checks and the save are in optionsave.h, the status list's buttons in
// statuslist.h, the definition-file editor in defedit.h.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/gui/tabs.h"
#include "platform/xbase/memvar.h"
#include "ui/stddlg.h"

namespace pyx {
class TabPgCtrl;
}

namespace pyx::admin {

// The controls in creation order: number, type, member.
#define PYX_OPTIONEN_CONTROLS(X)                                                                              \
    X(1, XbpStatic, Warnbalken) X(2, XbpTabPage, TabEigenePar) X(3, XbpStatic, WFlRa)                         \
    X(4, XbpStatic, WFlPruefMinFn) X(5, XbpSLE, WFlPruefMinSLE) X(6, XbpStatic, WFlPruefMinFn2)               \
    X(7, XbpTabPage, TabAdminPar) X(8, XbpStatic, VorMaRa) X(9, XbpCheckbox, VorMaChB)                        \
    X(10, XbpStatic, VorBetrRa) X(11, XbpStatic, BetrTypRa) X(12, XbpCombobox, BetrTypCB)                     \
    X(13, XbpCheckbox, BetrZugrChB) X(14, XbpStatic, SaldDefRa) X(15, XbpStatic, SldBezFn)                    \
    X(16, XbpStatic, SldLAFn) X(17, XbpStatic, Static2) X(18, XbpSLE, Sld1titl) X(19, XbpSLE, Sld1lal)        \
    X(20, XbpStatic, Static3) X(21, XbpSLE, Sld2titl) X(22, XbpSLE, Sld2lal) X(23, XbpStatic, Static5)        \
    X(24, XbpSLE, Sld3titl) X(25, XbpSLE, Sld3lal) X(26, XbpStatic, Static7) X(27, XbpSLE, Sld4titl)          \
    X(28, XbpSLE, Sld4lal) X(29, XbpStatic, StatVerwRa) X(30, XbpListBox, StatusLB)                           \
    X(31, XbpPushButton, StatNew) X(32, XbpPushButton, StatDel) X(33, XbpPushButton, StatUp)                  \
    X(34, XbpPushButton, StatDown) X(35, XbpSLE, StatusEdit) X(36, XbpPushButton, StatSave)                   \
    X(37, XbpStatic, ArchStatFN) X(38, XbpCombobox, ArchStatCB) X(39, XbpStatic, BuchVerbotFN)                \
    X(40, XbpCombobox, BuVerbotStatLB) X(41, XbpTabPage, TabTechPar) X(42, XbpStatic, Rahmen)                 \
    X(43, XbpCheckbox, KenngvergChB) X(44, XbpCheckbox, ZugriffChB) X(45, XbpCheckbox, CommChB)               \
    X(46, XbpCheckbox, ServZtLesChB) X(47, XbpStatic, DauSekFn) X(48, XbpSLE, DauSek)                         \
    X(49, XbpStatic, PasswRa) X(50, XbpCheckbox, GroKlChB) X(51, XbpStatic, GiltFn) X(52, XbpSLE, Gilt)       \
    X(53, XbpStatic, Txtendlos) X(54, XbpStatic, MindLangFn) X(55, XbpSLE, MindLang)                          \
    X(56, XbpStatic, NachtArbRa) X(57, XbpCheckbox, NachtArbChB) X(58, XbpSLE, vonZeit)                       \
    X(59, XbpStatic, StatUnd) X(60, XbpSLE, bisZeit) X(61, XbpPushButton, BtnIniEdit)                         \
    X(62, XbpStatic, SsRahmen) X(63, XbpPushButton, BtnUsrExp) X(64, XbpPushButton, BtnPrjBerExp)            \
    X(65, XbpPushButton, BtnZbuExp) X(66, XbpPushButton, BtnUsrImp) X(67, XbpPushButton, BtnPrjImp)           \
    X(68, XbpPushButton, BtnZBuImp) X(69, XbpPushButton, BtnTBuImp) X(70, XbpStatic, TimeSrvRa)               \
    X(71, XbpStatic, ZeitSrvFn) X(72, XbpSLE, TimeServer) X(73, XbpSLE, Dtformat) X(74, XbpStatic, DatFrmFn)  \
    X(75, XbpTabPage, TabWFlPar) X(76, XbpStatic, RaAnSenden) X(77, XbpCheckbox, AntragAnVgCk)                \
    X(78, XbpRadioButton, AnVgNurInfo1Rb) X(79, XbpRadioButton, AnVgNurInfo2Rb)                               \
    X(80, XbpCheckbox, AntragAnDefCk) X(81, XbpStatic, InfoAnDefIDs) X(82, XbpSLE, AnDefIDs)                  \
    X(83, XbpCheckbox, AnDefNurInfoCk) X(84, XbpStatic, RaAwSenden) X(85, XbpStatic, InfoAntwDefIDs)          \
    X(86, XbpSLE, AntwDefIDs) X(87, XbpCheckbox, AgAntwAnBearbCk) X(88, XbpCheckbox, AntwortAnVgCk)           \
    X(89, XbpStatic, RaLoeschen) X(90, XbpStatic, NaLoe1) X(91, XbpSLE, LoeTgeSLE) X(92, XbpStatic, NaLoe2)   \
    X(93, XbpStatic, Status) X(94, XbpStatic, VykLogo) X(95, XbpPushButton, BtnOk)                            \
    X(96, XbpPushButton, BtnCancel)

inline constexpr int kOptionenControls = 96;

namespace layout {
// An OK-and-Cancel dialog, so the dialog keys (STA) find its OK button.
class Optionen : public OkCancelDialog {
public:
    Optionen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    Optionen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    using OkCancelDialog::BtnOK;
#define PYX_OPT_MEMBER(no, type, name) gui::type* name = nullptr;
    PYX_OPTIONEN_CONTROLS(PYX_OPT_MEMBER)
#undef PYX_OPT_MEMBER
    int QVX = 0;

    // The control of a creation number (1 to 96).
    gui::XbpWindow* control(int no) const;

private:
    std::vector<gui::XbpWindow*> controls_;  // index = creation number
};
}  // namespace layout

class Optionen : public layout::Optionen, public VykStddDlg {
public:
    Optionen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~Optionen() override;
    // The layout's windows, then the fixed size, the four controls added to
    // editControls, NV opened into QVX and the data links loaded. False (and
    // nothing shown) when NV could not be opened.
    bool createDialog(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos);
    using layout::Optionen::BtnOk;
    using layout::Optionen::editControls;

    // The mail account's password: a masked field on the technical page,
    // written to the local machine's secrets on OK when something was typed.
    gui::XbpStatic* MailRa = nullptr;
    gui::XbpStatic* MailPwFn = nullptr;
    gui::XbpSLE* MailPwSLE = nullptr;

    // State of one run, shared by SysPar and the handlers.
    bool speichern = false;
    gui::XbpWindow* oFocAlt = nullptr;
    TabPgCtrl* tabs = nullptr;
    bool adminShown = false;  // right 62: administrative and workflow pages
    bool techShown = false;   // right 63: technical page
    // The option variables ("x*" without the mail account's xEm*) as they
    // were when the dialog opened, or as the last successful save left them:
    // what Cancel restores and what a save compares against. Never a file.
    xb::NamedValues snapshot;
    int prjBvsBefore = 0;     // nPrjBVS as the dialog opened (or last saved)
    int shownArchStatus = 0;  // positions the two boxes showed when the dialog opened
    int shownBanStatus = 0;
    bool statusListChanged = false;
    bool closing = false;
};

// The main menu's options entry.
void SysPar();

// The dialog while it is open (nullptr when none): for the tests and the screenshots.
Optionen* shownOptionsDialog();

// The file ids of the eight editor buttons, in the order of the buttons
// BtnIniEdit, BtnUsrExp, BtnPrjBerExp, BtnZbuExp, BtnUsrImp, BtnPrjImp,
// BtnZBuImp, BtnTBuImp.
const std::vector<std::string>& optionFileIds();

// Registers SysPar in place of the menu's default entry.
void registerOptionsFunctions();

}  // namespace pyx::admin
