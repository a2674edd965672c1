// Windows of the dialog classes drawn for screenshots:
//   --dialog FILE   a dialog with the toolbar, tab pages, the table entry
//                   field with its pop-up list open and the table combo box
//   --browse FILE   the same dialog on its second page: the anchored browse
//   --wizard FILE   a wizard with an anchored label, entry field and bar
//   --busy FILE     the busy window half-way
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/tabs.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "ui/busy.h"
#include "ui/dbcombobox.h"
#include "ui/dbcombosle.h"
#include "ui/progressbar.h"
#include "ui/symbolleiste.h"
#include "ui/tabpgctrl.h"
#include "ui/vykbrowse.h"
#include "ui/wizard.h"

using namespace pyx;
using namespace pyx::gui;

namespace {

// Employees and their departments, in a table of the private temporary
// directory.
void makeTable() {
    const std::string dir = dbe::privateTempDir();
    struct Row {
        const char* name;
        const char* abt;
    };
    // Deliberately unsorted, so the order seen in the list comes from the index. Six names begin
    // with "Ab" (Abbas, Abel, Abele, Abend, Abraham, Abt), which gives the seek for "Ab" several
    // neighbours to show.
    const Row rows[] = {
        {"Zander", "Vertrieb"}, {"Abel", "Einkauf"},      {"Meyer", "Vertrieb"},     {"Abraham", "Lager"},
        {"Berg", "Entwicklung"}, {"Abt", "Einkauf"},      {"Kunz", "Verwaltung"},    {"Albers", "Lager"},
        {"Brandt", "Vertrieb"}, {"Abend", "Entwicklung"}, {"Otto", "Verwaltung"},    {"Abbas", "Einkauf"},
        {"Lang", "Entwicklung"}, {"Ahrens", "Lager"},     {"Dorn", "Vertrieb"},      {"Acker", "Verwaltung"},
        {"Fuchs", "Entwicklung"}, {"Baum", "Lager"},      {"Abele", "Vertrieb"},     {"Roth", "Einkauf"},
    };
    dbe::DBCREATE(dir + "NAMEN.DBF", dbe::Structure{{"NR", 'N', 3, 0}, {"NAME", 'C', 20, 0}, {"ABT", 'C', 20, 0}});
    // Opened in a new area, shared, under the alias NA; the combo box in main finds the table by
    // this alias.
    dbe::DBUSEAREA(true, "", dir + "NAMEN.DBF", "NA", true);
    int nr = 0;
    for (const Row& r : rows) {
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(++nr));
        dbe::fieldPut("NAME", xb::Value(r.name));
        dbe::fieldPut("ABT", xb::Value(r.abt));
    }
    dbe::DBCOMMIT();
    // The key is in capitals, so a value to seek must be converted the same way; the entry field
    // does that in bSeekConvert.
    dbe::DBCREATEINDEX(dir + "NAMENA.NTX", "UPPER(NAME)");
    // The order list is emptied and filled again so that this index is order 1, the number the
    // entry field is given as nOrder.
    dbe::ORDLISTCLEAR();
    dbe::ORDLISTADD(dir + "NAMENA.NTX");
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
}

XbpStatic* label(XbpWindow* parent, Point pos, const char* text, int w = 90) {
    auto* l = new XbpStatic(parent, nullptr, pos, Size{w, 22});
    l->caption = xb::Value(xb::T(text));
    l->options = XBPSTATIC_TEXT_VCENTER;
    l->create();
    return l;
}

// Saves the screen area of these windows (top-level ones drawn apart).
bool grabScreen(const char* file, std::initializer_list<QWidget*> windows) {
    // Unites the frames of the visible windows. Null and hidden ones are skipped, so a pop-up that
    // did not open simply adds nothing to the area.
    QRect area;
    for (QWidget* w : windows)
        if (w && w->isVisible()) area |= w->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 is the whole screen: this copies what is really displayed, so the dialog and a
    // separate pop-up over it land in one picture, along with anything else lying in that area.
    QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(QString::fromLocal8Bit(file));
}

}  // namespace

// Builds the table, the dialog and the wizard first, then arms timers that act as a script: open
// the pop-up, shoot, change the page, shoot, swap the dialog for the wizard and busy window,
// shoot, quit. The event loop at the end drives them. All steps run whichever options are given;
// an option only decides whether its picture is saved.
int main(int argc, char** argv) {
    const char* wizShot = nullptr;
    const char* busyShot = nullptr;
    const char* dlgShot = nullptr;
    const char* browseShot = nullptr;
    // Stops one short of the end so that argv[i + 1] exists; an option in last place without a
    // file name is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--wizard") == 0) wizShot = argv[i + 1];
        if (std::strcmp(argv[i], "--busy") == 0) busyShot = argv[i + 1];
        if (std::strcmp(argv[i], "--dialog") == 0) dlgShot = argv[i + 1];
        if (std::strcmp(argv[i], "--browse") == 0) browseShot = argv[i + 1];
    }
    initApplication(argc, argv);
    makeTable();
    // The area number of the table just opened, kept because the entry field, the browse and a
    // timer need it later.
    const int listed = dbe::SELECT();

    // ---- The dialog with the toolbar and two tab pages ----
    XbpDialog dlg(AppDesktop(), nullptr, Point{20, 150});
    dlg.clientSize = {560, 420};
    dlg.setTitle(xb::T("Mitarbeiter"));
    // Created hidden; show() follows once the toolbar, the pages and their controls exist.
    dlg.create(nullptr, nullptr, {}, {}, {}, false);
    XbpWindow* da = dlg.drawingArea();

    auto press = [](const xb::Value&, const xb::Value&, XbpWindow*) {};
    std::vector<SymbolElement> tools;
    for (int id : {201, 202, 203}) tools.push_back({id, nullptr, "Symbol", press, true});
    tools.push_back({});  // a separator
    for (int id : {204, 205}) tools.push_back({id, nullptr, "Symbol", press, true});
    tools.push_back({});
    tools.push_back({0, nullptr, "?", press, true});
    SymbolLeiste bar(&dlg, tools, 32);
    bar.create();

    // In a client area of 560 by 420, a page at (6, 6) leaves 6 free on the right and 42 above it,
    // where the toolbar goes.
    const Size pageSize{548, 372};
    auto* page1 = new XbpTabPage(da, nullptr, Point{6, 6}, pageSize);
    // The offsets are percentages of the page width left free before and after the tab. Each pair
    // adds up to 75, so each tab is 25 wide and the three stand side by side from 0, 25 and 50.
    page1->preOffset = 0;
    page1->postOffset = 75;
    auto* page2 = new XbpTabPage(da, nullptr, Point{6, 6}, pageSize);
    page2->preOffset = 25;
    page2->postOffset = 50;
    auto* page3 = new XbpTabPage(da, nullptr, Point{6, 6}, pageSize);
    page3->preOffset = 50;
    page3->postOffset = 25;
    TabPgCtrl pages({{page1, xb::T("~Stammdaten"), {}, {}},
                     {page2, xb::T("~Liste"), {}, {}},
                     {page3, xb::T("~Rechte"), false, {}}},
                    1);
    page1->create();
    page2->create();
    page3->create();
    pages.create();

    // Gives 348. Positions count upward from the bottom, so the rows at top - 44, - 84 and - 124
    // lie at 304, 264 and 224, one below the other.
    const int top = pageSize.h - 24;  // below the tabs
    label(page1, Point{16, top - 44}, "Name:");
    auto* name = new VykDbComboSLE(page1, nullptr, Point{110, top - 44}, Size{200, 22});
    name->nWorkarea = listed;
    name->nOrder = 1;
    name->cFldName = "NAME";
    // Matches the index key UPPER(NAME): "Ab" is sought as "AB", which meets "ABBAS"; unconverted
    // it would not match.
    name->bSeekConvert = [](const std::string& s) { return xb::Value(xb::upper(s)); };
    name->nListboxH = 180;
    name->create();
    name->setData(xb::Value("Ab"));

    label(page1, Point{16, top - 84}, "Abteilung:");
    auto* abt = new DbComboBox(page1, nullptr, Point{110, top - 84}, Size{200, 26});
    abt->alias = "NA";
    // Called with a value it hands that value back and leaves the table alone. Called without one
    // it reads ABT of the current record, trimmed because the field is padded to 20 characters. It
    // goes by alias, so the selected area does not matter, but NA must be open.
    abt->dataLink = [](std::vector<xb::Value>& args) -> xb::Value {
        if (!args.empty()) return args[0];
        return xb::Value(xb::rtrim(dbe::workspace().findAlias("NA")->get("ABT").str()));
    };
    abt->create();

    label(page1, Point{16, top - 124}, "Bemerkung:");
    auto* note = new XbpSLE(page1, nullptr, Point{110, top - 124}, Size{300, 22});
    note->create();
    note->setData(xb::Value(xb::T("Die Liste öffnet unter dem Feld")));

    auto* list = new VykXbpBrowse(page2);
    list->leftOffset = 8;
    list->rightOffset = 8;
    // The 24 of the tabs plus a gap of 8, the same gap as on the other sides.
    list->topOffset = 32;
    list->bottomOffset = 8;
    list->useWorkArea(listed);
    list->addColumn([] { return dbe::fieldGet("NR"); }, 60, "Nr.");
    list->addColumn([] { return dbe::fieldGet("NAME"); }, 230, "Name");
    list->addColumn([] { return dbe::fieldGet("ABT"); }, 240, "Abteilung");
    list->create();
    dlg.show();

    // ---- The wizard and the busy window ----
    VykWizDlg wiz(AppDesktop(), nullptr, Point{20, 250});
    wiz.create();
    wiz.Titel->setCaption(xb::T("Buchung aufteilen"));
    wiz.Subtitel->setData(xb::Value(xb::T("Die Dauer auf zwei Projekte verteilen")));
    auto* wda = wiz.drawingArea();
    // The range of heights the wizard leaves for controls of its own; the field hangs 40 below the
    // upper end and the bar stands 20 above the lower one.
    auto [low, high] = wiz.free();
    auto* wlabel = new VykXbpStatic(wda, nullptr, Point{20, high - 40}, Size{120, 22});  // beside the field
    wlabel->caption = xb::Value(xb::T("Beginn:"));
    wlabel->options = XBPSTATIC_TEXT_VCENTER;
    wlabel->topBound = false;
    wlabel->bottomBound = true;  // keeps its distance to the bottom, under the band
    wlabel->create();
    auto* field = new XbpSLE(wda, nullptr, Point{150, high - 40}, Size{80, 22});
    field->create();
    field->setData(xb::Value("08:30"));
    auto* wbar = new ProgressBar(wda, nullptr, Point{20, low + 20}, Size{302, 20});
    wbar->color = GRA_CLR_DARKGREEN;
    wbar->create();
    wbar->increment(xb::Value(60));
    // Kept out of the pictures of the dialog; the timer of the browse step shows it again.
    wiz.hide();

    InArb busy(&wiz, &wiz);
    bool saved = true;

    // Step 1: the pop-up of the entry field, seeking the typed "Ab".
    QTimer::singleShot(200, [&] { dlg.toFront(); });
    // All delays count from the same start, not from the step before, so their order rests on the
    // numbers alone. Waiting for the fill thread here lets the combo box finish reading before the
    // pop-up opens.
    QTimer::singleShot(500, [&] {
        dbe::DBSELECTAREA(listed);
        if (abt->fillThread()) abt->fillThread()->synchronize();
        name->openListbox();
    });
    QTimer::singleShot(1000, [&] {
        // Lets outstanding painting finish, since the picture is taken from the screen itself.
        QApplication::processEvents();
        if (dlgShot) {
            // The combo box's list part shows its sorted items beside the shot.
            saved = grabScreen(dlgShot, {dlg.widget()->window(), name->Listbox ? name->Listbox->widget() : nullptr}) &&
                    saved;
        }
        // The pop-up belongs to page 1, so it is closed before the page changes. The browse then
        // has until 1400 to appear.
        name->closeListbox(true, false);
        pages.activate(page2);
    });
    // Step 2: the browse page.
    QTimer::singleShot(1400, [&] {
        QApplication::processEvents();
        // The grab stands before && saved, so an earlier failure does not keep this picture from
        // being taken.
        if (browseShot) saved = grabScreen(browseShot, {dlg.widget()->window()}) && saved;
        dlg.hide();
        wiz.show();
        busy.create();
        busy.start(xb::T("Export der Buchungen"), {}, 0);
    });
    // Step 3: wizard and busy window.
    QTimer::singleShot(1900, [&] {
        busy.zeige({}, xb::T("Satz 120 von 240"), xb::Value(0.5));
        QApplication::processEvents();
        // Here the window renders itself instead of being copied from the screen, so wizard and
        // busy window may overlap without spoiling each other's picture.
        if (wizShot) saved = wiz.widget()->window()->grab().save(QString::fromLocal8Bit(wizShot)) && saved;
        if (busyShot) saved = busy.widget()->window()->grab().save(QString::fromLocal8Bit(busyShot)) && saved;
        // Ends the bar's thread before the loop is left and the windows are destroyed.
        wbar->destroy();
        PostAppEvent(xbeP_Quit);
    });
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    // The timers capture locals of main by reference, so the loop must run here while those still
    // exist. The quit event is itself handled before the loop ends.
    for (int n = 0; n != xbeP_Quit;) {
        n = AppEvent(mp1, mp2, obj);
        HandleEvent(obj, n, mp1, mp2);
    }
    dbe::DBCLOSEALL();
    // Only a requested picture that could not be saved makes the exit code 1.
    return saved ? 0 : 1;
}
