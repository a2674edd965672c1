#pragma once
// DTpSLE: the date entry field. A single-line field with a small "..." button
// to its right that lays a calendar picker over the field (also by F4 and
// Alt+Down); when the focus leaves the field, what was typed (full or partial
// dates, the short words of DatumInt) becomes a date, written back in the
// current date format and kept in `datum`; an optional validity block may
// refuse it with a message that closes itself.
//
// DatePick is the picker: a date field of its own lying over the entry field,
// with a drop-down calendar. It reports a picked date through OnItemDblClick
// and the closing of its calendar through OnItemCLOSEUP; Esc posts the cancel
// event, which restores the text the field had when the picker opened.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QPointer>

#include "platform/gui/controls.h"
#include "system/dateinput.h"

class QCalendarWidget;
class QFrame;

namespace pyx {

class DTpSLE;

// User events of the picker.
inline constexpr int DTP_EVENT_CLOSEUP = 0x79030004;  // the calendar closed
inline constexpr int DTP_EVENT_CANCEL1 = 0x79030005;  // cancelled: the old text comes back
inline constexpr int DTP_EVENT_CANCEL2 = 0x79030006;
inline constexpr int DTP_EVENT_CANCEL3 = 0x79030007;
// Child, visible and tab-stop window with the short date of four-digit years.
inline constexpr unsigned DTP_STYLE_DATE = 0x5001000C;

// The picked moment, laid out as the date-and-time change notification.
struct DatePickMoment {
    int wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0;
};
struct DatePickNotify {
    DatePickMoment st;
};

class DatePick : public gui::XbpWindow {
public:
    using gui::XbpWindow::XbpWindow;
    ~DatePick() override;
    std::string className() const override { return "DatePick"; }

    std::string oldbuffer;  // the field's text when the picker opened
    std::string cAktion;
    DTpSLE* oSLE = nullptr;
    std::function<void(DatePick* oPick, const DatePickNotify& notify)> OnItemDblClick;
    std::function<void()> OnItemCLOSEUP;
    unsigned dwLvStyle = DTP_STYLE_DATE;

    DatePick& Create() {
        create();
        return *this;
    }
    // Shows the date of the text (read in the current date format; a blank or
    // unreadable text shows today). The time is kept for the notifications.
    bool SetData2Pick(const std::string& cDate, const std::string& cTime);
    DatePick& Show() {
        show();
        return *this;
    }
    // Opens the calendar under the picker (what F4 and Alt+Down do in it),
    // or closes it when it is open.
    void dropDown();
    bool isDroppedDown() const;
    QDate date() const;
    QCalendarWidget* calendar() const { return cal_; }

    void onKeyboard(int nKey) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void widgetDestroying() override;

private:
    void picked(const QDate& d);
    void closeUp();
    QPointer<QFrame> popup_;
    QCalendarWidget* cal_ = nullptr;
    int filling_ = 0;
    bool cancelled_ = false;
    int hh_ = 0, mi_ = 0, ss_ = 0;
};

class DTpSLE : public gui::XbpSLE {
public:
    DTpSLE(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~DTpSLE() override;
    // With a position the button moves along; the other arguments of the
    // constructor stay in force.
    DTpSLE& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::string className() const override { return "DTpSLE"; }

    // F4 and Alt+Down post the activate event to the button.
    void onKeyboard(int nKey) override;
    // Opens the calendar over the field and runs its event loop until it
    // closes; with the calendar open already, closes it. Only "DATE" is used.
    void PickDate(DTpSLE* oSLE, const std::string& cAktion, bool lDrop = false);
    // Writes the picked date into the field; {date text, time text}.
    std::array<std::string, 2> PickClick(DatePick* oPick, const DatePickNotify& notify, DTpSLE* oSLE,
                                         const std::string& cAktion);
    // With an argument, stores it in lExit; true while a calendar loop may run.
    bool PickOn(std::optional<bool> lValue = {});
    using ValidBlock = std::function<bool(xb::Date datum, bool lEmpty, bool lChanged)>;
    // Reads the typed text, writes the date back and runs the check; the
    // check's verdict, false without a check.
    bool DtKorr(DTpSLE* oSLE, gui::XbpWindow* oCancelCtrl, const ValidBlock& bValidBlock,
                const std::vector<std::string>& aMsg);
    // The field and its button together.
    bool disable();
    bool enable();

    ValidBlock bValid;                    // (date, text empty, text changed) -> accepted
    std::vector<std::string> aInvalidMsg; // {title, text}; empty: "Fehler" and the format text
    gui::XbpWindow* oCancel = nullptr;    // leaving towards it skips correction and check
    bool lNoInvalidMsg = false;
    bool lDisabled = false;
    gui::XbpPushButton* Button = nullptr;
    gui::Point aBtnPos;
    gui::Size aBtnSize;
    DatePick* oDPick = nullptr;
    std::optional<xb::Date> datum;        // none until the focus first left the field
    DatumInt oDt;

protected:
    void onSetInputFocus() override;
    void onKillInputFocus() override;

private:
    bool lExit = false;
    // Puts a text into the edit buffer (the undo buffer keeps the old text,
    // so the check sees the change).
    void putText(const std::string& text);
};

}  // namespace pyx
