#include "app/completion.h"

#include "app/appsys.h"
#include "app/entries.h"
#include "app/eventloop.h"
#include "app/helpcalls.h"
#include "app/mainmenu.h"
#include "app/mainrefresh.h"
#include "app/maintoolbar.h"
#include "app/mainwin.h"
#include "common/texts.h"
#include "platform/gui/app.h"
#include "platform/gui/help.h"
#include "platform/gui/menu.h"
#include "platform/gui/style.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/progend.h"
#include "system/vykthread.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"
#include "ui/placement.h"
#include "ui/toolbar.h"

namespace pyx::app {

namespace {

MainWindowState* gState = nullptr;

}  // namespace

MainWindowState* mainWindowState() { return gState; }

namespace {
// The window was sized before the toolbar existed, or for another user's
// buttons: the last ones (the change of user among them) would lie past its
// right edge, cut and out of reach. Widen it, and keep it from being
// narrowed again.
void fitToolbar(NewForm& oDlg, VYKsymbolleiste& bar) {
    const int lack = bar.nNextPosX - oDlg.drawingArea()->currentSize().w;
    if (lack <= 0) return;
    const gui::Size s = oDlg.currentSize();
    oDlg.setSize({s.w + lack, s.h});
    oDlg.setMinSize(oDlg.currentSize());
    gui::Point at = oDlg.currentPos();
    if (WINPOSKORR(at, oDlg.currentSize()) != oDlg.currentPos()) oDlg.setPos(at);
}
}  // namespace

bool completeMainWindow(NewForm& oDlg, MainWindowState& state) {
    gState = &state;
    state.oDlg = &oDlg;

    // 32. Menu bar and keys; the handler reads the toolbar made in step 34.
    Z_HPTMNU(gui::menuBar(&oDlg));
    oDlg.keyboard = [&state](const xb::Value& mp1, const xb::Value&, gui::XbpWindow* obj) {
        HPTMNU_TA(obj, state.oSymbolLeiste.get(), mp1.isNum() ? int(mp1.num()) : 0);
    };

    // 33. Size, title, show.
    oDlg.setSize(WINSIZEKORR(&oDlg, 58, true));
    oDlg.setMinSize(oDlg.currentSize());
    oDlg.setTitle(c_AppID + " " + c_AppName);
    oDlg.show();

    // 34. Toolbar.
    state.oSymbolLeiste = std::make_shared<VYKsymbolleiste>(
        &oDlg, xb::Value(), HPTSYMBOLE(true), MAIN_TOOLBAR_HEIGHT, MAIN_TOOLBAR_BUTTON_HEIGHT,
        ToolbarLook(gui::PresParams{{gui::XBP_PP_BGCLR, xb::Value(double(QV_BtnHgF))}}));
    state.oSymbolLeiste->nLinienFarbe = 0;
    state.oSymbolLeiste->create();

    // 35. Date label, below the toolbar.
    oDlg.oDatum = new VykXbpStatic(oDlg.drawingArea(), nullptr, gui::Point{120, 0}, gui::Size{320, 32},
                                   {{gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)},
                                    {gui::XBP_PP_FGCLR, xb::Value(mainBlue())},
                                    {gui::XBP_PP_COMPOUNDNAME, xb::Value("16.Arial CE")}},
                                   true);
    oDlg.oDatum->topOffset = state.oSymbolLeiste->nLeistenhoehe + 4;
    oDlg.oDatum->caption = xb::Value(dateLabelText());
    oDlg.oDatum->create();

    // 36. Status bar.
    oDlg.oStatusLeiste = std::make_unique<Statusleiste>(&oDlg);
    state.oStatusLeiste = oDlg.oStatusLeiste.get();
    state.oStatusLeiste->AktUserStatus->caption = xb::Value(c_UsrID + " |");
    state.oStatusLeiste->ArbPlatz->caption = xb::Value(" | " + std::string(c_oSession ? "(c/s) " : " ") + c_HwID);
    state.oStatusLeiste->create();

    // 37. Resize.
    oDlg.resize = [&state](const xb::Value&, const xb::Value& mp2, gui::XbpWindow*) {
        NewForm* w = state.oDlg;
        if (const std::optional<gui::Size> s = gui::sizeFrom(mp2); s && w->currentSize() != *s) w->setSize(*s);
        w->BuBtn_Ra->size();
        if (state.oSymbolLeiste) state.oSymbolLeiste->size();
        if (w->oStatusLeiste) w->oStatusLeiste->resize(w);
        if (w->oDatum) w->oDatum->size();
        w->Logo->size();
    };

    fitToolbar(oDlg, *state.oSymbolLeiste);

    // 38. The one-second clock.
    armClockTimer();

    // 39. Tooltips.
    oDlg.oTooltip = std::make_shared<VykTooltip>();
    oDlg.oTooltip->start();
    // The window outlives the end, the static objects the thread uses do
    // not (std::exit destroys them): the thread ends with the end's steps.
    records::addEndStep("main window tooltips", [weak = std::weak_ptr<VykTooltip>(oDlg.oTooltip)] {
        if (const std::shared_ptr<VykTooltip> t = weak.lock()) t->end();
    });

    // 40. Message check.
    WFlStart(state.oMsgThread);
    setEventLoopServices({
        [&state] {
            if (!state.oSymbolLeiste) return;
            state.oSymbolLeiste->rebuild(HPTSYMBOLE(false), MAIN_TOOLBAR_LINE_COLOUR_REBUILD);
            // The new user's rights may show more buttons than the last one's.
            if (state.oDlg) fitToolbar(*state.oDlg, *state.oSymbolLeiste);
        },
        [&state] { WFlStart(state.oMsgThread); },
    });

    // 41. Clock buttons and the first refresh, while today's period is open.
    if (AktPeri) {
        oDlg.EZB1->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) { StUhrKom(); };
        oDlg.EZB3->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) { StUhrGeh(); };
        oDlg.EZB2->activate = [&oDlg](const xb::Value&, const xb::Value&, gui::XbpWindow*) { AktBI(&oDlg); };
        AktPyxDt(std::nullopt, false, true);
    }

    // 42. Help.
    oDlg.helpObject = AUFRUFHILFE(c_hlpFile, c_hlpTitle);
    setHelpTopic(&oDlg, START_TOPIC);
    return true;
}

bool completeMainWindow(gui::XbpWindow* main) {
    static MainWindowState programState;
    auto* form = dynamic_cast<NewForm*>(main);
    if (!form) return false;
    return completeMainWindow(*form, programState);
}

}  // namespace pyx::app
