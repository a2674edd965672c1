// Two sample dialogs of the toolkit layer, for a look at how it draws: every
// kind of control in the first; a menu bar, the program's toolbar pictures, a
// tree, tab pages and a browse in the second. Runs its own event loop until
// the first dialog is closed; with --shot FILE it saves a picture of the
// first dialog, with --lists FILE one of the second (and with --screen FILE
// one of the whole screen) and ends.
#include <cstring>
#include <string>

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/gui/xbp.h"
#include "platform/xbase/codepage.h"

using namespace pyx::gui;
using pyx::xb::T;
using pyx::xb::Value;

namespace {
// Builds a control without calling create(). The caller sets type, caption and options in between,
// because create() is what turns them into the visible control.
template <class W>
W* make(XbpWindow* parent, Point pos, Size size, PresParams pp = {}) {
    return new W(parent, nullptr, pos, size, std::move(pp));
}
// One line of the browse, already formatted as text. The hours are written out, not worked out
// from the two times.
struct Booking {
    const char *day, *date, *from, *to, *subject, *hours;
};
const Booking kBookings[] = {
    {"Mo", "02.03.26", "07:45", "09:30", "P-100 Umbau Halle 3, Planung", "1:45"},
    {"Mo", "02.03.26", "09:30", "12:00", "P-100 Umbau Halle 3, Ausführung", "2:30"},
    {"Mo", "02.03.26", "12:30", "16:15", "Kundendienst Nord", "3:45"},
    {"Di", "03.03.26", "08:00", "11:45", "P-214 Netzwerk Verwaltung", "3:45"},
    {"Di", "03.03.26", "12:15", "16:30", "Schulung neue Mitarbeiter", "4:15"},
    {"Mi", "04.03.26", "07:30", "12:00", "P-100 Umbau Halle 3, Ausführung", "4:30"},
    {"Mi", "04.03.26", "12:30", "15:00", "Besprechung Bauleitung", "2:30"},
    {"Do", "05.03.26", "08:15", "  :  ", "Kundendienst Nord", ""},
};

// The second dialog: menu, toolbar pictures, tree, tab pages and a browse.
void buildListsDialog(XbpDialog& dlg, int& row) {
    // The browse keeps a reference to row, so the caller's variable must live as long as the
    // dialog handles events. Size, title and font are set before create() so that the dialog is
    // built with them.
    dlg.clientSize = {620, 420};
    dlg.taskList = true;
    dlg.setTitle(T("Beispiel: Menü, Baum, Register und Liste"));
    dlg.setPresParam({{XBP_PP_COMPOUNDNAME, Value("8.Arial")}});
    dlg.create();

    XbpMenuBar* bar = menuBar(&dlg);
    // Each menu is created under the bar, filled, and only then added to it. A tilde marks the
    // letter to press, and the text after the tab is the shortcut shown on the right. The items
    // carry no action here.
    auto* file = new XbpMenu(bar);
    file->title = T("~Datei");
    file->create();
    file->addItem(T("~Neu\tStrg+N"));
    file->addItem(T("Ö~ffnen ...\tStrg+O"));
    file->addItem(MenuItem{"", {}, XBPMENUBAR_MIS_SEPARATOR});
    file->addItem(T("~Beenden\tAlt+F4"));
    bar->addItem(file);
    auto* edit = new XbpMenu(bar);
    edit->title = T("~Bearbeiten");
    edit->create();
    edit->addItem(T("~Kopieren\tStrg+C"));
    edit->addItem(T("~Löschen\tEntf"), {}, 0, XBPMENUBAR_MIA_DISABLED);
    bar->addItem(edit);
    auto* help = new XbpMenu(bar);
    help->title = T("~Hilfe");
    help->create();
    help->addItem(T("~Inhalt\tF1"));
    bar->addItem(help);

    XbpIWindow* da = dlg.drawingArea();
    // Taken after create(), when the real size is known. Positions count from the lower left
    // corner, so area.h minus something measures down from the top.
    const Size area = da->currentSize();

    // The toolbar: the program's own pictures on a strip with a line below.
    auto* strip = make<XbpStatic>(da, {0, area.h - 56}, {area.w, 56}, {{XBP_PP_BGCLR, GRA_CLR_BACKGROUND}});
    strip->create();
    // x is the left edge of the next piece. A picture takes 48 and a divider 8: the first picture
    // stands at 4, the divider line at 55 and the next picture at 60.
    int x = 4;
    for (int id : {201, 0, 205, 209, 213, 217, 0, 221, 225, 0, 231, 234, 0, 228}) {
        if (id == 0) {
            auto* s = make<XbpStatic>(strip, {x + 3, 8}, {1, 40}, {{XBP_PP_BGCLR, GRA_CLR_PALEGRAY}});
            s->type = XBPSTATIC_TYPE_FGNDRECT;
            s->create();
            x += 8;
            continue;
        }
        auto* b = make<XbpStatic>(strip, {x, 4}, {48, 48});
        b->type = XBPSTATIC_TYPE_BITMAP;
        // For 209 the picture with the next number, 210, is taken.
        b->caption = Value(id == 209 ? id + 1 : id);  // one shown highlighted
        b->create();
        x += 48;
    }
    auto* line = make<XbpStatic>(da, {0, area.h - 57}, {area.w, 1}, {{XBP_PP_BGCLR, GRA_CLR_PALEGRAY}});
    line->type = XBPSTATIC_TYPE_FGNDRECT;
    line->create();

    // The tree of subjects.
    auto* treeLabel = make<XbpStatic>(da, {10, area.h - 84}, {180, 20});
    treeLabel->options = XBPSTATIC_TEXT_VCENTER;
    treeLabel->caption = T("Betreffe");
    treeLabel->create();
    // The tree reaches from 10 up to area.h - 86, which leaves two pixels below its label.
    auto* tree = make<XbpTreeView>(da, {10, 10}, {180, area.h - 96});
    tree->tabStop = true;
    tree->create();
    XbpTreeViewItem* root = tree->rootItem();
    // addItem() returns the new item, and children are hung on that. The order of the calls is the
    // order in the tree.
    XbpTreeViewItem* projects = root->addItem(T("Projekte"));
    XbpTreeViewItem* p100 = projects->addItem(T("P-100 Umbau Halle 3"));
    p100->addItem(T("Planung"));
    XbpTreeViewItem* exec = p100->addItem(T("Ausführung"));
    p100->addItem(T("Abnahme"));
    XbpTreeViewItem* p214 = projects->addItem(T("P-214 Netzwerk"));
    p214->addItem(T("Verkabelung"));
    XbpTreeViewItem* admin = root->addItem(T("Verwaltung"));
    admin->addItem(T("Schulung"));
    admin->addItem(T("Besprechungen"));
    root->addItem(T("Kundendienst Nord"));
    // Both levels above the marked item are opened, or it would be hidden inside a closed branch.
    projects->expand();
    p100->expand();
    tree->setMarked(exec);

    // Three tab pages; the second one in front, holding the browse.
    const char* captions[] = {"~Stammdaten", "~Buchungen", "~Rechte"};
    std::vector<XbpTabPage*> pages;
    // The width leaves a margin of 10 on the right, and the height ends below the toolbar line.
    const Size pageSize{area.w - 210, area.h - 76};
    for (int i = 0; i < 3; ++i) {
        auto* p = make<XbpTabPage>(da, {200, 10}, pageSize);
        p->caption = T(captions[i]);
        // The offsets are the shares in percent left free before and after the tab, each tab being
        // 24 wide: 0 and 76, then 24 and 52, then 48 and 28. The tabs therefore stand side by side
        // without covering one another.
        p->preOffset = i * 24;
        p->postOffset = 100 - (i + 1) * 24;
        p->minimized = i != 1;
        p->create();
        pages.push_back(p);
    }
    // A second loop, because each handler takes its own copy of the list. Set in the first loop,
    // the earlier pages would not know the later ones.
    for (XbpTabPage* p : pages)
        p->tabActivate = [pages](const Value&, const Value&, XbpWindow* self) {
            for (XbpTabPage* q : pages)
                if (q != self) q->minimize();
            // The cast holds because this handler is given to tab pages only. The others are
            // minimized first, so a single page is in front at the end.
            static_cast<XbpTabPage*>(self)->maximize();
        };
    auto* name = make<XbpStatic>(pages[0], {10, pageSize.h - 60}, {300, 20});
    name->caption = T("Name: Müller, Anna");
    name->create();

    auto* brw = make<XbpBrowse>(pages[1], {6, 6}, {pageSize.w - 12, pageSize.h - 36});
    brw->tabStop = true;
    brw->hScroll = false;
    const int n = int(std::size(kBookings));
    // Rows count from 1 to n. The block moves as far as it can and returns the steps really made,
    // which is how the browse learns that it has reached an end: from row 7 of 8, a skip of 3 goes
    // to row 8 and returns 1.
    brw->skipBlock = [&row, n](int64_t k, XbpBrowse*) {
        int64_t to = std::clamp<int64_t>(row + k, 1, n);
        int64_t moved = to - row;
        row = int(to);
        return moved;
    };
    brw->goTopBlock = [&row](XbpBrowse*) { row = 1; };
    brw->goBottomBlock = [&row, n](XbpBrowse*) { row = n; };
    brw->phyPosBlock = [&row](XbpBrowse*) { return double(row); };
    // Row 1 gives 0 and the last row 100. The std::max keeps a list of one row from dividing by
    // zero.
    brw->posBlock = [&row, n](XbpBrowse*) { return 100.0 * (row - 1) / std::max(1, n - 1); };
    // The reverse of posBlock, with the fraction cut off: 50 percent of 8 rows gives 1 + 3, row 4.
    brw->goPosBlock = [&row, n](double pos, XbpBrowse*) { row = 1 + int(pos * (n - 1) / 100); };
    // Makes the data block of a column from a pointer to a field. The field is copied into the
    // block, while row stays a reference, so that each call reads the row that is current then.
    auto cell = [&row](const char* Booking::*field) {
        return [&row, field] { return Value(T(kBookings[row - 1].*field)); };
    };
    brw->addColumn(cell(&Booking::day), 28, "");
    brw->addColumn(cell(&Booking::date), 62, T("Datum"));
    brw->addColumn(cell(&Booking::from), 42, T("Von"));
    brw->addColumn(cell(&Booking::to), 42, T("Bis"));
    brw->addColumn(cell(&Booking::subject), 180, T("Betreff"));
    brw->addColumn(cell(&Booking::hours), 44, T("Dauer"));
    // Columns are counted from 1, so 6 is the one with the duration just added.
    brw->getColumn(6)->setPresParam({{XBP_PP_COL_DA_CELLALIGNMENT, Value(2)}});
    brw->create();
    // Starting at row 1, two steps down leave the third booking selected, so the marking is not
    // seen only at the top edge.
    brw->down();
    brw->down();
}
}  // namespace

int main(int argc, char** argv) {
    const char* shot = nullptr;
    const char* screen = nullptr;
    const char* lists = nullptr;
    // Each option needs a value behind it, so the loop stops one short of the end. An option
    // without a file name in last place is ignored, and so are unknown arguments.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0) shot = argv[i + 1];
        if (std::strcmp(argv[i], "--screen") == 0) screen = argv[i + 1];
        if (std::strcmp(argv[i], "--lists") == 0) lists = argv[i + 1];
    }
    // Qt needs its application object before any window is made.
    initApplication(argc, argv);

    XbpDialog dlg(AppDesktop(), nullptr, Point{60, 60});
    dlg.clientSize = {560, 400};
    dlg.taskList = true;
    dlg.setTitle(T("Beispiel: alle Bedienelemente"));
    dlg.setPresParam({{XBP_PP_COMPOUNDNAME, Value("8.Arial")}});
    dlg.create();
    XbpIWindow* da = dlg.drawingArea();

    // Header band: white, with the information icon, a title and a line below.
    auto* band = make<XbpStatic>(da, {0, 330}, {560, 70}, {{XBP_PP_BGCLR, GRA_CLR_BACKGROUND}});
    // Together with its height of 70 the band ends at 400, the top of the client area. The
    // controls below that have it as parent are placed relative to its corner.
    band->create();
    auto* icon = make<XbpStatic>(band, {14, 22}, {32, 32}, {{XBP_PP_BGCLR, GRA_CLR_BACKGROUND}});
    icon->type = XBPSTATIC_TYPE_SYSICON;
    icon->caption = XBPSTATIC_SYSICON_ICONINFORMATION;
    icon->create();
    auto* title = make<XbpStatic>(band, {60, 30}, {420, 30},
                                  {{XBP_PP_COMPOUNDNAME, Value("14.Arial")}, {XBP_PP_FGCLR, GRA_CLR_BLUE}});
    title->options = XBPSTATIC_TEXT_VCENTER;
    title->caption = T("Mitarbeiterdaten bearbeiten");
    title->create();
    auto* sub = make<XbpStatic>(band, {60, 8}, {420, 20});
    sub->options = XBPSTATIC_TEXT_VCENTER;
    sub->caption = T("Statische Texte, Eingabefelder, Schaltflächen, Auswahlfelder und Rahmen");
    sub->create();
    auto* picture = make<XbpStatic>(band, {500, 11}, {48, 48});
    picture->type = XBPSTATIC_TYPE_BITMAP;
    picture->options = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER;
    picture->create();
    // Here the picture is set after create() through the method, while the toolbar pictures get
    // theirs beforehand through the field.
    picture->setCaption(7);  // one of the program's bitmaps
    auto* line = make<XbpStatic>(da, {0, 329}, {560, 1}, {{XBP_PP_BGCLR, XBPSYSCLR_ACTIVETITLE}});
    line->type = XBPSTATIC_TYPE_FGNDRECT;
    line->create();

    // Group box with labels and entry fields.
    auto* person = make<XbpStatic>(da, {12, 150}, {330, 170});
    person->type = XBPSTATIC_TYPE_GROUPBOX;
    person->caption = T("Person");
    person->create();
    // The labels and fields of a row share y, and the rows run downwards as y falls by 28.
    struct Row {
        const char* label;
        int y;
    };
    const Row rows[] = {{"~Benutzername :", 125}, {"~Kennwort :", 97}, {"Abteilung :", 69}};
    std::vector<XbpSLE*> fields;
    for (const Row& r : rows) {
        auto* l = make<XbpStatic>(person, {10, r.y}, {100, 22});
        l->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
        l->caption = T(r.label);
        l->create();
        auto* f = make<XbpSLE>(person, {116, r.y}, {200, 22});
        f->tabStop = true;
        // The fields are only collected at first. Buffer length, automatic tab and hidden input
        // differ from field to field and are set before the loop that creates them all.
        fields.push_back(f);
    }
    // Four characters, just enough for the text set below. With autoTab the focus moves on when
    // the field is full.
    fields[0]->bufferLength = 4;
    fields[0]->autoTab = true;
    fields[1]->unReadable = true;
    for (XbpSLE* f : fields) f->create();
    // Contents are set once the fields exist, and the third is disabled after that.
    fields[0]->setData(Value("SUPV"));
    fields[1]->setData(Value("geheim"));
    fields[2]->setData(Value(T("Entwicklung")));
    fields[2]->disable();
    auto* note = make<XbpStatic>(person, {10, 44}, {100, 20});
    note->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    note->caption = T("Bemerkung :");
    note->create();
    auto* mle = make<XbpMLE>(person, {116, 8}, {200, 56});
    mle->tabStop = true;
    mle->create();
    mle->setData(Value(T("Arbeitet dienstags im Büro Süd.\r\nVertretung: Frau Müller.")));

    // Group box with check boxes and radio buttons.
    auto* choice = make<XbpStatic>(da, {354, 150}, {194, 170});
    choice->type = XBPSTATIC_TYPE_GROUPBOX;
    choice->caption = T("Auswahl");
    choice->create();
    auto* active = make<XbpCheckbox>(choice, {12, 128}, {170, 20});
    active->caption = T("~Aktiv");
    active->selection = true;
    active->tabStop = true;
    active->create();
    auto* supv = make<XbpCheckbox>(choice, {12, 104}, {170, 20});
    supv->caption = T("Supervisor");
    supv->tabStop = true;
    supv->create();
    const char* spans[] = {"~Tag", "~Woche", "~Monat"};
    for (int i = 0; i < 3; ++i) {
        // The buttons stand at 70, 48 and 26, from top to bottom, and the middle one is selected
        // at the start.
        auto* r = make<XbpRadioButton>(choice, {12, 70 - 22 * i}, {170, 20});
        r->caption = T(spans[i]);
        r->selection = i == 1;
        r->tabStop = true;
        r->create();
    }

    // Boxes, frames and a progress bar drawn into a recessed box.
    struct Kind {
        int type;
        const char* label;
        PresParams pp;
    } kinds[] = {
        {XBPSTATIC_TYPE_RAISEDBOX, "erhaben", {}},
        {XBPSTATIC_TYPE_RECESSEDBOX, "vertieft", {}},
        {XBPSTATIC_TYPE_FGNDFRAME, "Rahmen", {}},
        {XBPSTATIC_TYPE_BGNDRECT, "Fläche", {{XBP_PP_BGCLR, GRA_CLR_PALEGRAY}}},
        {XBPSTATIC_TYPE_HALFTONEFRAME, "Halbton", {}},
    };
    // Each box is 60 wide with a gap of 8. The fifth ends at 344, before the progress bar at 354.
    int x = 12;
    for (const Kind& k : kinds) {
        auto* s = make<XbpStatic>(da, {x, 104}, {60, 34}, k.pp);
        s->type = k.type;
        s->create();
        // The label is a child of the box and set in by 2, which leaves the edge that is to be
        // shown uncovered.
        auto* l = make<XbpStatic>(s, {2, 2}, {56, 30});
        l->options = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER;
        l->caption = T(k.label);
        l->create();
        x += 68;
    }
    auto* progressLabel = make<XbpStatic>(da, {354, 120}, {194, 18});
    progressLabel->options = XBPSTATIC_TEXT_VCENTER;
    progressLabel->caption = T("Fortschritt: 60 %");
    progressLabel->create();
    auto* bar = make<XbpStatic>(da, {354, 100}, {194, 20});
    bar->type = XBPSTATIC_TYPE_RECESSEDBOX;
    bar->create();
    {
        // Drawing directly needs the created control. The presentation space is borrowed with
        // lockPS() and must be given back with unlockPS().
        PresSpace* ps = bar->lockPS();
        AreaAttrs a;
        a.color = GRA_CLR_RED;
        GraSetAttrArea(ps, a);
        // 192 is the width of the box without its border of one pixel on each side. Sixty percent
        // of it, cut to a whole number, is 115.
        GraBox(ps, {1, 1}, {int(192 * 0.6), 18}, GRA_FILL);
        bar->unlockPS();
    }

    // Alignment of static texts.
    const struct {
        int options;
        const char* text;
    } aligns[] = {{XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER, "links"},
                  {XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER, "zentriert"},
                  {XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER, "rechts"}};
    for (int i = 0; i < 3; ++i) {
        // The texts start at 12, 124 and 236. Their own background makes the edges visible against
        // which they are aligned.
        auto* s = make<XbpStatic>(da, {12 + 112 * i, 64}, {104, 24},
                                  {{XBP_PP_BGCLR, XBPSYSCLR_ENTRYFIELD}, {XBP_PP_FGCLR, GRA_CLR_DARKGREEN}});
        s->type = XBPSTATIC_TYPE_TEXT;
        s->options = aligns[i].options;
        s->caption = T(aligns[i].text);
        s->create();
    }
    auto* mono = make<XbpStatic>(da, {354, 64}, {194, 24}, {{XBP_PP_COMPOUNDNAME, Value("12.Courier New")}});
    mono->options = XBPSTATIC_TEXT_VCENTER;
    mono->caption = T("12:30 Äöü ß");
    mono->create();

    // Separator line and the buttons: two standard ones and one drawn by its owner.
    auto* sep = make<XbpStatic>(da, {0, 52}, {560, 2});
    sep->type = XBPSTATIC_TYPE_RECESSEDLINE;
    sep->create();
    auto* drawn = make<XbpPushButton>(da, {12, 14}, {120, 26});
    // In this mode the button has no caption, and the whole look comes from the draw block below.
    drawn->drawMode = XBP_DRAW_OWNER;
    drawn->tabStop = true;
    drawn->draw = [](PresSpace& ps, const DrawInfo& info, XbpPushButton*) {
        // The state is asked on every call, so the upper colour turns darker while the button is
        // held down.
        const bool down = info.state & XBP_DRAWSTATE_SELECTED;
        // paint() gives access to the plain QPainter, needed here for the colour gradient. The
        // text is then put on top with the toolkit's own calls.
        ps.paint([&](QPainter& p) {
            QRect r(0, 0, ps.width(), ps.height());
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, down ? QColor(200, 214, 236) : QColor(255, 255, 255));
            g.setColorAt(1, QColor(216, 228, 248));
            p.fillRect(r, g);
            p.setPen(QColor(0, 84, 153));
            // Qt draws the right and lower lines of a rectangle one pixel outside its size, so it
            // is made one smaller to stay inside the button.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        });
        GraSetAttrString(&ps, StringAttrs{GRA_CLR_DARKBLUE});
        // The width of the text is measured first, and half of what is left over is its distance
        // from the left edge. A text 90 wide on the button of 120 would start at 15.
        TextBox tb = GraQueryTextBox(&ps, T("Selbst gezeichnet"));
        GraStringAt(&ps, Point{(ps.width() - tb.concat.x) / 2, 9}, T("Selbst gezeichnet"));
    };
    drawn->create();
    auto* ok = make<XbpPushButton>(da, {332, 14}, {100, 26},
                                   {{XBP_PP_BGCLR, XBPSYSCLR_BUTTONMIDDLE}, {XBP_PP_FGCLR, XBPSYSCLR_BUTTONTEXT}});
    ok->caption = T("~Ok");
    ok->tabStop = true;
    ok->create();
    auto* cancel = make<XbpPushButton>(da, {444, 14}, {100, 26});
    cancel->caption = T("~Abbruch");
    cancel->tabStop = true;
    cancel->create();
    auto* off = make<XbpPushButton>(da, {144, 14}, {100, 26});
    off->caption = T("Gesperrt");
    off->create();
    off->disable();
    // Nothing is closed here directly. The event goes into the queue, and the loop at the end of
    // main ends when it reads it. The cancel button shares this handler.
    ok->activate = [&](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &dlg); };
    cancel->activate = ok->activate;

    XbpDialog second(AppDesktop(), nullptr, Point{640, 40});
    // Starts at 1, because the browse counts its rows from there and reads kBookings[row - 1].
    int row = 1;
    buildListsDialog(second, row);

    dlg.show();
    second.show();
    // The focus is set once the windows are shown, to the first entry field.
    SetAppFocus(fields[0]);

    // The options --lists and --screen take effect only together with --shot.
    if (shot) {
        // Let it be laid out and painted, then save what it shows.
        bool saved = false;
        // The timer fires from inside the event loop below, so both dialogs have had time to be
        // painted.
        QTimer::singleShot(300, [&] {
            QPixmap pm = dlg.widget()->grab();
            saved = pm.save(QString::fromLocal8Bit(shot));
            // The new picture is saved first and the earlier result joined afterwards, so one
            // failed file does not keep the others from being written.
            if (lists) saved = second.widget()->grab().save(QString::fromLocal8Bit(lists)) && saved;
            if (screen && QGuiApplication::primaryScreen())
                saved = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(screen)) && saved;
            // Ends the loop below, which in this mode waits for this event instead of a closed
            // dialog.
            PostAppEvent(xbeP_Quit);
        });
        Value mp1, mp2;
        XbpWindow* obj = nullptr;
        for (int n = 0; n != xbeP_Quit;) {
            n = AppEvent(mp1, mp2, obj);
            HandleEvent(obj, n, mp1, mp2);
        }
        // The exit code is 0 only if every requested picture that was tried could be saved, so a
        // script can rely on it.
        return saved ? 0 : 1;
    }

    Value mp1, mp2;
    XbpWindow* obj = nullptr;
    // The closing event is still passed to HandleEvent() before the loop condition sees it and
    // ends the program.
    for (int n = 0; n != xbeP_Close;) {
        n = AppEvent(mp1, mp2, obj);
        HandleEvent(obj, n, mp1, mp2);
    }
    return 0;
}
