/*
 * Turns typed text into a date when the focus leaves the field, and lays a calendar picker over
 * the field on request. PickDate creates the picker and runs a nested event loop until lExit is
 * true. The picker reports a date through picked to PickClick, which writes it into the edit
 * buffer; its closing and Esc arrive as posted events that the loop turns into lExit. oDPick marks
 * a running picker, so a second PickDate on the same field only asks that loop to end.
 */
#include "ui/datesle.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFrame>
#include <QHideEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "ui/modalloop.h"

namespace pyx {

namespace {

// The drop-down frame of the calendar; it tells when it closes.
class PickPopup : public QFrame {
public:
    explicit PickPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
    std::function<void()> onHide;

protected:
    // Qt itself closes a popup window on a click outside it, so the notice hangs on the hide
    // event, which comes then as well as after an explicit hide().
    void hideEvent(QHideEvent* e) override {
        QFrame::hideEvent(e);
        if (onHide) onHide();
    }
};

// The current date format for Qt, always with four year digits.
QString qtDateFormat() {
    const std::string& f = xb::dateSettings().format;
    QString out;
    bool inYear = false;
    for (char c : f) {
        const char l = char(std::tolower(static_cast<unsigned char>(c)));
        // A run of y, whatever its length, becomes one yyyy: "DD.MM.YY" gives "dd.MM.yyyy". The
        // month has to be a capital M because Qt reads a small m as minutes.
        if (l == 'y') {
            if (!inYear) out += QStringLiteral("yyyy");
            inYear = true;
            continue;
        }
        inYear = false;
        if (l == 'd') out += QLatin1Char('d');
        else if (l == 'm') out += QLatin1Char('M');
        else out += QLatin1Char(c);
    }
    return out;
}

QDate toQDate(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    return QDate(c.year, c.month, c.day);
}

xb::Value publicOrNil(std::string_view name) {
    xb::Value v;
    return xb::getPublic(name, v) ? v : xb::Value();
}

std::string two(int n) {
    char b[8];
    // Only the last two digits are kept, which also makes the short year: 7 gives "07" and 2024
    // gives "24".
    std::snprintf(b, sizeof b, "%02d", n % 100);
    return b;
}

QString toQt(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }

// Month and day names in the program's language: English for "EN", German otherwise.
QLocale programLocale() {
    const std::string code = xb::upper(lang::codeOfLibrary(lang::currentLibrary()));
    return code == "EN" ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::German, QLocale::Germany);
}
}  // namespace

// ---- DatePick ------------------------------------------------------------------------------------
DatePick::~DatePick() = default;

QWidget* DatePick::createWidget(QWidget* parentWidget) {
    auto* e = new QDateEdit(parentWidget);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setDisplayFormat(qtDateFormat());
    // Qt's built-in calendar stays off; widgetCreated attaches a popup of its own that reports
    // when it hides.
    e->setCalendarPopup(false);
    e->setFocusPolicy(Qt::StrongFocus);
    return e;
}

void DatePick::widgetCreated() {
    auto* e = static_cast<QDateEdit*>(widget());
    // The popup is a child of the edit widget and is deleted with it by Qt; popup_ is a QPointer
    // and turns null then, while cal_ is a plain pointer that widgetDestroying clears.
    auto* popup = new PickPopup(e);
    auto* lay = new QVBoxLayout(popup);
    lay->setContentsMargins(0, 0, 0, 0);
    cal_ = new QCalendarWidget(popup);
    cal_->setGridVisible(true);
    cal_->setFirstDayOfWeek(Qt::Monday);
    cal_->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    cal_->setLocale(programLocale());
    lay->addWidget(cal_);
    popup_ = popup;
    popup->onHide = [this] { closeUp(); };
    QObject::connect(e, &QDateEdit::dateChanged, e, [this](const QDate& d) {
        // A non-zero filling_ means the program itself is setting the date, and such a change must
        // not be reported as the user's choice.
        if (!filling_) picked(d);
    });
    // The date is reported before the popup hides, because hiding runs closeUp and the text should
    // be in the field by then. A double click can deliver both signals; the second one reports the
    // same date again.
    auto take = [this](const QDate& d) {
        picked(d);
        if (popup_) popup_->hide();
    };
    QObject::connect(cal_, &QCalendarWidget::clicked, cal_, take);
    QObject::connect(cal_, &QCalendarWidget::activated, cal_, take);
}

void DatePick::widgetDestroying() {
    cancelled_ = true;  // no close-up while the window goes
    // The block captures this, so it is detached before the popup goes down with the window.
    if (popup_) static_cast<PickPopup*>(popup_.data())->onHide = nullptr;
    cal_ = nullptr;
}

bool DatePick::SetData2Pick(const std::string& cDate, const std::string& cTime) {
    xb::Date d = xb::ctod(xb::alltrim(cDate));
    if (d.empty()) d = xb::today();
    int h = 0, m = 0, s = 0;
    // Hours and minutes are the least that counts: "14:30" stores 14, 30 and 0 seconds, while "14"
    // or a blank text leaves the stored time as it was.
    if (std::sscanf(cTime.c_str(), "%d:%d:%d", &h, &m, &s) >= 2) {
        hh_ = h;
        mi_ = m;
        ss_ = s;
    }
    return gui::onGui([&] {
        auto* e = static_cast<QDateEdit*>(widget());
        if (!e) return false;
        // Without the counter, showing the start date would fire dateChanged and overwrite the
        // field's text before the user has chosen anything.
        ++filling_;
        e->setDate(toQDate(d));
        --filling_;
        return true;
    });
}

QDate DatePick::date() const {
    return gui::onGui([&] {
        auto* e = static_cast<QDateEdit*>(widget());
        return e ? e->date() : QDate();
    });
}

bool DatePick::isDroppedDown() const { return popup_ && popup_->isVisible(); }

void DatePick::dropDown() {
    gui::onGui([&] {
        auto* e = static_cast<QDateEdit*>(widget());
        if (!e || !popup_) return;
        if (popup_->isVisible()) {
            // Hiding leads through onHide to closeUp, so a second F4 also ends the picking in
            // PickDate's loop, not just the display of the calendar.
            popup_->hide();
            return;
        }
        cal_->setSelectedDate(e->date());
        popup_->adjustSize();
        // Qt's y runs downwards here, so the widget's height is the point just below it; the popup
        // is a top-level window and needs global coordinates.
        popup_->move(e->mapToGlobal(QPoint(0, e->height())));
        popup_->show();
        cal_->setFocus();
    });
}

void DatePick::picked(const QDate& d) {
    // The edit widget is brought up to date when the calendar supplied the date; filling_ keeps
    // its dateChanged from calling picked a second time.
    if (auto* e = static_cast<QDateEdit*>(widget()); e && e->date() != d) {
        ++filling_;
        e->setDate(d);
        --filling_;
    }
    DatePickNotify n;
    n.st.wYear = d.year();
    n.st.wMonth = d.month();
    n.st.wDay = d.day();
    // Qt counts Monday as 1 to Sunday as 7; the remainder leaves 1 to 6 alone and turns 7 into 0.
    n.st.wDayOfWeek = d.dayOfWeek() % 7;  // 0 Sunday
    n.st.wHour = hh_;
    n.st.wMinute = mi_;
    n.st.wSecond = ss_;
    // The block is copied so that it stays intact if the call replaces or clears the member.
    auto block = OnItemDblClick;
    if (block) block(this, n);
}

void DatePick::closeUp() {
    // After Esc only the cancel event may go out, or the close-up would compete with the restoring
    // of the old text. PickDate makes a new picker for each opening, so the flag starts out false.
    if (cancelled_) return;
    auto block = OnItemCLOSEUP;
    if (block) block();
}

void DatePick::onKeyboard(int nKey) {
    switch (nKey) {
    case gui::xbeK_ESC:
        // The flag must be set before hide(), which calls closeUp synchronously.
        cancelled_ = true;
        if (popup_) popup_->hide();
        gui::PostAppEvent(DTP_EVENT_CANCEL1);
        return;
    case gui::xbeK_F4: case gui::xbeK_ALT_DOWN:
        dropDown();
        return;
    case gui::xbeK_ENTER:
        // With the calendar closed, Enter accepts what the picker shows and ends it; with the
        // calendar open the key goes on to the base class.
        if (!isDroppedDown()) {
            closeUp();
            return;
        }
        break;
    default:
        break;
    }
    gui::XbpWindow::onKeyboard(nKey);
}

// ---- DTpSLE --------------------------------------------------------------------------------------
DTpSLE::DTpSLE(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
               std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpSLE(parent, owner, pos, size, pp, visible),
      oDt(xb::Value(), publicOrNil("aDt1gKurz"), publicOrNil("aWoTage"), publicOrNil("aDtRichtung")) {
    const gui::Point p = pos.value_or(gui::Point{});
    const gui::Size s = size.value_or(gui::Size{});
    // The button stands two pixels to the right and is a square of the field's height: a field at
    // {10, 20} of size {80, 22} gets a 22 x 22 button at {92, 20}.
    aBtnPos = {p.x + s.w + 2, p.y};
    aBtnSize = {s.h, s.h};
    bufferLength = 10;
    clipSiblings = true;
    tabStop = true;
    changed = false;
    Button = new gui::XbpPushButton(parent, owner, aBtnPos, aBtnSize, pp, visible);
    Button->caption = xb::Value("...");
    Button->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // onKeyboard posts the activate event without looking at lDisabled, so the test belongs
        // here.
        if (!lDisabled) PickDate(this, "DATE", true);
    };
}

DTpSLE::~DTpSLE() {
    // The button hangs on the field's parent and can outlive the field. Its block captures this,
    // as does the picker's, so both are cut off here if their objects still exist.
    if (Button && gui::isLive(Button)) Button->activate = nullptr;
    if (oDPick && gui::isLive(oDPick)) {
        oDPick->OnItemDblClick = nullptr;
        oDPick->OnItemCLOSEUP = nullptr;
    }
}

DTpSLE& DTpSLE::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                       std::optional<bool> visible) {
    if (pos) aBtnPos = {pos->x + currentSize().w + 2, pos->y};
    gui::XbpSLE::create(parent, owner, pos, size, pp, visible);
    // The button is a sibling of the field, not its child, so its window is created separately.
    Button->create(nullptr, nullptr, aBtnPos, aBtnSize);
    return *this;
}

void DTpSLE::onKeyboard(int nKey) {
    if (nKey == gui::xbeK_F4 || nKey == gui::xbeK_ALT_DOWN) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, Button);
        return;
    }
    gui::XbpSLE::onKeyboard(nKey);
}

bool DTpSLE::PickOn(std::optional<bool> lValue) {
    if (lValue) lExit = *lValue;
    return !lExit;
}

void DTpSLE::putText(const std::string& text) {
    gui::onGui([&] {
        if (auto* e = dynamic_cast<QLineEdit*>(widget())) {
            e->setText(toQt(text));
            e->setCursorPosition(0);
        }
    });
}

void DTpSLE::PickDate(DTpSLE* oSLE, const std::string& cAktion, bool lDrop) {
    // The nested loop below handles other events, so the button can be pressed again while it
    // runs; that press must not create a second picker.
    if (oDPick) {
        lExit = true;  // the running loop closes that calendar
        return;
    }
    lExit = false;
    gui::XbpWindow* parent = oSLE->parent();
    const gui::Point pos = oSLE->currentPos();
    const gui::Size size = oSLE->currentSize();
    // The dialog as owner, so that its modal state lets the calendar through.
    auto* pick = new DatePick(parent, gui::parentDialog(oSLE), pos, size, {}, false);
    oDPick = pick;
    pick->oldbuffer = oSLE->editBuffer();
    pick->cAktion = cAktion;
    pick->oSLE = oSLE;
    pick->OnItemDblClick = [this, oSLE, cAktion](DatePick* p, const DatePickNotify& n) {
        PickClick(p, n, oSLE, cAktion);
    };
    if (cAktion == "DATE") {
        pick->dwLvStyle = DTP_STYLE_DATE;
        // The event is posted, not acted on, because this runs inside the popup's hide event and
        // the loop's end deletes the picker.
        pick->OnItemCLOSEUP = [] { gui::PostAppEvent(DTP_EVENT_CLOSEUP); };
    }
    pick->Create();
    // The widget has to exist by now, since SetData2Pick fills it and returns false without one.
    pick->SetData2Pick(pick->oldbuffer, xb::timeOfDay());
    pick->Show();
    gui::SetAppFocus(pick);
    if (lDrop) pick->dropDown();

    std::optional<ModalEvent> quit;
    // The steps above move the focus, and a handler may already have set lExit; the loop is then
    // skipped and the picker removed at once.
    if (!lExit)
        runModalEvents(0, [&](ModalEvent& ev) {
            if (ev.is(DTP_EVENT_CLOSEUP)) {
                gui::SetAppFocus(oSLE);
                lExit = true;
            } else if (ev.n >= DTP_EVENT_CANCEL1 && ev.n <= DTP_EVENT_CANCEL3) {
                oSLE->putText(pick->oldbuffer);
                gui::SetAppFocus(oSLE);  // not left to wherever the picker's focus would go
                lExit = true;
            } else {
                ev.handle();
                if (ev.is(gui::xbeP_Quit)) {
                    // The program ends: leave the calendar and let the outer loop see it.
                    quit = ev;
                    lExit = true;
                }
            }
            return !lExit;
        });
    // Handling events may have destroyed the picker already, for example together with its parent,
    // so it is deleted only if still live.
    if (gui::isLive(pick)) delete pick;
    oDPick = nullptr;
    // This loop has consumed the quit event, so it is posted again with its original parameters
    // once the picker is gone and oDPick is clear.
    if (quit) gui::PostAppEvent(gui::xbeP_Quit, quit->mp1, quit->mp2, quit->obj);
}

std::array<std::string, 2> DTpSLE::PickClick(DatePick*, const DatePickNotify& n, DTpSLE* oSLE,
                                             const std::string& cAktion) {
    // The year follows the current format: 5 March 2024 passes "05", "03" and "2024" when the
    // format has four year digits, otherwise "24".
    const bool century = xb::upper(xb::dateSettings().format).find("YYYY") != std::string::npos;
    const std::string year = century ? std::to_string(n.st.wYear) : two(n.st.wYear);
    const std::string dateText = oDt.mkStr(two(n.st.wDay), two(n.st.wMonth), year);
    const std::string timeText = two(n.st.wHour) + ":" + two(n.st.wMinute) + ":" + two(n.st.wSecond);
    oSLE->putText(cAktion == "DATE" ? dateText : timeText);
    return {dateText, timeText};
}

void DTpSLE::onSetInputFocus() {
    if (PickOn()) lExit = true;  // an open calendar closes at its next event
    // Marks the whole buffer, 1 to 11 for the length of 10, so that typing replaces the old date.
    setMarked(1, bufferLength + 1);
    gui::XbpSLE::onSetInputFocus();
}

void DTpSLE::onKillInputFocus() {
    // On the way to the button the typed text stays as it is, and PickDate can take it over as the
    // picker's starting date.
    if (gui::SetAppFocus() != Button) DtKorr(this, oCancel, bValid, aInvalidMsg);
    gui::XbpSLE::onKillInputFocus();
}

bool DTpSLE::DtKorr(DTpSLE* oSLE, gui::XbpWindow* oCancelCtrl, const ValidBlock& bValidBlock,
                    const std::vector<std::string>& aMsg) {
    const std::string text = oSLE->editBuffer();
    gui::XbpWindow* now = gui::SetAppFocus();
    // Nothing is converted while the focus is still in the field or has gone to the cancel
    // control; datum keeps its former value.
    if (now == oSLE || (oCancelCtrl && now == oCancelCtrl)) return false;
    const xb::Date d = oDt.xc2d(text);
    datum = d;
    const std::string shown = xb::dtoc(d);
    if (!bValidBlock) {
        oSLE->setData(xb::Value(shown));
        return false;
    }
    const bool lEmpty = xb::alltrim(text).empty();
    // Compared before setData below, which replaces the typed text.
    const bool lChanged = oSLE->editBuffer() != oSLE->undoBuffer();
    const bool verdict = bValidBlock(d, lEmpty, lChanged);
    // Only an accepted blank entry is left as it stands; other text gives way to the converted
    // date, also when the check refused it.
    if (!verdict || !lEmpty) oSLE->setData(xb::Value(shown));
    if (!verdict && !lNoInvalidMsg) {
        std::string title = "Fehler";
        std::string msg = "Datum muss folgendes Format haben: " + xb::dateSettings().format;
        // Both title and text are needed; a list with a single entry falls back to the default
        // pair.
        if (aMsg.size() >= 2) {
            title = aMsg[0];
            msg = aMsg[1];
        }
        // The box stands over the dialog that holds the field: owned by the
        // application window it would sit under a modal dialog, take no key
        // and close unread.
        gui::XbpWindow* owner = gui::parentDialog(oSLE);
        TIMEBOX(2, xb::Value(title), xb::Value(msg), {}, {}, owner ? owner : gui::SetAppWindow());
    }
    return verdict;
}

bool DTpSLE::disable() {
    gui::XbpSLE::disable();
    if (Button) Button->disable();
    // The button's activate block reads this flag, which is why it changes together with the two
    // controls here and in enable.
    lDisabled = true;
    return true;
}

bool DTpSLE::enable() {
    gui::XbpSLE::enable();
    if (Button) Button->enable();
    lDisabled = false;
    return true;
}

}  // namespace pyx
