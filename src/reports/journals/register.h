#pragma once
// The journals' share of the program's registration: the main window's
// entries of the daily report, the booking journal, the cost-centre
// transfer list and the time-account protocol.
namespace pyx::reports {

void registerJournals();

}  // namespace pyx::reports
