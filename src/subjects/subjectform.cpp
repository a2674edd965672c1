/*
 * Builds the two-page subject form and ties its edit controls to the fields of the current subject
 * record. The layout constructor only sets up the control objects; create then opens the window
 * and its controls, selects the work area, binds, loads and places the form. Binding gives a
 * control a dataLink closure that reads its field when called without a value and writes it when
 * given one. loadRecord and storeRecord walk the same control list to move a whole record one way
 * or the other. The closures look up the work area through QVD9999 at each call, so they can be
 * set up before the table is selected.
 */
#include "subjects/subjectform.h"

#include <QLineEdit>

#include "app/entries.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/arrays.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "subjects/subjectcore.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "users/usertable.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

using gui::withFont;

// Takes a 1-based position, as the program's arrays count. A position outside 1 to size, a
// non-array or an element that is not text gives an empty string, so callers may pass a field
// value unchecked.
std::string texts(const xb::Value& arr, int pos) {
    if (!arr.isArray() || pos < 1 || pos > int(arr.arr()->size())) return {};
    const xb::Value& v = (*arr.arr())[size_t(pos) - 1];
    return v.isText() ? v.str() : std::string();
}

// Returns the 1-based position of the first match, or 0 when nothing matches. Trailing blanks are
// cut on both sides, so a padded array text still matches the trimmed text of a combo box; case
// and leading blanks count.
int positionOf(const xb::Value& arr, const std::string& text) {
    if (!arr.isArray()) return 0;
    const std::string want = xb::rtrim(text);
    for (size_t i = 0; i < arr.arr()->size(); ++i) {
        const xb::Value& v = (*arr.arr())[i];
        if (v.isText() && xb::rtrim(v.str()) == want) return int(i + 1);
    }
    return 0;
}

// A text array of the program (status or type texts).
xb::Value textArray(const char* name) {
    // A missing or wrongly typed variable becomes an empty array, so callers may use arr() on the
    // result without a check of their own.
    xb::Value v;
    if (xb::getVariable(name, v) && v.isArray()) return v;
    return xb::Value::array();
}

// Works on the Qt widget, so it has an effect only once the control has one; a null or different
// widget is left alone.
void rightAlign(XbpSLE* sle) {
    if (auto* e = qobject_cast<QLineEdit*>(sle->widget())) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

namespace layout {

// Makes the control objects and sets their attributes; create opens them later. The dialog stays
// hidden unless the caller asks otherwise, so the record can be loaded and the window placed
// before it is seen.
ProjektSD::ProjektSD(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(kFormPos), size,
                withFont(std::move(pp), "8.Arial"), visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kFormClient;
    taskList = true;
    setTitle("Neues Formular");
    XbpWindow* da = drawingArea();

    // Enters the control in controls and returns it with its own type. create opens only what is
    // in that list, and in that order, so a parent must be added before its children.
    auto add = [this](auto* w) {
        controls.push_back(w);
        return w;
    };
    auto label = [&](XbpWindow* parent, Point p, Size s, const std::string& cap, int opt) {
        auto* l = add(new XbpStatic(parent, nullptr, p, s));
        l->caption = xb::Value(cap);
        l->options = opt | XBPSTATIC_TEXT_VCENTER;
        return l;
    };
    auto group = [&](XbpWindow* parent, Point p, Size s, const std::string& cap) {
        auto* g = add(new XbpStatic(parent, nullptr, p, s));
        g->type = XBPSTATIC_TYPE_GROUPBOX;
        g->caption = xb::Value(cap);
        return g;
    };
    // Besides controls, the entry field also goes into editList, which bindFields takes as the
    // start of the list that is loaded and stored.
    auto sle = [&](XbpWindow* parent, Point p, Size s, int len) {
        auto* e = add(new XbpSLE(parent, nullptr, p, s));
        e->bufferLength = len;
        e->tabStop = true;
        editList.push_back(e);
        return e;
    };
    auto date = [&](XbpWindow* parent, Point p) {
        auto* d = add(new DTpSLE(parent, nullptr, p, Size{80, 22}));
        d->bufferLength = 10;
        d->tabStop = true;
        editList.push_back(d);
        return d;
    };
    // Combo boxes are not put into editList here; bindFields appends the three of them after the
    // other edit controls.
    auto combo = [&](XbpWindow* parent, Point p) {
        auto* c = add(new XbpCombobox(parent, nullptr, p, Size{200, 22}));
        c->tabStop = true;
        return c;
    };
    const int R = XBPSTATIC_TEXT_RIGHT, L = XBPSTATIC_TEXT_LEFT, C = XBPSTATIC_TEXT_CENTER;

    Betrefftitel = label(da, {6, 456}, {596, 26}, "Betreffname", L);
    Betrefftitel->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    FZSymbGr = label(da, {608, 456}, {40, 26}, "S", C);
    FZSymbGr->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_YELLOW)}});

    // Both tab pages have the same position and size and lie on top of each other. The offsets
    // 0/80 here and 20/60 on the second page leave each tab a fifth of the width, side by side.
    TabPg1 = add(new XbpTabPage(da, nullptr, Point{5, 22}, Size{644, 432}));
    TabPg1->caption = "Stammdaten";
    TabPg1->minimized = false;
    TabPg1->preOffset = 0;
    TabPg1->postOffset = 80;
    TabPg1->tabStop = true;
    XbpWindow* p1 = TabPg1;

    BetreffRa = group(p1, {6, 232}, {400, 172}, "Buchungsbetreff");
    NameFn = label(p1, {12, 362}, {70, 22}, "Name:", R);
    Info1Fn = label(p1, {12, 336}, {70, 22}, "Info1:", R);
    Info2Fn = label(p1, {12, 310}, {70, 22}, "Info2:", R);
    // This control goes through add alone and is not in editList, so loadRecord and storeRecord
    // pass it by.
    Info2 = add(new XbpMLE(p1, nullptr, Point{86, 240}, Size{312, 92}));
    Info2->horizScroll = false;
    Info2->tabStop = true;
    LfdNrFn = label(p1, {12, 272}, {70, 18}, "Lfd. Nr:", L);
    // The number is shown but not typed: it is in editList and so gets loaded, while storeRecord
    // leaves it out.
    Nr = sle(p1, {12, 246}, {70, 22}, 8);
    Nr->editable = false;
    Nr->tabStop = false;

    TermineRa = group(p1, {6, 8}, {400, 218}, "Termine");
    SollSpRt = label(p1, {90, 190}, {104, 22}, "SOLL", C);
    IstSpRt = label(p1, {196, 190}, {104, 22}, "IST", C);
    AbwSpRt = label(p1, {302, 190}, {96, 22}, "Abweichung", C);
    for (XbpStatic* h : {SollSpRt, IstSpRt})
        h->setPresParam({{XBP_PP_FGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_DARKBLUE)}});
    AbwSpRt->setPresParam({{XBP_PP_FGCLR, xb::Value(GRA_CLR_BLACK)}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_YELLOW)}});
    StartDtFn = label(p1, {12, 162}, {74, 22}, "Start am:", R);
    Pstart = date(p1, {90, 162});
    Pstarti = date(p1, {196, 162});
    StartAbw = label(p1, {304, 162}, {94, 22}, "0 Tage", L);
    DauerFn = label(p1, {12, 134}, {74, 22}, "Dauer:", R);
    Zs = sle(p1, {90, 134}, {80, 22}, 9);
    Zi = sle(p1, {196, 134}, {80, 22}, 9);
    DauerAbw = label(p1, {302, 134}, {96, 22}, "0:00", R);
    perDtFn = label(p1, {12, 106}, {74, 22}, "per:", R);
    Zid = date(p1, {196, 106});
    FertigDtFn = label(p1, {12, 78}, {74, 22}, "Fertig am:", R);
    Pfertigs = date(p1, {90, 78});
    Pfertigi = date(p1, {196, 78});
    FertigAbw = label(p1, {304, 78}, {94, 22}, "0 Tage", L);
    GutMngFn = label(p1, {12, 44}, {74, 22}, "Menge gut:", R);
    FehlMngFn = label(p1, {12, 18}, {74, 22}, "fehlerhaft:", R);

    OrganisationRa = group(p1, {414, 8}, {222, 396}, "Organisation");
    BetrStatRa = label(p1, {424, 354}, {200, 20}, "Betreffstatus", L);
    BetrStatCB = combo(p1, {424, 330});
    ProjLeitRa = label(p1, {424, 298}, {200, 20}, "Projektleiter", L);
    ProjLeitCB = combo(p1, {424, 274});
    BuRechtRa = label(p1, {424, 242}, {200, 20}, xb::T("Buchungsberechtigt  [ § ]"), L);
    ProjBuReDt = label(p1, {424, 218}, {200, 22}, "Einige", L);
    ProjBuReDt->setPresParam({{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    BetrTypRa = label(p1, {424, 186}, {200, 20}, "Betrefftyp", L);
    BetrTypCB = combo(p1, {424, 162});
    // Creation order, not place on the page, decides the order in controls and editList: these two
    // stand at the top of the page but follow the date and duration fields in both lists.
    Bez = sle(p1, {86, 362}, {312, 22}, 48);
    Info1 = sle(p1, {86, 336}, {312, 22}, 48);

    TabPg2 = add(new XbpTabPage(da, nullptr, Point{5, 22}, Size{644, 432}));
    TabPg2->caption = "Verrechnung";
    TabPg2->preOffset = 20;
    TabPg2->postOffset = 60;
    TabPg2->tabStop = true;
    XbpWindow* p2 = TabPg2;
    StdSatzRa = group(p2, {6, 232}, {300, 172}, "Stundensatz");
    Wert1Ra = label(p2, {200, 366}, {98, 22}, "Wert ", C);
    Wert1Ra->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")},
                           {XBP_PP_FGCLR, xb::Value(GRA_CLR_BLACK)},
                           {XBP_PP_BGCLR, xb::Value(GRA_CLR_YELLOW)}});
    StdSatz1Fn = label(p2, {12, 338}, {90, 22}, "Satz1:", R);
    Pw1 = sle(p2, {106, 338}, {88, 22}, 9);
    Wert1 = label(p2, {200, 338}, {98, 22}, "0,00", R);
    StdSatz2Fn = label(p2, {12, 310}, {90, 22}, "Satz2:", R);
    Pw2 = sle(p2, {106, 310}, {88, 22}, 9);
    StdSatz3Fn = label(p2, {12, 282}, {90, 22}, "Satz3:", R);
    Pw3 = sle(p2, {106, 282}, {88, 22}, 9);
    RohertragFn = label(p2, {12, 246}, {90, 22}, "Rohertrag:", R);
    Rohertrag = sle(p2, {106, 246}, {120, 22}, 14);
    KstZuordRa = group(p2, {314, 232}, {322, 172}, "Kostenzuordnung");
    Wert = add(new XbpCheckbox(p2, nullptr, Point{324, 362}, Size{200, 22}));
    Wert->caption = xb::Value("produktiv");
    Wert->tabStop = true;
    editList.push_back(Wert);
    KtrFn = label(p2, {320, 328}, {176, 22}, xb::T("Projekt-/Kostenträgernr.:"), R);
    Ugnr = sle(p2, {500, 328}, {90, 22}, 8);
    KstFn = label(p2, {320, 300}, {176, 22}, xb::T("Ausführende Kostenstelle:"), R);
    Kst = sle(p2, {500, 300}, {60, 22}, 5);
    MaschineFn = label(p2, {320, 272}, {176, 22}, "Maschine:", R);
    Maschine = sle(p2, {500, 272}, {110, 22}, 10);
    SymbolRa = group(p2, {6, 160}, {300, 64}, "Anzeige");
    FZSFn = label(p2, {12, 178}, {120, 22}, "Fehlzeitsymbol:", R);
    Fzs = sle(p2, {136, 178}, {30, 22}, 1);
    LohnRa = group(p2, {6, 8}, {300, 144}, "Lohn");
    SondLaFn = label(p2, {12, 104}, {120, 22}, "Sonderlohnart:", R);
    Lasb = sle(p2, {136, 104}, {50, 22}, 4);
    ZulaLaFn = label(p2, {12, 76}, {120, 22}, "Zulagenlohnart:", R);
    Zula = sle(p2, {136, 76}, {50, 22}, 4);
    Vgzh = add(new XbpCheckbox(p2, nullptr, Point{24, 40}, Size{260, 22}));
    Vgzh->caption = xb::Value("Modellzeit einhalten");
    Vgzh->tabStop = true;
    editList.push_back(Vgzh);

    Status = label(da, {6, 1}, {300, 20}, "Status", L);
    DsAnz = label(da, {310, 1}, {200, 20}, "| 0 |", R);
    VykLogo = add(new XbpStatic(da, nullptr, Point{594, 1}, Size{60, 20}));
    VykLogo->type = XBPSTATIC_TYPE_BITMAP;
    VykLogo->caption = xb::Value(67);
}

// The dialog is created first because the controls need their parent window, then the controls in
// list order, then what depends on finished widgets: alignment and the choice of page.
ProjektSD& ProjektSD::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : controls) c->create();
    for (XbpSLE* e : {Nr, Zs, Zi, Pw1, Pw2, Pw3, Rohertrag, Ugnr, Kst, Lasb, Zula}) rightAlign(e);
    // Page 2 is folded away before page 1 is brought up, so the form opens on the master data.
    TabPg2->minimize();
    TabPg1->maximize();
    return *this;
}

}  // namespace layout

// ---- The form ---------------------------------------------------------------------------------

ProjektSD::ProjektSD(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : layout::ProjektSD(parent, owner, pos, size, std::move(pp), visible) {
    VykStddDlg::init(this);
    nAktDS = 0;
}

// The form owns its toolbar: whoever sets Symbolleiste must not delete it as well. Deleting a null
// pointer does nothing, so a form without a toolbar is fine.
ProjektSD::~ProjektSD() { delete Symbolleiste; }

// Gives nullptr while no area is selected (QVD9999 is 0), when the area is not found, or when no
// table is open in it. Callers have to test the result.
dbe::WorkArea* ProjektSD::table() const {
    dbe::WorkArea* a = QVD9999 > 0 ? dbe::workspace().findArea(QVD9999) : nullptr;
    return a && a->used() ? a : nullptr;
}

// Needs the controls made by the layout constructor. The closures for table access capture this,
// so they must not be called after the form is gone. A second call replaces the bindings and
// starts editControls afresh, without duplicates.
void ProjektSD::bindFields() {
    // Without an open table this yields an empty Value, which the show functions below turn into
    // 0, an empty text or an unchecked box.
    auto get = [this](const char* f) {
        dbe::WorkArea* a = table();
        return a ? a->get(f) : xb::Value();
    };
    // Without an open table the write is dropped silently.
    auto put = [this](const char* f, const xb::Value& v) {
        if (dbe::WorkArea* a = table()) a->put(f, v);
    };
    using Show = std::function<std::string(const xb::Value&)>;
    using Read = std::function<xb::Value(const std::string&)>;
    // The closure outlives this function, so it holds copies of the helpers. The field name is
    // kept as a bare pointer and must therefore be a string literal or otherwise stay valid as
    // long as the control.
    auto link = [&](XbpSLE* e, const char* field, Show show, Read read) {
        e->dataLink = [get, put, field, show, read](std::vector<xb::Value>& args) -> xb::Value {
            if (args.empty() || args[0].isNil()) return xb::Value(show(get(field)));
            // A value that is not text is stored as if the entry were empty.
            const std::string t = args[0].isText() ? args[0].str() : std::string();
            put(field, read(t));
            return args[0];
        };
    };
    const Show number = [](const xb::Value& v) { return xb::transform(v.isNum() ? v : xb::Value(0), "@N"); };
    const Read numberRead = [](const std::string& t) { return xb::Value(xb::val(xb::alltrim(t))); };
    const Show text = [](const xb::Value& v) { return v.isText() ? xb::rtrim(v.str()) : std::string(); };
    const Read textRead = [](const std::string& t) { return xb::Value(t); };
    auto picture = [](const char* pic) {
        return Show([pic](const xb::Value& v) { return pictured(v.isNum() ? v.num() : 0, pic); });
    };
    const Read valRead = [](const std::string& t) { return xb::Value(cVal(t)); };
    // An empty date is shown as empty text, and dateRead turns blank text back into an empty date,
    // so a blank field survives loading and storing.
    const Show dateShow = [](const xb::Value& v) {
        return v.isDate() && !v.date().empty() ? xb::dtoc(v.date()) : std::string();
    };
    const Read dateRead = [](const std::string& t) {
        return xb::Value(xb::alltrim(t).empty() ? xb::Date{} : xb::ctod(xb::alltrim(t)));
    };

    // The first element spells out the pair type so that the compiler can deduce the list; the
    // remaining ones follow it.
    for (auto [e, f] : {std::pair<XbpSLE*, const char*>{Nr, "NR"}, {Ugnr, "UGNR"}, {Kst, "KST"}, {Lasb, "LASB"},
                        {Zula, "ZULA"}})
        link(e, f, number, numberRead);
    for (auto [e, f] : {std::pair<XbpSLE*, const char*>{Pw1, "PW1"}, {Pw2, "PW2"}, {Pw3, "PW3"}})
        link(e, f, picture(kRatePicture), valRead);
    link(Rohertrag, "ROHERTRAG", picture(kGrossPicture), valRead);
    for (auto [e, f] : {std::pair<XbpSLE*, const char*>{Bez, "BEZ"}, {Info1, "INFO1"}, {Maschine, "MASCHINE"},
                        {Fzs, "FZS"}, {Zi, "ZI"}})
        link(e, f, text, textRead);
    // The duration is stored right-aligned in nine places: "12:30" becomes four blanks and
    // "12:30". Trimming first keeps the blanks from a loaded value from adding up.
    link(Zs, "ZS", text, [](const std::string& t) { return xb::Value(xb::padl(xb::alltrim(t), 9)); });
    for (auto [e, f] : {std::pair<XbpSLE*, const char*>{Pstart, "PSTART"}, {Pstarti, "PStartI"}, {Zid, "ZID"},
                        {Pfertigs, "PFertigS"}, {Pfertigi, "PFertigI"}})
        link(e, f, dateShow, dateRead);
    // Only a logical true counts as checked; an empty or differently typed value reads and writes
    // as false.
    for (auto [c, f] : {std::pair<XbpCheckbox*, const char*>{Wert, "WERT"}, {Vgzh, "VGZH"}})
        c->dataLink = [get, put, f](std::vector<xb::Value>& args) -> xb::Value {
            if (args.empty() || args[0].isNil()) {
                const xb::Value v = get(f);
                return xb::Value(v.isLogical() && v.logical());
            }
            put(f, xb::Value(args[0].isLogical() && args[0].logical()));
            return args[0];
        };

    // The leader: shown and read through the user form's functions.
    ProjLeitCB->dataLink = [this, get, put](std::vector<xb::Value>& args) -> xb::Value {
        // UD_ is read through this when the closure runs, so the user table may be set after the
        // binding.
        if (args.empty() || args[0].isNil()) {
            const xb::Value bv = get("BV");
            return xb::Value(users::Usr_VorgNam(bv.isNum() ? bv.num() : 0, UD_));
        }
        const std::string t = args[0].isText() ? args[0].str() : std::string();
        // An empty text, or no way to read one, keeps the stored leader.
        if (!xb::alltrim(t).empty()) {
            const xb::Value bv = get("BV");
            put("BV", xb::Value(users::Usr_UserNr(t, UD_, bv.isNum() ? bv.num() : 0)));
        }
        return args[0];
    };
    // REIHUNG holds the 1-based position in the status texts. shownStatus gets the stored number
    // and the count of texts and picks the position to show.
    BetrStatCB->dataLink = [get, put](std::vector<xb::Value>& args) -> xb::Value {
        const xb::Value all = textArray("z_BStaTxt");
        const int count = int(all.arr()->size());
        if (args.empty() || args[0].isNil()) {
            const xb::Value v = get("REIHUNG");
            return xb::Value(texts(all, shownStatus(v.isNum() ? v.num() : 0, count)));
        }
        // Choosing the third text writes 3. A text that is not in the list writes 0, unlike the
        // type below, which then keeps its old value.
        put("REIHUNG", xb::Value(double(positionOf(all, args[0].isText() ? args[0].str() : ""))));
        return args[0];
    };
    // BTYP counts from 0 while the text array counts from 1: a stored 2 shows the third text, and
    // choosing the third text gives position 3 and writes 2. A field that is not a number shows
    // the first type.
    BetrTypCB->dataLink = [get, put](std::vector<xb::Value>& args) -> xb::Value {
        if (args.empty() || args[0].isNil()) {
            const xb::Value v = get("BTYP");
            return xb::Value(texts(textArray("z_BTypTxt"), int(v.isNum() ? v.num() : 0) + 1));
        }
        // A text not in the list keeps the stored type: BTYP holds no -1.
        const int p = positionOf(textArray("z_BTypTxt"), args[0].isText() ? args[0].str() : "");
        if (p > 0) put("BTYP", xb::Value(double(p - 1)));
        return args[0];
    };
    // Filling editControls also marks the form as bound: create then skips bindFields, and
    // loadRecord and storeRecord start to work.
    editControls = editList;
    editControls->push_back(ProjLeitCB);
    editControls->push_back(BetrStatCB);
    editControls->push_back(BetrTypCB);
}

// Does nothing before bindFields has run. Combo boxes reload through their own setData, the other
// controls through refreshFromDataLink.
void ProjektSD::loadRecord() {
    if (!editControls) return;
    for (XbpWindow* c : *editControls) {
        if (auto* cb = dynamic_cast<XbpCombobox*>(c)) cb->setData();
        else refreshFromDataLink(c);
    }
}

// Each getData hands the control's content to its dataLink, which writes the field of the current
// record. The work area must therefore stand on the record the form shows when this is called.
void ProjektSD::storeRecord() {
    if (!editControls) return;
    for (XbpWindow* c : *editControls) {
        // The date fields are entry fields too, so this branch covers them.
        if (auto* s = dynamic_cast<XbpSLE*>(c)) {
            // Leaving out Nr keeps a save from writing the record number back.
            if (s != Nr) s->getData();
        } else if (auto* cb = dynamic_cast<XbpCombobox*>(c)) {
            cb->getData();
        } else if (auto* k = dynamic_cast<XbpCheckbox*>(c)) {
            k->getData();
        }
    }
}

// The controls must exist and the work area must be selected before the record is loaded, and the
// final size must be known before the window is centred or its position corrected.
ProjektSD& ProjektSD::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::ProjektSD::create(parent, owner, pos, size, pp, visible);
    QVD9999 = dbe::SELECT("BZ");
    if (QVD9999 > 0) dbe::DBSELECTAREA(QVD9999);
    // Bindings made by the caller beforehand are kept.
    if (!editControls) bindFields();
    loadRecord();
    // Equal upper and lower limits fix the window at its present size, which suits controls laid
    // out at fixed coordinates.
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    xb::Value stored;
    xb::getVariable("u_PRJ_Pos", stored);
    // The remembered position counts only if it is an array that starts with two numbers; anything
    // else leads to the centred position.
    const bool given = stored.isArray() && stored.arr()->size() >= 2 && (*stored.arr())[0].isNum() &&
                       (*stored.arr())[1].isNum();
    Point at = given ? Point{int((*stored.arr())[0].num()), int((*stored.arr())[1].num())} : ZENTRPOS(this, AppDesktop());
    if (!given) {
        const xb::Value centre = xb::Value::array({xb::Value(at.x), xb::Value(at.y)});
        // The centred position is remembered for the next opening. If setPublic reports that it
        // could not set the variable, the variable is declared with the same value.
        if (!xb::setPublic("u_PRJ_Pos", centre)) xb::declarePublic("u_PRJ_Pos", centre);
    }
    // The position goes through the correction on every opening, remembered or centred. What was
    // stored above is the value from before this step.
    WINPOSKORR(at, fixed);
    setPos(at);
    return *this;
}

}  // namespace pyx::subjects
