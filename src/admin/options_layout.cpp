// The layout of the options dialog: 96 controls made from one table of their
// number, kind, design-time caption, place and settings. No logic: buttons
// and check boxes carry handlers that do nothing until the dialog installs
// its own.
#include <string>

#include "admin/options.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"

namespace pyx::admin::layout {

using namespace pyx::gui;

namespace {

// Each value selects one branch of makeControl, and that branch fixes the class of object made.
// The class must agree with the type given for the same number in PYX_OPTIONEN_CONTROLS, because
// the constructor casts without a check.
enum class Kind { Bar, Page, Group, Label, Raised, Entry, Check, Radio, Combo, DropList, List, Button };

// Alignment flags for Label rows; makeStatic drops them for the other static types.
constexpr int kL = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
constexpr int kR = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
constexpr int kC = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER;
constexpr int kLB = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_BOTTOM;
constexpr int kWrap = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_WORDBREAK;
// Must stay outside the colour numbers in use. Negative numbers are real colours here (rows 15 and
// 16 use -28 and -30), so -1 would be a poor marker.
constexpr int kNone = 1000;  // no colour of the row's own: the kind's default

// An aggregate filled by position: to set a later member, a row must spell out the ones before it.
// Row 93 writes kL and 0 only to reach its fg of 8.
struct Row {
    int no;
    Kind kind;
    const char* caption;  // UTF-8
    // Relative to the parent, with y counted upwards from its bottom edge: the bar at y 534 is at
    // the top of the dialog, the buttons at y 14 at the bottom.
    int x, y, w, h;
    // The parent's row must stand earlier in the table, since the constructor looks up its
    // finished object while making the child.
    int parent;           // creation number of the tab page; 0: the drawing area
    int align = kL;
    // Used by Entry rows only, as the field's bufferLength.
    int buffer = 0;       // 0: not set
    int fg = kNone;
    int bg = kNone;
    // On the four pages pre rises in steps of 22 (0, 22, 44, 66) and pre plus post is 78 each
    // time, so the tabs sit side by side. Changing one tab's width means shifting the others.
    int pre = 0, post = 0;  // tab offsets of a page
};

// The rows of the four pages and of the drawing area, in creation order.
const Row kRows[] = {
    {1, Kind::Bar, "Group", 0, 534, 642, 8, 0, kL, 0, 3, 3},
    {2, Kind::Page, "Eigene", 6, 46, 632, 480, 0, kL, 0, kNone, kNone, 0, 78},
    {3, Kind::Group, "Workflow", 11, 396, 412, 48, 2},
    {4, Kind::Label, "Intervall um auf neue Nachrichten zu prüfen:", 19, 404, 280, 22, 2, kR},
    {5, Kind::Entry, "", 303, 404, 48, 22, 2},
    {6, Kind::Label, "Minuten.", 355, 404, 60, 22, 2},
    {7, Kind::Page, "Administr. Parameter", 6, 46, 632, 480, 0, kL, 0, kNone, kNone, 22, 56},
    {8, Kind::Group, "Vorgaben bei der Mitarbeitererfassung", 8, 396, 412, 52, 7},
    {9, Kind::Check, "neuem Mitarbeiter alle Zugriffsrechte vorgeben", 19, 406, 300, 22, 7},
    {10, Kind::Group, "Vorgaben bei Betrefferfassung", 8, 304, 412, 76, 7},
    {11, Kind::Label, "Betrefftyp", 19, 338, 100, 22, 7},
    {12, Kind::Combo, "", 120, 246, 160, 114, 7},
    {13, Kind::Check, "Betreffzugriff für alle Mitarbeiter erlauben", 19, 314, 300, 22, 7},
    {14, Kind::Group, "Saldendefinition für den Monatsbericht", 8, 116, 412, 172, 7},
    {15, Kind::Label, "Saldobezeichnung", 35, 248, 100, 20, 7, kC, 0, -28, -30},
    {16, Kind::Label, "Lohnart(en durch Beistriche getrennt)", 137, 248, 274, 20, 7, kC, 0, -28, -30},
    {17, Kind::Label, "1.", 19, 224, 13, 22, 7, kR, 0, 1},
    {18, Kind::Entry, "", 35, 224, 100, 22, 7, kL, 20},
    {19, Kind::Entry, "", 137, 224, 274, 22, 7, kL, 128},
    {20, Kind::Label, "2.", 19, 198, 13, 22, 7, kR},
    {21, Kind::Entry, "", 35, 198, 100, 22, 7, kL, 20},
    {22, Kind::Entry, "", 137, 198, 274, 22, 7, kL, 128},
    {23, Kind::Label, "3.", 19, 172, 13, 22, 7, kR},
    {24, Kind::Entry, "", 35, 172, 100, 22, 7, kL, 20},
    {25, Kind::Entry, "", 137, 172, 274, 22, 7, kL, 128},
    {26, Kind::Label, "4.", 19, 146, 13, 22, 7, kR},
    {27, Kind::Entry, "", 35, 146, 100, 22, 7, kL, 20},
    {28, Kind::Entry, "", 137, 146, 274, 22, 7, kL, 128},
    {29, Kind::Group, "Betreffstati verwalten", 434, 116, 188, 332, 7},
    {30, Kind::List, "", 445, 257, 140, 168, 7},
    {31, Kind::Button, "N", 592, 383, 22, 22, 7},
    {32, Kind::Button, "L", 592, 353, 22, 22, 7},
    {33, Kind::Button, "o", 592, 307, 22, 22, 7},
    {34, Kind::Button, "u", 592, 277, 22, 22, 7},
    {35, Kind::Entry, "", 445, 227, 140, 22, 7},
    {36, Kind::Button, "S", 592, 227, 22, 22, 7},
    {37, Kind::Label, "Archivieren ab Status", 445, 198, 140, 22, 7, kLB},
    {38, Kind::DropList, "", 445, 15, 140, 180, 7},
    {39, Kind::Label, "Buchungsverbot ab Status", 445, 151, 140, 22, 7, kLB},
    // 5 lower than drawn, as far below its label as the archive box: at the
    // drawn place its entry part covers the label's descenders.
    {40, Kind::DropList, "", 445, -32, 140, 180, 7},
    {41, Kind::Page, "Techn.Parameter", 6, 46, 632, 480, 0, kL, 0, kNone, kNone, 44, 34},
    {42, Kind::Group, "Verhalten", 8, 300, 356, 148, 41},
    {43, Kind::Check, "Kennung bei Login vorgeben", 19, 406, 340, 22, 41},
    {44, Kind::Check, "Zugriff auf nicht registriertem Gerät erlauben", 19, 382, 340, 22, 41},
    {45, Kind::Check, "Datenpufferschreiben (COMMIT) bei Userwechsel erzwingen", 19, 358, 340, 22, 41},
    {46, Kind::Check, "Startparameter 'Serverzeit nicht lesen' erlauben", 19, 334, 300, 22, 41},
    {47, Kind::Label, "Dauer bei zeitgesteuerten Anzeigen in Sekunden:", 19, 310, 280, 22, 41},
    {48, Kind::Entry, "", 314, 310, 40, 22, 41, kL, 2},
    {49, Kind::Group, "Kennwort", 8, 184, 356, 100, 41},
    {50, Kind::Check, "Groß- / Kleinschreibung ignorieren", 19, 242, 340, 22, 41},
    {51, Kind::Label, "Gültigkeit in Tagen:", 19, 218, 130, 20, 41},
    {52, Kind::Entry, "", 154, 218, 30, 22, 41, kL, 2},
    {53, Kind::Label, "0 = endlos", 208, 218, 80, 22, 41},
    {54, Kind::Label, "Mindestlänge (1..10):", 19, 192, 130, 22, 41},
    {55, Kind::Entry, "", 154, 192, 30, 22, 41, kL, 2},
    {56, Kind::Group, "Buchungen nach Mitternacht", 8, 117, 356, 51, 41},
    {57, Kind::Check, "auf Nachtarbeit prüfen zwischen", 19, 126, 210, 22, 41},
    {58, Kind::Entry, "", 238, 126, 40, 22, 41, kL, 5},
    {59, Kind::Label, "und", 288, 126, 22, 20, 41},
    {60, Kind::Entry, "", 314, 126, 40, 22, 41, kL, 5},
    {61, Kind::Button, "Systemweite Initialwerte bearbeiten", 386, 420, 225, 22, 41},
    {62, Kind::Group, "Schnittstellen bearbeiten", 375, 184, 246, 223, 41},
    {63, Kind::Button, "Mitarbeiter Export", 386, 358, 225, 22, 41},
    {64, Kind::Button, "Projektbericht Export", 386, 334, 225, 22, 41},
    {65, Kind::Button, "Zeitbuchungen Export", 386, 310, 225, 22, 41},
    {66, Kind::Button, "Mitarbeiter Import", 386, 276, 225, 22, 41},
    {67, Kind::Button, "Projektstammdaten Import", 386, 252, 225, 22, 41},
    {68, Kind::Button, "Zeitbuchungen Import", 386, 228, 225, 22, 41},
    {69, Kind::Button, "Terminbuchungen Import", 386, 204, 225, 22, 41},
    {70, Kind::Group, "Datum und Zeit", 375, 67, 246, 101, 41},
    {71, Kind::Label, "Zeitserver UNC oder IP", 387, 126, 224, 22, 41},
    {72, Kind::Entry, "", 386, 102, 224, 22, 41, kL, 64},
    {73, Kind::Entry, "", 508, 76, 102, 22, 41, kL, 10},
    {74, Kind::Label, "Datumsformat", 386, 76, 120, 22, 41},
    {75, Kind::Page, "Workflow", 6, 46, 632, 480, 0, kL, 0, kNone, kNone, 66, 12},
    {76, Kind::Group, "Anträge senden", 11, 262, 300, 186, 75},
    {77, Kind::Check, "An den Vorgesetzen", 19, 406, 200, 22, 75},
    {78, Kind::Radio, "Zur Bearbeitung", 35, 384, 128, 22, 75},
    {79, Kind::Radio, "Nur zur Info", 167, 384, 128, 22, 75},
    {80, Kind::Check, "An bestimmte Empfänger senden", 19, 358, 200, 22, 75},
    {81, Kind::Label,
     "Liste mit, durch Beistriche getrennten, Kennungen der Personen, welche Anträge eines Mitarbeiters erhalten:", 35,
     312, 270, 48, 75, kWrap},
    {82, Kind::Entry, "", 35, 290, 270, 22, 75, kL, 254},
    {83, Kind::Check, "Nur zur Info, die erste Person zur Bearbeitung.", 35, 266, 270, 22, 75},
    {84, Kind::Group, "Antworten auf Anträge senden", 11, 108, 300, 138, 75},
    {85, Kind::Label,
     "Liste mit, durch Beistriche getrennten, Kennungen der Personen, welche Antworten zu Anträgen auch erhalten:",
     19, 178, 280, 48, 75, kWrap},
    {86, Kind::Entry, "", 19, 156, 286, 22, 75, kL, 254},
    {87, Kind::Check, "Empfängerantworten auch den Bearbeiter.", 19, 134, 280, 22, 75},
    {88, Kind::Check, "Antragsstatus an den Vorgesetzten", 19, 112, 280, 22, 75},
    {89, Kind::Group, "Nicht archivierte Anträge und Nachrichten löschen", 320, 396, 300, 52, 75},
    {90, Kind::Label, "Nach", 328, 406, 32, 22, 75, kR},
    {91, Kind::Entry, "", 364, 406, 48, 22, 75, kL, 3},
    {92, Kind::Label, "Tagen (0..nie löschen)", 416, 406, 200, 22, 75},
    {93, Kind::Label, "", 68, 0, 340, 22, 0, kL, 0, 8},
    {94, Kind::Raised, "Gruppe", 0, 16, 60, 20, 0},
    {95, Kind::Button, "~Ok", 414, 14, 100, 24, 0, kL, 0, XBPSYSCLR_BUTTONTEXT, XBPSYSCLR_BUTTONMIDDLE},
    {96, Kind::Button, "~Abbruch", 528, 14, 100, 24, 0, kL, 0, XBPSYSCLR_BUTTONTEXT, XBPSYSCLR_BUTTONMIDDLE},
};
// Checks the number of rows only. Whether the numbers run from 1 to 96 without a gap or repeat,
// and whether kinds fit the member types, is up to whoever edits the table.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kOptionenControls);

// The row's colour wins over the kind's default passed in, and a colour that is still kNone is
// left out of the result altogether. Row 15 yields -28 on -30; row 17 sets only fg, so it yields 1
// on the Label default, transparent.
PresParams colours(const Row& r, int fg, int bg) {
    if (r.fg != kNone) fg = r.fg;
    if (r.bg != kNone) bg = r.bg;
    PresParams pp;
    if (fg != kNone) pp.emplace_back(XBP_PP_FGCLR, xb::Value(fg));
    if (bg != kNone) pp.emplace_back(XBP_PP_BGCLR, xb::Value(bg));
    return pp;
}

const Callback kNothing = [](const xb::Value&, const xb::Value&, XbpWindow*) {};

// Common set-up of the four static kinds: Bar, Raised, Group and Label.
XbpStatic* makeStatic(XbpWindow* parent, XbpWindow* owner, const Row& r, int type, PresParams pp) {
    auto* s = new XbpStatic(parent, owner, Point{r.x, r.y}, Size{r.w, r.h}, std::move(pp));
    s->type = type;
    // Rows without an align carry kL by default, so it has to be masked out for boxes and bars,
    // where text flags do not apply.
    s->options = type == XBPSTATIC_TYPE_TEXT ? r.align : 0;
    s->caption = xb::Value(xb::T(r.caption));
    // A group box is a sibling of the controls drawn inside it, not their parent: box 3 and entry
    // 5 both hang on page 2 and overlap. Clipping keeps one from painting over the other.
    s->clipSiblings = true;
    return s;
}

// Builds the object and its settings but opens no window; that happens in Optionen::create, so
// settings made between the two still count.
XbpWindow* makeControl(const Row& r, XbpWindow* parent, XbpWindow* owner) {
    const Point pos{r.x, r.y};
    const Size size{r.w, r.h};
    switch (r.kind) {
    // This kind has no default colours; row 1 brings its own, 3 for both.
    case Kind::Bar: return makeStatic(parent, owner, r, XBPSTATIC_TYPE_FGNDRECT, colours(r, kNone, kNone));
    case Kind::Raised:
        return makeStatic(parent, owner, r, XBPSTATIC_TYPE_RAISEDBOX, colours(r, kNone, XBPSYSCLR_TRANSPARENT));
    case Kind::Group:
        return makeStatic(parent, owner, r, XBPSTATIC_TYPE_GROUPBOX,
                          colours(r, XBPSYSCLR_WINDOWSTATICTEXT, XBPSYSCLR_TRANSPARENT));
    case Kind::Label:
        return makeStatic(parent, owner, r, XBPSTATIC_TYPE_TEXT, colours(r, kNone, XBPSYSCLR_TRANSPARENT));
    case Kind::Page: {
        auto* t = new XbpTabPage(parent, owner, pos, size, colours(r, kNone, XBPSYSCLR_BUTTONMIDDLE));
        t->caption = xb::T(r.caption);
        t->preOffset = r.pre;
        t->postOffset = r.post;
        // All four pages have the same rectangle and none starts minimized, so nothing here
        // decides which one is in front.
        t->minimized = false;
        t->tabStop = true;
        return t;
    }
    case Kind::Entry: {
        auto* e = new XbpSLE(parent, owner, pos, size, colours(r, kNone, XBPSYSCLR_ENTRYFIELD));
        // With 0 the class's own default length stays. Row 18 limits its title to 20 characters,
        // while row 5 sets nothing.
        if (r.buffer > 0) e->bufferLength = r.buffer;
        e->tabStop = true;
        return e;
    }
    case Kind::Check:
    case Kind::Radio: {
        // The base class pointer lets check boxes and radio buttons share the settings below.
        XbpSelectButton* b = nullptr;
        if (r.kind == Kind::Check)
            b = new XbpCheckbox(parent, owner, pos, size, colours(r, kNone, XBPSYSCLR_TRANSPARENT));
        else
            b = new XbpRadioButton(parent, owner, pos, size, colours(r, kNone, XBPSYSCLR_TRANSPARENT));
        b->caption = xb::Value(xb::T(r.caption));
        b->tabStop = true;
        b->selected = kNothing;
        return b;
    }
    case Kind::Combo:
    case Kind::DropList: {
        // The rectangle holds the drop-down list too; the window is the entry
        // part at its top edge.
        constexpr int kEntry = 21;
        // y counts upwards, so the top edge is y + h and the entry starts kEntry below it. Row 12
        // with y 246 and h 114 gives 339, level with its label at 338. The row's height serves
        // only this sum; the window itself is 21 high.
        auto* c = new XbpCombobox(parent, owner, Point{r.x, r.y + r.h - kEntry}, Size{r.w, kEntry},
                                  colours(r, kNone, XBPSYSCLR_ENTRYFIELD));
        // Row 12 accepts typed text; the two status boxes, rows 38 and 40, only offer a choice
        // from their list.
        c->editable = r.kind == Kind::Combo;
        c->tabStop = true;
        return c;
    }
    case Kind::List: {
        auto* l = new XbpListBox(parent, owner, pos, size, colours(r, kNone, XBPSYSCLR_ENTRYFIELD));
        l->tabStop = true;
        return l;
    }
    case Kind::Button: {
        // No default background, so the buttons on the pages pass none; OK and Cancel name theirs
        // in their rows.
        auto* b = new XbpPushButton(parent, owner, pos, size, colours(r, XBPSYSCLR_BUTTONTEXT, kNone));
        // A tilde in the caption marks the next letter as the shortcut key, as in ~Ok.
        b->caption = xb::Value(xb::T(r.caption));
        b->tabStop = true;
        b->activate = kNothing;
        return b;
    }
    }
    // Not reached while each Kind has a branch above. A new Kind without one would put a null
    // pointer into controls_, which Optionen::create then dereferences.
    return nullptr;
}

}  // namespace

// Builds the whole object tree, hidden unless told otherwise, and wires the buttons and the record
// fields. No window opens until create is called, and QVX is still 0 here.
Optionen::Optionen(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{653, 268}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    // A size of 0 by 0 counts as not given. The client area then fits the table: the bar is 642
    // wide and ends at 534 + 8 = 542.
    if (!size || (size->w == 0 && size->h == 0)) clientSize = Size{642, 543};
    taskList = true;
    setTitle("Optionen");
    editControls.clear();

    // One slot more than there are controls, so that a creation number is its own index; slot 0
    // stays null.
    controls_.assign(kOptionenControls + 1, nullptr);
    XbpWindow* area = drawingArea();
    for (const Row& r : kRows) {
        // Relies on table order: entry 5 finds page 2 already in its slot. Were the page listed
        // later, the parent would be null.
        XbpWindow* parentWin = r.parent ? controls_[size_t(r.parent)] : area;
        // Controls on a page are owned by the drawing area, not by the page; those directly on the
        // drawing area get no owner here.
        XbpWindow* ownerWin = r.parent ? area : nullptr;
        controls_[size_t(r.no)] = makeControl(r, parentWin, ownerWin);
    }
// Fills the named members from the slots. The static_cast is unchecked, so a wrong number or type
// in the macro compiles and yields a pointer of the wrong class.
#define PYX_OPT_ASSIGN(no, type, name) name = static_cast<gui::type*>(controls_[no]);
    PYX_OPTIONEN_CONTROLS(PYX_OPT_ASSIGN)
#undef PYX_OPT_ASSIGN
    AnVgNurInfo1Rb->selection = true;
    // The members declared from the macro are separate from the base class's button pointers. Both
    // sets must point to the same objects, or code working through OkCancelDialog misses these
    // buttons.
    OkCancelDialog::BtnOK = BtnOk;
    OkCancelDialog::BtnCancel = BtnCancel;
    // Has each entry field hand its text to its data link before the close is posted. The list is
    // read at the click, so fields added to editControls after construction are included; anything
    // that is not an XbpSLE is skipped.
    BtnOk->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        for (XbpWindow* c : editControls)
            if (auto* s = dynamic_cast<XbpSLE*>(c)) s->getData();
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    // Closes without calling getData, so this handler sends no typed text through the data links.
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };

    // The nine record fields: read from and written to work area QVX, which
    // is looked up each time.
    auto link = [this](std::string field) {
        // One function for both directions: an empty argument list reads the field, a first
        // element writes it. The field name is captured by value because the link outlives the
        // call that made it.
        return [this, field](std::vector<xb::Value>& a) -> xb::Value {
            // Before the work area is opened, a read gives an empty string and a write is dropped.
            // The same holds below for an area not in use or a field it lacks.
            if (QVX <= 0) return xb::Value(std::string());
            dbe::WorkArea& w = dbe::workspace().area(QVX);
            if (!w.used() || w.fieldPos(field) == 0) return xb::Value(std::string());
            if (a.empty()) {
                // Character fields in a DBF are padded with blanks, so they are trimmed for
                // editing: "Urlaub    " shows as "Urlaub". A value that is not text reads as
                // empty.
                const xb::Value v = w.get(field);
                return xb::Value(xb::rtrim(v.isText() ? v.str() : std::string()));
            }
            // A value that is not text is stored as an empty string, yet the caller gets back what
            // it passed in.
            w.put(field, xb::Value(a[0].isText() ? a[0].str() : std::string()));
            return a[0];
        };
    };
    // Pairs each entry with its field in QVX. A misspelt field name raises no error: the entry
    // just stays empty and its input is not stored.
    const std::pair<XbpSLE*, const char*> linked[] = {
        {Sld1titl, "SLD1TITL"}, {Sld1lal, "SLD1LAL"}, {Sld2titl, "SLD2TITL"}, {Sld2lal, "SLD2LAL"},
        {Sld3titl, "SLD3TITL"}, {Sld3lal, "SLD3LAL"}, {Sld4titl, "SLD4TITL"}, {Sld4lal, "SLD4LAL"},
        {Dtformat, "DTFORMAT"}};
    for (const auto& [sle, field] : linked) {
        sle->dataLink = link(field);
        // Membership in this list is what makes the OK handler write the field; a data link alone
        // would not be enough for that.
        editControls.push_back(sle);
    }
}

// Opens the windows of the objects the constructor made, the dialog first because the controls
// live inside it.
Optionen& Optionen::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // Starts at 1 to pass over the null slot 0. Ascending order opens each page before the
    // controls on it, as a page's number is lower than theirs.
    for (size_t i = 1; i < controls_.size(); ++i) controls_[i]->create();
    return *this;
}

XbpWindow* Optionen::control(int no) const {
    // Slot 0 and numbers outside the table give nullptr, so callers must check when the number is
    // not a fixed one.
    return no >= 1 && no < int(controls_.size()) ? controls_[size_t(no)] : nullptr;
}

}  // namespace pyx::admin::layout
