// The layout of the user form: every control, its place, caption, buffer
// and data link. No logic: buttons carry actions that do nothing until the
// form installs its own.
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "users/userform.h"

namespace pyx::users::layout {

using namespace pyx::gui;

namespace {

// Controls come to life in two stages: the constructor allocates the control objects and binds the
// editable ones to table fields, and create later gives them windows through controlSlots. Small
// builder functions hold the settings shared by controls of one kind, so the constructor mostly
// states places, captions and links. A data link looks up work area QVC at the moment it is
// called; without arguments it reads a field of the current record, with one it converts the value
// and writes it. Until QVC names an open area, links give empty values and drop writes.
// editControls collects the bound controls in build order, so that form code can walk them.
// Coordinates count upwards from the bottom left corner.
constexpr int kLeft = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
constexpr int kRight = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;

// Zero stands for "not set": that entry is left out of the list, so the control keeps whatever it
// would have without it. colours(0, XBPSYSCLR_ENTRYFIELD), for instance, gives a list with the
// background alone.
PresParams colours(int fg, int bg) {
    PresParams pp;
    if (fg != 0) pp.emplace_back(XBP_PP_FGCLR, xb::Value(fg));
    if (bg != 0) pp.emplace_back(XBP_PP_BGCLR, xb::Value(bg));
    return pp;
}

// The shared builder behind label and groupBox, called directly for frames and for texts with
// their own colours. A caller that passes pp replaces the default list entirely, so the
// transparent background must then be named again if it is wanted.
XbpStatic* staticAt(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, int type, const std::string& caption,
                    int options = kLeft, PresParams pp = colours(0, XBPSYSCLR_TRANSPARENT)) {
    auto* s = new XbpStatic(parent, owner, pos, size, std::move(pp));
    s->type = type;
    // The alignment flags are meant for text only. Group boxes and frames get 0 whatever the
    // caller passes, so the default kLeft cannot reach them as some other option.
    s->options = type == XBPSTATIC_TYPE_TEXT ? options : 0;
    s->caption = xb::Value(caption);
    // Boxes and frames are siblings of the controls that stand inside them, not their parents.
    // Clipping keeps a static from painting over those overlapping neighbours.
    s->clipSiblings = true;
    return s;
}

XbpStatic* label(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, const std::string& caption,
                 int options = kLeft) {
    return staticAt(parent, owner, pos, size, XBPSTATIC_TYPE_TEXT, caption, options);
}

// With captionColour false no foreground colour is set; the boxes that have an empty caption use
// this.
XbpStatic* groupBox(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, const std::string& caption,
                    bool captionColour = true) {
    return staticAt(parent, owner, pos, size, XBPSTATIC_TYPE_GROUPBOX, caption, 0,
                    colours(captionColour ? XBPSYSCLR_WINDOWSTATICTEXT : 0, XBPSYSCLR_TRANSPARENT));
}

// buffer is the number of characters the entry takes, independent of its width in size. The data
// link is not set here; bind adds it afterwards.
XbpSLE* entry(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, int buffer) {
    auto* e = new XbpSLE(parent, owner, pos, size, colours(0, XBPSYSCLR_ENTRYFIELD));
    e->bufferLength = buffer;
    e->tabStop = true;
    return e;
}

XbpCheckbox* checkBox(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, const std::string& caption) {
    auto* c = new XbpCheckbox(parent, owner, pos, size, colours(0, XBPSYSCLR_TRANSPARENT));
    c->caption = xb::Value(caption);
    c->tabStop = true;
    return c;
}

// The rectangle given holds the drop-down list too; the window is the entry
// part at its top edge (the list drops down by itself).
XbpCombobox* comboBox(XbpWindow* parent, XbpWindow* owner, Point pos, Size size) {
    constexpr int kEntry = 21;
    // Moves the window up to the top edge of the given rectangle, since y grows upwards.
    // ComboVorges asks for y 41 and height 120, so its entry part stands at 41 + 120 - 21 = 140,
    // level with its label at 139. To move a combo box, work from that top edge and not from the y
    // written in the call.
    auto* c = new XbpCombobox(parent, owner, Point{pos.x, pos.y + size.h - kEntry}, Size{size.w, kEntry},
                              colours(0, XBPSYSCLR_ENTRYFIELD));
    c->tabStop = true;
    return c;
}

// A callable that does nothing, so that a callback slot is filled from the start and may be called
// before the form has put its own action there.
const Callback kNothing = [](const xb::Value&, const xb::Value&, XbpWindow*) {};

XbpPushButton* button(XbpWindow* parent, XbpWindow* owner, Point pos, Size size, const std::string& caption,
                      PresParams pp = colours(XBPSYSCLR_BUTTONTEXT, 0)) {
    auto* b = new XbpPushButton(parent, owner, pos, size, std::move(pp));
    b->caption = xb::Value(caption);
    b->tabStop = true;
    b->activate = kNothing;
    return b;
}

// All pages share one rectangle right of the tree and lie on top of each other. pre and post are
// the space left before and after the tab; each call's pair adds up to 80 and pre rises by 20 per
// page (0/80, 20/60, 40/40, 60/20), which sets the four tabs side by side. A fifth page would need
// all the pairs divided anew.
XbpTabPage* tabPage(XbpWindow* parent, const std::string& caption, int pre, int post) {
    auto* t = new XbpTabPage(parent, nullptr, Point{254, 22}, Size{462, 375}, colours(0, XBPSYSCLR_BUTTONMIDDLE));
    t->caption = caption;
    t->preOffset = pre;
    t->postOffset = post;
    t->minimized = false;
    t->tabStop = true;
    return t;
}

}  // namespace

// Without arguments the form hangs on the desktop at 607, 216 and is built invisible, so it can be
// filled before anyone sees it. The 8.Arial font is appended to the caller's presentation
// parameters, which stay in front of it.
SDUserForm::SDUserForm(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{607, 216}), size,
                [&] {
                    pp.emplace_back(XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                    return pp;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    // A caller's size goes to the base class as it is; only without one is the inner area fixed.
    // 724 leaves 8 units right of the pages (254 + 462 = 716), and 458 leaves 33 above the name
    // bar (401 + 24 = 425).
    if (!size) clientSize = Size{724, 458};
    taskList = true;
    setTitle("SDUserForm");

    auto* da = drawingArea();
    // The data links read and write the current record of work area QVC.
    auto area = [this]() -> dbe::WorkArea* {
        // QVC is read through this on every call and not copied, because it is still 0 while the
        // constructor runs and is set later. Zero, an unknown number or an area without an open
        // table all give nullptr, which each link tests before it touches a field.
        if (QVC <= 0) return nullptr;
        dbe::WorkArea* a = dbe::workspace().findArea(QVC);
        return a && a->used() ? a : nullptr;
    };
    // The field name is captured by value, since the links outlive this constructor. Reading trims
    // the blanks that pad a character field, so the entry is not filled up with them. A field that
    // does not hold text reads as an empty string, so this link fits character fields only.
    // Writing a value that is not text stores an empty string.
    auto textLink = [area](std::string field) {
        return [area, field](std::vector<xb::Value>& a) -> xb::Value {
            dbe::WorkArea* w = area();
            if (!w) return xb::Value(std::string());
            if (a.empty()) {
                const xb::Value v = w->get(field);
                return xb::Value(xb::rtrim(v.isText() ? v.str() : std::string()));
            }
            w->put(field, xb::Value(a[0].isText() ? a[0].str() : std::string()));
            return a[0];
        };
    };
    // Shows the date as text in the current date format and turns the text back into a date on
    // writing. The call returns the value it was given, not the date stored.
    auto dateLink = [area](std::string field) {
        return [area, field](std::vector<xb::Value>& a) -> xb::Value {
            dbe::WorkArea* w = area();
            if (!w) return xb::Value(std::string());
            if (a.empty()) return xb::Value(xb::dtoc(w->get(field).date()));
            w->put(field, xb::Value(xb::ctod(a[0].isText() ? a[0].str() : std::string())));
            return a[0];
        };
    };
    // The formatted number is trimmed on both sides, so it stands at the start of the entry
    // without padding. On writing, text goes through val, and a value that is not text counts as
    // an empty string.
    auto numberLink = [area](std::string field) {
        return [area, field](std::vector<xb::Value>& a) -> xb::Value {
            dbe::WorkArea* w = area();
            if (!w) return xb::Value(std::string());
            if (a.empty()) return xb::Value(xb::alltrim(xb::transform(w->get(field), "@N")));
            w->put(field, xb::Value(xb::val(a[0].isText() ? a[0].str() : std::string())));
            return a[0];
        };
    };
    // Gives false, not an empty string, when no area is open, so a checkbox gets a logical value
    // in every case.
    auto logicalLink = [area](std::string field) {
        return [area, field](std::vector<xb::Value>& a) -> xb::Value {
            dbe::WorkArea* w = area();
            if (!w) return xb::Value(false);
            if (a.empty()) return xb::Value(w->get(field).logical());
            w->put(field, xb::Value(a[0].logical()));
            return a[0];
        };
    };
    // Registers the control in editControls besides setting its link, so the order of the bind
    // calls is the order in which that list is walked. Only entries and checkboxes can take a link
    // here; another kind of control would be listed without one. Combo boxes, list boxes, Anwe and
    // SupAequi do not pass through bind, so a walk over editControls does not reach them.
    auto bind = [this](XbpWindow* c, DataLink link) {
        if (auto* s = dynamic_cast<XbpSLE*>(c)) s->dataLink = std::move(link);
        else if (auto* b = dynamic_cast<XbpCheckbox*>(c)) b->dataLink = std::move(link);
        editControls.push_back(c);
    };
    // A date entry takes as many characters as the date format has.
    const int dateLen = std::max<int>(8, int(xb::dateSettings().format.size()));

    // ---- Frame -----------------------------------------------------------------------
    Mitarbeitername = new XbpStatic(da, nullptr, Point{254, 401}, Size{462, 24},
                                    {{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_ACTIVETITLETEXT)},
                                     {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ACTIVETITLE)},
                                     {XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}});
    Mitarbeitername->caption = xb::Value("Mitarbeitername");
    Mitarbeitername->options = kLeft;
    Mitarbeitername->clipSiblings = true;
    TreeView1 = new XbpTreeView(da, nullptr, Point{6, 53}, Size{240, 372}, colours(0, XBPSYSCLR_ENTRYFIELD));
    TabPgStam = tabPage(da, "Stammdaten", 0, 80);

    // ---- Master data -----------------------------------------------------------------
    XbpWindow* p = TabPgStam;
    Static1 = groupBox(p, da, {8, 216}, {304, 126}, "", false);
    Static2 = groupBox(p, da, {320, 216}, {132, 126}, "", false);
    StaticVorgabe = groupBox(p, da, {8, 83}, {201, 98}, "Vorgabebetreff");
    StaticOrg = groupBox(p, da, {218, 83}, {234, 98}, "Organisationseinheit");
    StaticAnr = label(p, da, {19, 307}, {68, 20}, "Anrede:");
    Anrede = entry(p, da, {91, 307}, {129, 20}, 15);
    bind(Anrede, textLink("ANREDE"));
    StaticNam = label(p, da, {19, 286}, {68, 20}, "Name Vorn.:");
    Name = entry(p, da, {91, 286}, {129, 20}, 20);
    bind(Name, textLink("NAME"));
    Vorname = entry(p, da, {221, 286}, {85, 20}, 15);
    bind(Vorname, textLink("VORNAME"));
    StaticAdr = label(p, da, {19, 265}, {68, 20}, "Adresse:");
    Adresse = entry(p, da, {91, 265}, {215, 20}, 30);
    bind(Adresse, textLink("ADRESSE"));
    StaticOrt = label(p, da, {19, 244}, {68, 20}, "Land PLZ Ort:");
    Lkz = entry(p, da, {91, 244}, {30, 20}, 3);
    bind(Lkz, textLink("LKZ"));
    Plz = entry(p, da, {122, 244}, {40, 20}, 6);
    bind(Plz, textLink("PLZ"));
    Ort = entry(p, da, {163, 244}, {143, 20}, 24);
    bind(Ort, textLink("ORT"));
    StaticTel = label(p, da, {19, 223}, {68, 18}, "Telefon:");
    Tel = entry(p, da, {91, 223}, {215, 20}, 30);
    bind(Tel, textLink("TEL"));
    StaticGeb = label(p, da, {331, 307}, {54, 20}, "Geboren:");
    Geboren = entry(p, da, {388, 307}, {58, 20}, dateLen);
    bind(Geboren, dateLink("GEBOREN"));
    StaticSvnr = label(p, da, {331, 286}, {54, 20}, "Svnr:");
    Svnr = entry(p, da, {388, 286}, {58, 20}, 4);
    bind(Svnr, numberLink("SVNR"));
    ReligionFn = label(p, da, {331, 265}, {54, 20}, "Religion:");
    Religion = entry(p, da, {388, 265}, {58, 20}, 2);
    bind(Religion, textLink("RELIGION"));
    StaticEintr = label(p, da, {331, 244}, {54, 20}, "Eintritt:");
    Ete = entry(p, da, {388, 244}, {58, 20}, dateLen);
    bind(Ete, dateLink("ETE"));
    StaticAustr = label(p, da, {331, 223}, {54, 20}, "Austritt:");
    Atd = entry(p, da, {388, 223}, {58, 20}, dateLen);
    bind(Atd, dateLink("ATD"));
    emailFn = label(p, da, {19, 189}, {68, 20}, "E-Mail");
    // The whole width of the field: a shorter buffer cut stored addresses.
    Email = entry(p, da, {91, 189}, {355, 20}, 96);
    bind(Email, textLink("EMAIL"));
    // Has no data link: its entries and its choice must be set and read by code outside this
    // layout. The same holds for the other combo boxes.
    ComboVorgab = comboBox(p, da, {19, 41}, {183, 120});
    F = checkBox(p, da, {19, 116}, {177, 22}, "Projektbuchungspflicht");
    bind(F, logicalLink("F"));
    // Not bound to a field, unlike the checkbox above it. Its state has to be set and saved apart
    // from the editControls, and its selected action is an empty one to begin with.
    Anwe = checkBox(p, da, {19, 93}, {177, 22}, "nicht in die Anwesenheitsliste");
    Anwe->selected = kNothing;
    StaticVorges = label(p, da, {229, 139}, {68, 22}, "Vorgesetzter:");
    ComboVorges = comboBox(p, da, {298, 41}, {147, 120});
    StaticDg = label(p, da, {229, 116}, {68, 22}, "Dienstgeber:");
    ComboDg = comboBox(p, da, {298, 18}, {147, 120});
    StaticAbt = label(p, da, {229, 93}, {68, 22}, "Abteilung:");
    ComboAbt = comboBox(p, da, {298, 11}, {147, 104});
    StaticBem = label(p, da, {19, 57}, {68, 20}, "Bemerkung:");
    Bemerk = entry(p, da, {91, 57}, {355, 20}, 128);
    bind(Bemerk, textLink("BEMERKUNG"));
    // The umlaut is a single byte, 0x81, as in the OEM code pages 437 and 850, and not UTF-8. A
    // hex escape takes in every hex digit that follows it; here the r ends it. Before a letter
    // from a to f the literal would have to be split.
    StaticInfo = label(p, da, {19, 36}, {149, 20}, "Info f\x81r die Anwesenheitsliste:");
    InfoAnwe = entry(p, da, {170, 36}, {276, 20}, 64);
    bind(InfoAnwe, textLink("ABWINFO"));
    StaticID = label(p, da, {19, 7}, {68, 20}, "Kennung:");
    ID = entry(p, da, {91, 7}, {48, 20}, 4);
    bind(ID, textLink("ID"));
    E = checkBox(p, da, {170, 7}, {54, 20}, "Aktiv");
    bind(E, logicalLink("E"));
    Ce = checkBox(p, da, {230, 7}, {96, 20}, "Zutrittskontrolle");
    bind(Ce, logicalLink("CE"));
    StaticZul = label(p, da, {331, 7}, {54, 20}, "Zuletzt:", kRight);
    Lte = entry(p, da, {388, 7}, {58, 20}, dateLen);
    // Display only: the user can neither type here nor reach it with the tab key. It is still
    // bound, so it is loaded along with the other edit controls, and a walk that writes
    // editControls back meets it too.
    Lte->editable = false;
    Lte->tabStop = false;
    bind(Lte, dateLink("LTE"));

    // ---- Payroll data ----------------------------------------------------------------
    TabPgLohn = tabPage(da, "Lohndaten", 20, 60);
    // From here on p is the payroll page. Each section sets p anew after building its page; a
    // control placed before that step would land on the page before.
    p = TabPgLohn;
    KostenRa = groupBox(p, da, {8, 241}, {162, 100}, "Kosten");
    WoStdRa = groupBox(p, da, {178, 241}, {166, 100}, "", false);
    ZKtoRa = groupBox(p, da, {8, 157}, {336, 76}, "Zeitkonto");
    ZModellRa = groupBox(p, da, {8, 107}, {336, 42}, "Zeitmodell");
    UrlAnspRa = groupBox(p, da, {8, 31}, {336, 70}, "Urlaubsanspruchsart");
    StaMk1 = label(p, da, {19, 299}, {58, 22}, "Std.satz:");
    FnMK1abD = label(p, da, {19, 275}, {58, 22}, "ab Datum:");
    StaMk2 = label(p, da, {19, 251}, {58, 22}, "davor:");
    SLEMk1 = entry(p, da, {78, 299}, {64, 22}, 8);
    bind(SLEMk1, numberLink("MK1"));
    Mk1abd = entry(p, da, {78, 275}, {64, 22}, dateLen);
    bind(Mk1abd, dateLink("MK1ABD"));
    BtnMkDt = button(p, da, {144, 275}, {22, 22}, "...");
    // The layout starts this button hidden; code that wants to offer it has to show it.
    BtnMkDt->hide();
    SLEMk2 = entry(p, da, {78, 251}, {64, 22}, 8);
    bind(SLEMk2, numberLink("MK2"));
    StaStdpw = label(p, da, {189, 299}, {100, 22}, "Wochenstunden:");
    StaDnnr = label(p, da, {189, 275}, {100, 22}, "Dienstnehmernr.:");
    StaKst = label(p, da, {189, 251}, {100, 22}, "Kostenstelle:");
    SLEStdpw = entry(p, da, {292, 299}, {44, 22}, 5);
    // Goes through textLink although it holds a number of hours, as do Zastd and Eustd. The text
    // is stored as typed, without a conversion by val, and these fields must be character fields,
    // or the entries would read as empty.
    bind(SLEStdpw, textLink("STDPWOCHE"));
    SLEDnnr = entry(p, da, {292, 275}, {44, 22}, 5);
    bind(SLEDnnr, numberLink("DNNR"));
    SLEKst = entry(p, da, {292, 251}, {44, 22}, 5);
    bind(SLEKst, numberLink("KST"));
    Zastd = entry(p, da, {15, 191}, {58, 22}, 7);
    bind(Zastd, textLink("ZASTD"));
    ZastdsttFn = label(p, da, {19, 167}, {58, 22}, "per:");
    // The buffer is never shorter than 10, even when the date format has only 8 characters; with a
    // longer format dateLen decides. Uastt does the same.
    Zastdstt = entry(p, da, {78, 167}, {64, 22}, std::max(10, dateLen));
    bind(Zastdstt, dateLink("ZASTDSTT"));
    EuStdFn = label(p, da, {97, 191}, {192, 22}, "Obergrenze f\x81r Zeitausgleich:", kRight);
    Eustd = entry(p, da, {292, 192}, {44, 22}, 6);
    bind(Eustd, textLink("EUSTD"));
    ZeitmodellCB = comboBox(p, da, {15, 5}, {321, 130});
    UrlAnspArtCB = comboBox(p, da, {78, 2}, {216, 83});
    Uastt1Fn = label(p, da, {19, 37}, {58, 20}, "Stichtag:");
    Uastt = entry(p, da, {78, 38}, {64, 20}, std::max(10, dateLen));
    bind(Uastt, dateLink("UASTT"));
    Uastt2Fn = label(p, da, {146, 37}, {178, 20}, "f\x81r die Berechnung der Arbeitsjahre");
    NaSchwAG = checkBox(p, da, {19, 3}, {260, 22}, "Nachtschichtschwerarbeit");
    bind(NaSchwAG, logicalLink("NSCHG"));

    // ---- Group membership --------------------------------------------------------------
    TabPgGrup = tabPage(da, "Gruppenzugeh.", 40, 40);
    p = TabPgGrup;
    GrpMitgl = label(p, da, {16, 323}, {183, 16}, "Mitglied folgender Gruppen");
    LBxGrpMitgl = new XbpListBox(p, da, Point{11, 34}, Size{200, 286}, colours(0, XBPSYSCLR_ENTRYFIELD));
    // Several rows can be marked at once in either list, so code that reads them has to expect
    // more than one marked group.
    LBxGrpMitgl->markMode = XBPLISTBOX_MM_MULTIPLE;
    LBxGrpMitgl->tabStop = true;
    // The two arrow buttons stand in the gap between the lists, which runs from 211 to 247. Giving
    // a larger font replaces the builder's default parameters, so the text colour has to be
    // repeated here.
    BtnMitgl = button(p, da, {217, 233}, {24, 24}, "<",
                      {{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_BUTTONTEXT)}, {XBP_PP_COMPOUNDNAME, xb::Value("16.MS Sans Serif")}});
    BtnKMgl = button(p, da, {217, 166}, {24, 24}, ">",
                     {{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_BUTTONTEXT)}, {XBP_PP_COMPOUNDNAME, xb::Value("16.MS Sans Serif")}});
    KGrpMitgl = label(p, da, {253, 323}, {183, 16}, "Keine Gruppenzugeh\x94rigkeit");
    LBxKGrpMgl = new XbpListBox(p, da, Point{247, 34}, Size{200, 286}, colours(0, XBPSYSCLR_ENTRYFIELD));
    LBxKGrpMgl->markMode = XBPLISTBOX_MM_MULTIPLE;
    LBxKGrpMgl->tabStop = true;
    BtnGrpKopie = button(p, da, {53, 8}, {100, 22}, "Kopieren");

    // ---- Rights --------------------------------------------------------------------------
    TabPgRech = tabPage(da, "Rechte", 60, 20);
    p = TabPgRech;
    // Stays an empty frame in the layout, without colours of its own. The form's rights list is
    // expected as its first child, so other controls of this page belong on p and not in this
    // frame.
    ReListRa = staticAt(p, da, {5, 34}, {264, 308}, XBPSTATIC_TYPE_BGNDFRAME, "", 0, {});
    ReAendRa = staticAt(p, da, {273, 34}, {182, 308}, XBPSTATIC_TYPE_BGNDFRAME, "", 0,
                        colours(XBPSYSCLR_3DLIGHT, XBPSYSCLR_BUTTONMIDDLE));
    // Lies one unit inside the top of ReAendRa as its title bar: 274 is 273 + 1, the width 180 is
    // 182 - 2, and its top edge 341 is one below the frame's 342. If the frame moves, this text
    // has to move with it, as it is a sibling and not a child.
    AktRecht = staticAt(p, da, {274, 321}, {180, 20}, XBPSTATIC_TYPE_TEXT, " Recht", kLeft,
                        colours(XBPSYSCLR_ACTIVETITLETEXT, XBPSYSCLR_ACTIVETITLE));
    BtnRe0 = button(p, da, {278, 293}, {24, 24}, "0");
    Re0 = label(p, da, {310, 295}, {123, 20}, "Kein Zugriff");
    BtnRe1 = button(p, da, {278, 262}, {24, 24}, "1");
    // The three multi-line fields follow each other at a step of 73 (223, 150, 77). They have no
    // data link and are not in editControls, so their text has to be set separately.
    Re1Mle = new XbpMLE(p, da, Point{306, 223}, Size{141, 65}, colours(0, XBPSYSCLR_ENTRYFIELD));
    BtnRe2 = button(p, da, {277, 190}, {24, 24}, "2");
    Re2Mle = new XbpMLE(p, da, Point{306, 150}, Size{141, 65}, colours(0, XBPSYSCLR_ENTRYFIELD));
    BtnRe3 = button(p, da, {277, 117}, {24, 24}, "3");
    Re3Mle = new XbpMLE(p, da, Point{306, 77}, Size{141, 65}, colours(0, XBPSYSCLR_ENTRYFIELD));
    SupAequi = checkBox(p, da, {15, 8}, {87, 20}, "Supervisor");
    SupAequi->selected = kNothing;
    BtnRechtEd = button(p, da, {104, 7}, {114, 22}, "Rechte kopieren");
    KaertchencodeFn = label(p, da, {221, 8}, {103, 16}, "K\x84rtchencode", kRight);
    G = entry(p, da, {327, 7}, {120, 20}, 42);
    bind(G, textLink("G"));

    // ---- Outside the pages ------------------------------------------------------------------
    Static11 = staticAt(da, nullptr, {6, 22}, {240, 32}, XBPSTATIC_TYPE_FGNDFRAME, "", 0,
                        colours(0, XBPSYSCLR_TRANSPARENT));
    // Passed by value, so each button receives its own copy of the list.
    const PresParams treeBtn = colours(XBPSYSCLR_BUTTONTEXT, XBPSYSCLR_BUTTONMIDDLE);
    BtnAlphab = button(da, nullptr, {11, 26}, {74, 24}, "alphab.", treeBtn);
    BtnHierar = button(da, nullptr, {89, 26}, {74, 24}, "hierarch.", treeBtn);
    BtnAktual = button(da, nullptr, {167, 26}, {74, 24}, "aktual.", treeBtn);
    Status = staticAt(da, nullptr, {8, 0}, {535, 22}, XBPSTATIC_TYPE_TEXT, "Statusleiste", kLeft,
                      colours(XBPSYSCLR_WINDOWTEXT, XBPSYSCLR_TRANSPARENT));
    // The caption is a starting text, as is that of Status; both show it until other code replaces
    // it.
    DsZahl = staticAt(da, nullptr, {598, 0}, {52, 22}, XBPSTATIC_TYPE_TEXT, "| 0", kRight,
                      colours(XBPSYSCLR_WINDOWTEXT, XBPSYSCLR_TRANSPARENT));
    VykLogo = staticAt(da, nullptr, {654, 1}, {60, 20}, XBPSTATIC_TYPE_TEXT, "PYX32", kRight);
}

// Returns the addresses of the members and not the controls themselves, so create sees a control
// that was put in place of the built one after the constructor ran. Pages stand before the
// controls they contain, because a parent needs its window first. A new control must be added here
// as well, behind its parent; otherwise create makes no window for it.
std::vector<XbpWindow**> SDUserForm::controlSlots() {
    auto w = [](auto*& m) { return reinterpret_cast<XbpWindow**>(&m); };
    return {w(Mitarbeitername), w(TreeView1), w(TabPgStam), w(Static1), w(Static2), w(StaticVorgabe),
            w(StaticOrg), w(StaticAnr), w(Anrede), w(StaticNam), w(Name), w(Vorname), w(StaticAdr), w(Adresse),
            w(StaticOrt), w(Lkz), w(Plz), w(Ort), w(StaticTel), w(Tel), w(StaticGeb), w(Geboren), w(StaticSvnr),
            w(Svnr), w(ReligionFn), w(Religion), w(StaticEintr), w(Ete), w(StaticAustr), w(Atd), w(emailFn),
            w(Email), w(ComboVorgab), w(F), w(Anwe), w(StaticVorges), w(ComboVorges), w(StaticDg), w(ComboDg),
            w(StaticAbt), w(ComboAbt), w(StaticBem), w(Bemerk), w(StaticInfo), w(InfoAnwe), w(StaticID), w(ID),
            w(E), w(Ce), w(StaticZul), w(Lte),
            w(TabPgLohn), w(KostenRa), w(WoStdRa), w(ZKtoRa), w(ZModellRa), w(UrlAnspRa), w(StaMk1),
            w(FnMK1abD), w(StaMk2), w(SLEMk1), w(Mk1abd), w(BtnMkDt), w(SLEMk2), w(StaStdpw), w(StaDnnr),
            w(StaKst), w(SLEStdpw), w(SLEDnnr), w(SLEKst), w(Zastd), w(ZastdsttFn), w(Zastdstt), w(EuStdFn),
            w(Eustd), w(ZeitmodellCB), w(UrlAnspArtCB), w(Uastt1Fn), w(Uastt), w(Uastt2Fn), w(NaSchwAG),
            w(TabPgGrup), w(GrpMitgl), w(LBxGrpMitgl), w(BtnMitgl), w(BtnKMgl), w(KGrpMitgl), w(LBxKGrpMgl),
            w(BtnGrpKopie), w(TabPgRech), w(ReListRa), w(ReAendRa), w(AktRecht), w(BtnRe0), w(Re0), w(BtnRe1),
            w(Re1Mle), w(BtnRe2), w(Re2Mle), w(BtnRe3), w(Re3Mle), w(SupAequi), w(BtnRechtEd),
            w(KaertchencodeFn), w(G), w(Static11), w(BtnAlphab), w(BtnHierar), w(BtnAktual), w(Status),
            w(DsZahl), w(VykLogo)};
}

SDUserForm& SDUserForm::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    // The dialog's own window has to exist before its controls get theirs. This also passes on any
    // values given now in place of those from the constructor.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // A member set to null is skipped, so a form can drop a control before calling create. The
    // status test leaves out controls whose window already exists, so none is created twice.
    for (XbpWindow** slot : controlSlots())
        if (*slot && (*slot)->status() != XBP_STAT_CREATE) (*slot)->create();
    return *this;
}

}  // namespace pyx::users::layout
