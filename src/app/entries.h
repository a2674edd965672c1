#pragma once
// The entry points of the features that the main menu, the toolbar, the keys
// and the start-up open, held in a registry by name (matched without case).
// This folder registers the least each needs; the folders built later
// (clock, bookings, subjects, ...) replace an entry by registering their own
// function under the same name. The typed functions below call through the
// registry, so a caller never sees which one runs.
//
// Defaults: clocking in and out, the log-off of a start with a user
// parameter, the subject name and the template-store read work on the real
// tables; the feature windows not built yet say so in a box and show no data.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {
class VykThread;
namespace gui {
class XbpWindow;
}
}  // namespace pyx

namespace pyx::app {

// What an entry is called with: the arguments in the order the entry names
// them (arguments passed by reference are written back into args), the owner
// window where the entry takes one (nullptr: the application window), and the
// message-check thread for WFlStart and WFlStop.
struct EntryCall {
    std::vector<xb::Value> args;
    gui::XbpWindow* owner = nullptr;
    std::shared_ptr<VykThread>* thread = nullptr;
};
using EntryFn = std::function<xb::Value(EntryCall&)>;

// Registers (or replaces) the entry of that name.
void registerEntry(std::string_view name, EntryFn fn);
// True when an entry of that name is registered.
bool hasEntry(std::string_view name);
// The function registered under the name (empty when none), e.g. to wrap it.
EntryFn entryOf(std::string_view name);
// True while the entry is still this folder's default (not replaced).
bool isDefaultEntry(std::string_view name);
// Runs the entry; nil when none is registered under the name.
xb::Value callEntry(std::string_view name, EntryCall& call);
xb::Value callEntry(std::string_view name, std::vector<xb::Value> args = {}, gui::XbpWindow* owner = nullptr);

// Installs the defaults of every entry below that has none yet; keeps what
// later folders registered. Safe to call again.
void registerDefaultEntries();

// The box of a feature not available yet: title the feature's name, text
// "not available yet" in the program's language. Shown by the defaults.
void notAvailableYet(const std::string& feature, gui::XbpWindow* owner = nullptr);

// ---- Clocking in and out ---------------------------------------------------------
// Start with a user parameter: the user (id of at most 4 characters, else card
// code) looked up in the user table open in work area `area`; for a user who
// may clock, the open booking is closed and the program ends (QVEnde -6 / -7).
// Returns without effect otherwise.
void USRABMELDEN(int area, const std::string& user);
// Clock in, or change the subject of the open booking; true when booked.
bool StUhrKom();
// Clock out; true when booked (the Part's callers ignore the result).
bool StUhrGeh();
void AktBI(gui::XbpWindow* owner = nullptr);
// Book and quit: clock in when nothing is open, with an open booking clock
// out (or clock in again when lClockInAgain); on success posts the close event
// to the application window. Outside the current period refuses with a box.
void NurBuchen(bool lClockInAgain);
void AnAbInf(gui::XbpWindow* owner = nullptr);

// ---- Time bookings ------------------------------------------------------------------
void ZeitBu(const std::string& userId);
void ZE_Chk(gui::XbpWindow* owner = nullptr);

// ---- Subjects -------------------------------------------------------------------------
// Name of the subject with that number; blanks of the name field's width when
// there is none. The current work area is restored.
std::string EBEZ(double subjectNr);
void ProjSDDlg();

// ---- Users, groups ----------------------------------------------------------------------
void UserSDDlg(const std::string& userId);
void Gruppen();
void KwAendern(gui::XbpWindow* owner = nullptr);

// ---- Appointments, timesheets ------------------------------------------------------------
void TerminBu(const std::string& userId);
void TBuVortragen(gui::XbpWindow* owner = nullptr);
void TermBuUe(const std::string& userId);
void StdZettel(gui::XbpWindow* owner = nullptr);

// ---- Template store ----------------------------------------------------------------------
// 1 and the stored content in text when the template store holds a file with
// that id; 0 and an empty text when it does not; -1 (text unchanged) when the
// table cannot be opened. area: the work area of an open template store
// (nil: the table is opened and closed here).
int IN_READ(const std::string& fileId, std::string& text, const xb::Value& area = {});

// ---- Reports, lists, attendance ----------------------------------------------------------
void WochenBer(const std::string& userId);
void MonatsBer(const std::string& userId);
void PrjBerDlg();
void TagesBer(const std::string& userId);
void BuchgPtk(const std::string& userId);  // "" for all employees
void KstUmbLi(const std::string& title);
void iWrtgPtk();
// The attendance rows of a date (an array; empty while the list is not built).
xb::Value ErzAnwLi(xb::Date day);
void AnweLi(const xb::Value& rows, xb::Date day);
void MoAnwLi();

// ---- Workflow ----------------------------------------------------------------------------
// Starts (first call: creates) the message-check thread held in th.
void WFlStart(std::shared_ptr<VykThread>& th);
void WFlStop(std::shared_ptr<VykThread>& th);
void WflSendUI(bool lRequest);
void PostDlg();

// ---- Options, data exchange, maintenance -------------------------------------------------
// Start parameter holding "/IZ": imports the terminal records and ends the
// program (QVEnde -6); otherwise returns without effect.
void NURZBUIMPORT(const std::string& param);
void ZneuNtx();
void SysPar();
void ZBuExDlg(gui::XbpWindow* owner = nullptr);
void ZBuImport(const std::string& definitionFile, gui::XbpWindow* owner = nullptr);
void TBuImport(const std::string& definitionFile, gui::XbpWindow* owner = nullptr);

}  // namespace pyx::app
